#include "ui/listform.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/context.h"
#include "ui/editform.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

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

    on(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    on(Button2, &QPushButton::clicked, [this] { Button2Click(); });
    on(Button3, &QPushButton::clicked, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    on(DBGridEh1, &DBGridEh::rowDoubleClicked, [this] { DBGridEh1DblClick(); });
    int width = 40;
    for (const GridColumn &c : columns)
        width += c.width;
    resize(qMax(760, width), 460);
}

TDataModule6 &ListForm::dm() const { return *m_ctx.dm; }

void ListForm::setEditor(EditForm *editor) { m_editor = editor; }

void ListForm::manageRows()
{
    Tag = 0;
    Button1->setVisible(true);
    Button3->setVisible(true);
}

void ListForm::setPickerModes(const QList<int> &modes, bool anyMode)
{
    m_pickerModes = modes;
    m_anyPickerMode = anyMode;
}

bool ListForm::isPicker() const { return Tag != 0 && (m_anyPickerMode || !m_pickerModes.isEmpty()); }

void ListForm::setSearchField(const QString &field, bool contains)
{
    EditSearch->clear();
    m_searchField = field;
    EditSearch->bind(field.isEmpty() ? nullptr : &m_ds, field);
    EditSearch->setContains(contains);
    EditSearch->setVisible(!field.isEmpty());
}

void ListForm::FormShow()
{
    Button2->setText(isPicker() ? QStringLiteral("Выбрать") : QStringLiteral("Изменить"));
    // a search over a field the list does not have would only raise errors
    if (!m_searchField.isEmpty() && m_ds.isOpen() && m_ds.fieldIndex(m_searchField) < 0)
        EditSearch->setVisible(false);
}

void ListForm::FormActivate() { pick_done = 0; }

void ListForm::Button1Click()
{
    guard([this] {
        if (m_editor)
            openEditor(true);
    });
}

void ListForm::Button2Click()
{
    guard([this] {
        if (!isPicker()) {
            changeRow();
            return;
        }
        // picker: record the choice (when there is one and this mode is served), then close
        pick_done = 0;
        if (!m_ds.isEmpty() && (m_anyPickerMode || m_pickerModes.contains(Tag))) {
            if (!canPick())
                return;
            pick_id = m_ds.asKey(QStringLiteral("id"));
            pick_caption = m_ds.asString(m_pickCaptionField).trimmed();
            pick_row.clear();
            for (int f = 0; f < m_ds.fieldCount(); ++f)
                pick_row.insert(m_ds.fieldName(f), m_ds.value(m_ds.fieldName(f)));
            pick_done = 1;
        }
        accept();
    });
}

void ListForm::Button3Click()
{
    guard([this] {
        if (m_delete.isEmpty() || m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        deleteCurrent(QStringLiteral("Удалить строку?"), [&] { deleteRow(sql::Sql(m_delete) << sql::key(id)); });
    });
}

void ListForm::changeRow()
{
    if (m_editor && m_editor->changesRows())
        openEditor(false);
}

void ListForm::openEditor(bool adding)
{
    if (!adding && m_ds.isEmpty())
        return;
    const bool relocate = !adding || m_relocateAfterAdd;
    if (relocate)
        DBGridEh1->rememberRow();
    if (adding)
        m_editor->fillForAdd();
    else
        m_editor->fillForChange(m_ds);
    const int r = m_editor->showModal(this);
    if (r == QDialog::Accepted || r == EditForm::Stale)
        m_ds.reopen();
    if (relocate)
        DBGridEh1->restoreRow();
}

void ListForm::deleteCurrent(const QString &question, const std::function<void()> &statements)
{
    if (m_ds.isEmpty() || isPicker())  // a list opened to choose a row never deletes one
        return;
    DBGridEh1->rememberRow();
    if (shell().question(this, QStringLiteral("Удаление"), question)) {
        try {
            dm().transaction(statements);
        } catch (const ConflictError &) {
            rereadAfterFailure();
            throw;
        } catch (const SqlError &e) {
            if (e.outcomeUnknown())
                rereadAfterFailure();
            throw;
        }
        m_ds.reopen();
    }
    DBGridEh1->restoreRow();
}

void ListForm::deleteRow(const sql::Sql &statement)
{
    if (dm().execute(statement) == 0)
        throw ConflictError(QStringLiteral("Запись уже удалил другой пользователь. Список обновлён."));
}

// The list as the server has it now, so the user sees what really happened; a failure to read
// it stays behind the message that is on its way.
void ListForm::rereadAfterFailure()
{
    try {
        m_ds.reopen();
        DBGridEh1->restoreRow();
    } catch (...) {
    }
}

PickResult ListForm::pick(QWidget *opener, int mode)
{
    PickResult r;
    if (refuseWhileOpen(opener))
        return r;
    // the list as its own window shows it, given back afterwards
    const int oldTag = Tag;
    const bool wasOpen = m_ds.isOpen();
    const bool addShown = !Button1->isHidden(), deleteShown = !Button3->isHidden();
    const bool addDefault = Button1->isDefault(), chooseDefault = Button2->isDefault();
    const QString search = EditSearch->text();
    const bool searchShown = !EditSearch->isHidden();

    Tag = mode;
    pick_done = 0;
    Button1->setVisible(false);
    Button3->setVisible(false);
    Button1->setDefault(false);
    Button2->setDefault(true);  // Enter chooses
    Button2->setText(QStringLiteral("Выбрать"));
    EditSearch->clear();        // a search typed at an earlier use is gone
    EditSearch->setVisible(!m_searchField.isEmpty());
    guard([&] {
        if (!isPicker())
            throw InternalError(QStringLiteral("«%1» не выбирает строку для другого окна").arg(windowTitle()));
        if (!wasOpen)
            m_ds.open();
        showModal(opener);
        if (pick_done)
            r = {true, pick_id, pick_caption, pick_row};
    });
    if (!wasOpen)
        m_ds.close();

    Tag = oldTag;
    Button1->setVisible(addShown);
    Button3->setVisible(deleteShown);
    Button1->setDefault(addDefault);
    Button2->setDefault(chooseDefault);
    Button2->setText(isPicker() ? QStringLiteral("Выбрать") : QStringLiteral("Изменить"));
    EditSearch->setText(search);
    EditSearch->setVisible(searchShown);
    return r;
}
