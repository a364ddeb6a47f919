#include "scriptedshell.h"

#include <QDialog>

void ScriptedShell::message(QWidget *, const QString &caption, const QString &text, Icon icon)
{
    messages.append({caption, text, icon});
}

bool ScriptedShell::question(QWidget *, const QString &caption, const QString &text, Icon icon)
{
    questions.append({caption, text, icon});
    return answers.isEmpty() ? false : answers.takeFirst();
}

int ScriptedShell::showModal(QDialog *dialog)
{
    shown << QString::fromLatin1(dialog->metaObject()->className());
    if (modals.isEmpty())
        return QDialog::Rejected;
    auto act = modals.takeFirst();
    dialog->setResult(QDialog::Rejected);
    return act(dialog);
}
