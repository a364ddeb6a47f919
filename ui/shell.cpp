#include "ui/shell.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>
#include <QMessageBox>
#include <QPushButton>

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

bool DesktopShell::openDocument(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
