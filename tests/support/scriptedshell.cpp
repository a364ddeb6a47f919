#include "scriptedshell.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDialog>
#include <QProgressDialog>
#include <algorithm>

namespace {

bool progressOpen()
{
    const QWidgetList all = QApplication::allWidgets();
    return std::any_of(all.cbegin(), all.cend(), [](QWidget *w) { return qobject_cast<QProgressDialog *>(w); });
}

}  // namespace

void ScriptedShell::message(QWidget *parent, const QString &caption, const QString &text, Icon icon)
{
    messages.append({caption, text, icon, parent, progressOpen()});
}

bool ScriptedShell::question(QWidget *parent, const QString &caption, const QString &text, Icon icon)
{
    questions.append({caption, text, icon, parent, progressOpen()});
    return answers.isEmpty() ? false : answers.takeFirst();
}

// Like the desktop: the window is shown and activated (its show and activate steps run), the
// user acts, and the window closes with the result the user left.
int ScriptedShell::showModal(QDialog *dialog)
{
    shown << QString::fromLatin1(dialog->metaObject()->className());
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    dialog->activateWindow();
    QCoreApplication::processEvents();
    int result = QDialog::Rejected;
    if (!modals.isEmpty()) {
        auto act = modals.takeFirst();
        result = act(dialog);
    }
    if (dialog->isVisible())
        dialog->done(result);
    return result;
}

bool ScriptedShell::openDocument(const QString &path)
{
    opened << path;
    return desktopOpens;
}
