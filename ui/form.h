#pragma once
#include <QDialog>

class TDataModule6;

// Base of every window: the common creation steps (icon "Icon_1", fixed border, no minimise and
// maximise buttons, centring) and the mode number the opener sets before showing it.
class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);

    // Mode number: in list windows 0 = opened from the main menu, otherwise the number of the
    // window that wants a row picked; in edit windows add or change mode.
    int Tag = 0;

    // Shows the window modally through the shell.
    int showModal();

protected:
    // Applies the fixed size once the window's layout knows its size; centres when asked.
    void finishSetup(bool centre = true);
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;

public:
    // Runs each time the window becomes the active one.
    virtual void FormActivate() {}
    // Runs each time the window is shown.
    virtual void FormShow() {}

private:
    bool m_centre = true;
};

// The common creation steps for any top-level widget (used by windows that are not a Form).
void setupWindowFrame(QWidget *w);
void centreOnScreen(QWidget *w);
