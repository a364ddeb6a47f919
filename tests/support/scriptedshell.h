#pragma once
#include "ui/shell.h"

#include <QList>
#include <QString>
#include <functional>

class QDialog;

// A shell for tests: records every message, answers questions from a queue (No when the queue
// is empty) and, for a modal window, shows and activates it as the desktop would, then runs the
// next scripted action inside it instead of blocking.
class ScriptedShell : public Shell {
public:
    struct Message {
        QString caption;
        QString text;
        Icon icon;
        QWidget *parent;
        bool underProgress;  // a progress window was still open over the client
    };

    ScriptedShell() { installShell(this); }
    ~ScriptedShell() override { installShell(nullptr); }

    void message(QWidget *parent, const QString &caption, const QString &text, Icon icon) override;
    bool question(QWidget *parent, const QString &caption, const QString &text, Icon icon) override;
    int showModal(QDialog *dialog) override;
    bool openDocument(const QString &path) override;

    // Queued answers to questions, in order.
    QList<bool> answers;
    // Queued actions for modal windows, in order; each returns the window's result code.
    // A modal window with no action queued is recorded and returns Rejected.
    QList<std::function<int(QDialog *)>> modals;

    QList<Message> messages;
    QList<Message> questions;
    QStringList shown;  // class names of the windows shown modally
    QStringList opened;  // files handed to the desktop
    bool desktopOpens = true;  // false: as on a desktop with no application for the file

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    void clear() { messages.clear(); questions.clear(); shown.clear(); }
};
