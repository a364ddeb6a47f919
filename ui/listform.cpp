#include "ui/listform.h"

#include "app/context.h"
#include "app/datamodule.h"
#include "app/sqltext.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

ListForm::ListForm(AppContext &ctx, Dataset &ds, const QString &title, const QList<GridColumn> &columns,
                   QWidget *parent)
    : Form(parent), m_ctx(ctx), m_ds(ds)
{
    setWindowTitle(title);
    DBGridEh1 = new DBGridEh(this);
    DBGridEh1->setDataset(&ds);
    DBGridEh1->setColumns(columns);
    Button1 = new QPushButton(QStringLiteral("Добавить"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Изменить"), this);
    Button3 = new QPushButton(QStringLiteral("Удалить"), this);
    EditSearch = new SearchBox(this);
    EditSearch->bind(&ds);
    EditSearch->setPlaceholderText(QStringLiteral("Поиск"));
    Button4 = new QPushButton(QStringLiteral("Выход"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    bottom->addWidget(Button3);
    bottom->addWidget(EditSearch, 1);
    bottom->addWidget(Button4);
    auto *v = new QVBoxLayout(this);
    v->addWidget(DBGridEh1, 1);
    v->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, [this] { DBGridEh1DblClick(); });
    int width = 40;
    for (const GridColumn &c : columns)
        width += c.width;
    resize(qMax(760, width), 460);
}

TDataModule6 &ListForm::dm() const { return *m_ctx.dm; }

void ListForm::FormShow()
{
    Button2->setText(Tag == 0 ? QStringLiteral("Изменить") : QStringLiteral("Выбрать"));
}

void ListForm::FormActivate() { pick_done = 0; }

void ListForm::Button2Click()
{
    if (Tag == 0) {
        changeRow();
        return;
    }
    // picker: record the choice (when there is one and this mode is served), then close
    pick_done = 0;
    if (!m_ds.isEmpty() && (m_pickerModes.isEmpty() || m_pickerModes.contains(Tag))) {
        pick_id = m_ds.asInt(QStringLiteral("id"));
        pick_caption = m_ds.asString(m_pickCaptionField).trimmed();
        pick_done = 1;
    }
    accept();
}

void ListForm::deleteCurrent(const QString &question, const std::function<void()> &statements)
{
    if (m_ds.isEmpty())
        return;
    DBGridEh1->rememberRow();
    if (shell().question(this, QStringLiteral("Удаление"), question) && dm().action(statements, this))
        dm().attempt([&] { m_ds.reopen(); }, this);
    DBGridEh1->restoreRow();
}

void ListForm::deleteById(const QString &question, const QString &statementPrefix)
{
    if (m_ds.isEmpty())
        return;
    const QString id = m_ds.asString(QStringLiteral("id"));
    deleteCurrent(question, [&] { dm().exec(statementPrefix + sqltext::integer(id)); });
}

void ListForm::showEditor(Form *editor, int mode, const std::function<void()> &fill, int flags)
{
    if (flags & Relocate)
        DBGridEh1->rememberRow();
    editor->Tag = mode;
    if (fill && !dm().attempt(fill, this))
        return;
    editor->showModal();
    if (flags & Reopen)
        dm().attempt([&] { m_ds.reopen(); }, this);
    if (flags & Relocate)
        DBGridEh1->restoreRow();
}

EditForm::EditForm(AppContext &ctx, Dataset *list, const QString &title, const QString &group, QWidget *parent)
    : Form(parent), m_ctx(ctx), m_list(list)
{
    setWindowTitle(title);
    m_group = new QGroupBox(group, this);
    m_rows = new QFormLayout(m_group);
    Button1 = new QPushButton(QStringLiteral("Записать"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_group);
    v->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &EditForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TDataModule6 &EditForm::dm() const { return *m_ctx.dm; }

void EditForm::addRow(const QString &label, QWidget *w)
{
    w->setMinimumWidth(320);
    m_rows->addRow(label, w);
}

void EditForm::addWidgetRow(QWidget *w) { m_rows->addRow(w); }

void EditForm::Button1Click()
{
    if (!complete()) {
        shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    if (!dm().action([&] { write(); }, this))
        return;
    afterWrite();
    accept();
}

void EditForm::afterWrite()
{
    if (m_list)
        dm().attempt([&] { m_list->reopen(); }, this);
}

QString EditForm::listId() const
{
    return m_list ? sqltext::integer(m_list->asString(QStringLiteral("id"))) : QString();
}

void EditForm::wheelEvent(QWheelEvent *e)
{
    if (auto *lookup = qobject_cast<LookupCombo *>(focusWidget())) {
        const int dy = e->angleDelta().y();
        if (dy != 0)
            lookup->step(dy < 0 ? 1 : -1);
        e->accept();
        return;
    }
    Form::wheelEvent(e);
}

void EditForm::done(int r)
{
    closeLookups();
    Form::done(r);
}
