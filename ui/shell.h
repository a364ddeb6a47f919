#pragma once
#include <QString>

class QDialog;
class QWidget;

// Every modal showing and every message box of the client goes through the shell, so that tests
// can replace it with a scripted one that records messages, answers questions and acts inside
// modal windows instead of blocking on them.
class Shell {
public:
    enum class Icon { Error, Warning, Information, Question };

    virtual ~Shell() = default;

    virtual void message(QWidget *parent, const QString &caption, const QString &text, Icon icon) = 0;
    // Yes/No question; true for Yes.
    virtual bool question(QWidget *parent, const QString &caption, const QString &text,
                          Icon icon = Icon::Question) = 0;
    // Shows a window modally and returns its result code.
    virtual int showModal(QDialog *dialog) = 0;
    // Opens a file the client wrote (a workbook, a PDF) with the desktop's application for it;
    // false when the desktop has none.
    virtual bool openDocument(const QString &path) = 0;

    // Shorthands for the client's fixed captions.
    void error(QWidget *parent, const QString &text) { message(parent, QStringLiteral("Ошибка"), text, Icon::Error); }
    void warning(QWidget *parent, const QString &text) { message(parent, QStringLiteral("Внимание"), text, Icon::Warning); }
    bool confirmDelete(QWidget *parent, const QString &text) { return question(parent, QStringLiteral("Удаление"), text); }
};

// The shell in force; the desktop one unless a test installed another.
Shell &shell();
// Installs a shell (not owned); nullptr restores the desktop one.
void installShell(Shell *s);

// Message boxes and dialog exec() on the real desktop.
class DesktopShell : public Shell {
public:
    void message(QWidget *parent, const QString &caption, const QString &text, Icon icon) override;
    bool question(QWidget *parent, const QString &caption, const QString &text, Icon icon) override;
    int showModal(QDialog *dialog) override;
    bool openDocument(const QString &path) override;
    // False when the desktop names no program for the file's type.
    static bool hasProgramFor(const QString &path);
};
