#include "ui/form.h"

#include "ui/shell.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QScreen>

void setupWindowFrame(QWidget *w)
{
    w->setWindowIcon(QIcon(QStringLiteral(":/Icon_1")));
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                      | Qt::MSWindowsFixedSizeDialogHint);
}

void centreOnScreen(QWidget *w)
{
    QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect r = s->availableGeometry();
    w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
}

Form::Form(QWidget *parent) : QDialog(parent)
{
    setupWindowFrame(this);
    setSizeGripEnabled(false);
}

int Form::showModal() { return shell().showModal(this); }

void Form::finishSetup(bool centre)
{
    m_centre = centre;
    if (layout())
        layout()->activate();
    setFixedSize(sizeHint().expandedTo(size()).expandedTo(minimumSizeHint()));
}

void Form::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_centre)
        centreOnScreen(this);
    FormShow();
}

void Form::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}
