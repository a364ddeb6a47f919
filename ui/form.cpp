/*
 * Gives every window the same frame and the same way of being shown. setupWindowFrame registers
 * the library's resources on first use and sets the icon and fixed dialog flags. The Form
 * constructor applies them, setVisible centres the window just before it first appears, and
 * showModal lends the window to its opener for one modal showing through the shell. Show and
 * activation events run the windowShown and windowActivated hooks inside the guard. The free
 * helpers build the shared rows: a button bar with a stretch, the "..." picker row, the save and
 * cancel layout, and a pick that fills an id and a box.
 */
#include "ui/form.h"
#include "ui/context.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPushButton>
#include <QLineEdit>
#include <QGroupBox>

#include "ui/guard.h"
#include "ui/shell.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QPointer>
#include <QScreen>

static void initResources() { Q_INIT_RESOURCE(resources); }

void setupWindowFrame(QWidget *w)
{
    // A function-local static is initialised only once, so the resources are registered before the
    // first icon load and never again.
    static const bool resourcesReady = (initResources(), true);  // they live in a static library
    (void)resourcesReady;
    w->setWindowIcon(QIcon(QStringLiteral(":/Icon_1")));
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                      | Qt::MSWindowsFixedSizeDialogHint);
}

void centreOnScreen(QWidget *w)
{
    // A window that is not shown yet may have no screen. The primary screen is used then, and with
    // no screen at all the window stays where it is.
    QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect r = s->availableGeometry();
    // With 1920x1040 available at the origin, the centre is (959,519), so a 400x300 window moves
    // to (759,369).
    w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
}

Form::Form(QWidget *parent) : QDialog(parent)
{
    setupWindowFrame(this);
    setSizeGripEnabled(false);
}

int Form::showModal(QWidget *opener)
{
    if (refuseWhileOpen(opener))
        return QDialog::Rejected;
    const QPointer<QWidget> owner = parentWidget();
    // Lending happens only when the opener is neither the window itself nor its present parent.
    // owner is a QPointer, so if the owner dies during the showing, the window is given back to
    // null.
    const bool lent = opener && opener != this && owner != opener;
    if (lent)
        setParent(opener, windowFlags());
    const int r = shell().showModal(this);
    if (lent)
        setParent(owner, windowFlags());
    return r;
}

bool Form::refuseWhileOpen(QWidget *opener) const
{
    if (!isVisible())
        return false;
    shell().error(opener ? opener : const_cast<Form *>(this),
                  QStringLiteral("Окно «%1» уже открыто: закройте его, чтобы открыть снова.").arg(windowTitle()));
    return true;
}

bool Form::guard(const std::function<void()> &handler) const
{
    return guarded(const_cast<Form *>(this), handler);
}

void Form::finishSetup(bool centre)
{
    m_centre = centre;
    if (layout())
        layout()->activate();
    // a window that chose its size keeps it (at least its contents' hint); others fit contents
    const QSize hint = sizeHint().expandedTo(minimumSizeHint());
    // WA_Resized is set once the window was resized explicitly. Such a window keeps its size but
    // never drops below the hint: a 300x200 hint with a 400x150 size gives 400x200.
    setFixedSize(testAttribute(Qt::WA_Resized) ? hint.expandedTo(size()) : hint);
}

void Form::setVisible(bool visible)
{
    // Centring happens only on the change from hidden to shown, so showing a visible window again
    // does not move it.
    if (visible && !isVisible() && m_centre)
        centreOnScreen(this);
    QDialog::setVisible(visible);
}

void Form::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    guard([this] { windowShown(); });
}

void Form::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // ActivationChange comes both when the window gains activation and when it loses it. Only the
    // gain runs the hook.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        guard([this] { windowActivated(); });
}

QHBoxLayout *buttonBar(std::initializer_list<QWidget *> left, std::initializer_list<QWidget *> right)
{
    auto *bar = new QHBoxLayout;
    for (QWidget *w : left)
        bar->addWidget(w);
    bar->addStretch();
    for (QWidget *w : right)
        bar->addWidget(w);
    return bar;
}

QPushButton *ellipsisButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setFixedWidth(32);
    return b;
}

QHBoxLayout *pickerRow(QLineEdit *box, QPushButton *button, QWidget *after)
{
    box->setReadOnly(true);
    button->setFixedWidth(32);
    auto *row = new QHBoxLayout;
    row->addWidget(box, 1);
    row->addWidget(button);
    if (after)
        row->addWidget(after);
    return row;
}

void laySaveCancel(QWidget *window, QGroupBox *group, QPushButton **save, QPushButton **cancel)
{
    *save = new QPushButton(QStringLiteral("Записать"), window);
    (*save)->setDefault(true);
    *cancel = new QPushButton(QStringLiteral("Отмена"), window);
    auto *v = new QVBoxLayout(window);
    v->addWidget(group);
    v->addLayout(buttonBar({}, {*save, *cancel}));
}

bool pickInto(AppContext &ctx, const char *picker, QWidget *opener, int mode, qint64 &id, QLineEdit *box)
{
    RowPicker *list = ctx.registry.picker(QString::fromLatin1(picker));
    // If the registry has no picker of that name, a default PickResult is used, and its done flag
    // decides the outcome.
    const PickResult r = list ? list->pick(opener, mode) : PickResult();
    if (!r.done)
        return false;
    id = r.id;
    box->setText(r.caption.trimmed());
    return true;
}
