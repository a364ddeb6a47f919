#include "ui/shell.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace {
DesktopShell g_desktop;
Shell *g_shell = nullptr;

QMessageBox::Icon boxIcon(Shell::Icon i)
{
    switch (i) {
    case Shell::Icon::Error: return QMessageBox::Critical;
    case Shell::Icon::Warning: return QMessageBox::Warning;
    case Shell::Icon::Question: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}
}  // namespace

Shell &shell() { return g_shell ? *g_shell : g_desktop; }

void installShell(Shell *s) { g_shell = s; }

void DesktopShell::message(QWidget *parent, const QString &caption, const QString &text, Icon icon)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool DesktopShell::question(QWidget *parent, const QString &caption, const QString &text, Icon icon)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int DesktopShell::showModal(QDialog *dialog) { return dialog->exec(); }

// xdg-open reports success as soon as it starts, whether or not a program then takes the file:
// the desktop's own answer to "which program opens this type" is asked first. Where it cannot
// be asked, the desktop is left to try.
bool DesktopShell::hasProgramFor(const QString &path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(path).name()});
    if (!query.waitForStarted(3000))
        return true;
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool DesktopShell::openDocument(const QString &path)
{
    return hasProgramFor(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
