#pragma once
#include <initializer_list>
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <functional>

struct Session;

// Base of every window: the common creation steps (icon "Icon_1", fixed border, no minimise and
// maximise buttons, centring), the mode number the opener sets before showing it, modal showing
// over the window that opens it, and the guard every handler runs in.
class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);

    // Mode number: in list windows 0 = opened from the main menu, otherwise the number of the
    // window that wants a row picked; in edit windows add or change mode.
    int mode = 0;

    // Shows the window modally through the shell as a child of the window that opens it (a
    // dialog over another modal window must be that window's child to be painted and stacked
    // above it); afterwards it is given back to the window that owns it, so it never goes with
    // an opener that lives shorter (a picker made for one use). A window already open underneath
    // is not shown again: the user is told. Returns the result code.
    int showModal(QWidget *opener);
    // True, with the message, when the window is open already (an opener checks before it
    // prepares the window for another showing).
    bool refuseWhileOpen(QWidget *opener) const;

    // Runs a handler inside the guard with this window as the parent of its message.
    bool guard(const std::function<void()> &handler) const;
    // Connects a signal to a handler that runs inside the guard.
    template <class Sender, class Signal, class Handler>
    void on(Sender *sender, Signal signal, Handler handler)
    {
        connect(sender, signal, this, [this, handler] { guard(handler); });
    }

    // A button for the chosen row, offered first in the grid's context menu as well.
    template <typename Handler>
    void onRow(QAbstractButton *button, QWidget *grid, Handler handler)
    {
        on(button, &QAbstractButton::clicked, handler);
        auto *action = new QAction(button->text(), grid);
        grid->insertAction(grid->actions().value(0), action);
        on(action, &QAction::triggered, handler);
    }

    // The access rules of the session that concern this window (run after every login).
    virtual void applyAccess(const Session &) {}

    // Runs each time the window becomes the active one.
    virtual void windowActivated() {}
    // Runs each time the window is shown.
    virtual void windowShown() {}

protected:
    // Applies the fixed size once the window's layout knows its size; centres when asked.
    void finishSetup(bool centre = true);
    void showEvent(QShowEvent *e) override;
    // Centres before the window is shown: moved from its show event, after the window system
    // window exists, a window opened over another one stayed unpainted under some window
    // managers.
    void setVisible(bool visible) override;
    void changeEvent(QEvent *e) override;

private:
    bool m_centre = true;
};

// The common creation steps for any top-level widget (used by windows that are not a Form).
void setupWindowFrame(QWidget *w);
void centreOnScreen(QWidget *w);

// A window's bottom bar: the left buttons (or boxes), a stretch, the right ones.
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
QHBoxLayout *buttonBar(std::initializer_list<QWidget *> left, std::initializer_list<QWidget *> right = {});
// A "..." button that opens a picker.
QPushButton *ellipsisButton(QWidget *parent);
// A read-only name box with its "..." picker button (and anything shown after them).
QHBoxLayout *pickerRow(QLineEdit *box, QPushButton *button, QWidget *after = nullptr);
// An edit window: its group of boxes over "Записать" (default) and "Отмена" at the right.
void laySaveCancel(QWidget *window, QGroupBox *group, QPushButton **save, QPushButton **cancel);
// Shows the named picker in the given mode over the opener; on a choice writes its id and its
// trimmed caption into the caller's member and box. False when nothing was chosen.
struct AppContext;
bool pickInto(AppContext &ctx, const char *picker, QWidget *opener, int mode, qint64 &id, QLineEdit *box);
