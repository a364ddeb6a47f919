/*
 * Builds a list window around one dataset, with each button handler doing its work inside guard().
 * Row writes go through openEditor or deleteCurrent: each remembers the grid's row number first,
 * reads the dataset again after a write, then goes back to that number. The fields pick_done,
 * pick_id, pick_caption and pick_row are written by changeOrChooseRow and read by pick(). pick()
 * puts the window into picker state for one modal showing and restores the earlier state
 * afterwards.
 */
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
    listGrid = new DataGrid(this);
    listGrid->setDataset(&ds);
    listGrid->setColumns(columns);
    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    addButton->setDefault(true);
    changeButton = new QPushButton(QStringLiteral("Изменить"), this);
    deleteButton = new QPushButton(QStringLiteral("Удалить"), this);
    searchBox = new SearchBox(this);
    searchBox->bind(&ds);
    searchBox->setPlaceholderText(QStringLiteral("Поиск"));
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(addButton);
    bottom->addWidget(changeButton);
    bottom->addWidget(deleteButton);
    bottom->addWidget(searchBox, 1);
    bottom->addWidget(exitButton);
    auto *v = new QVBoxLayout(this);
    v->addWidget(listGrid, 1);
    v->addLayout(bottom);

    on(addButton, &QPushButton::clicked, [this] { addRow(); });
    on(changeButton, &QPushButton::clicked, [this] { changeOrChooseRow(); });
    on(deleteButton, &QPushButton::clicked, [this] { deleteRow(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    on(listGrid, &DataGrid::rowDoubleClicked, [this] { openRow(); });
    // The window is 40 wider than the columns together, but never under 760. Columns of 300 and
    // 250 give 590, so the window opens at 760; columns of 450 and 400 give 890.
    int width = 40;
    for (const GridColumn &c : columns)
        width += c.width;
    resize(qMax(760, width), 460);
}

DataModule &ListForm::dm() const { return *m_ctx.dm; }

void ListForm::setEditor(EditForm *editor) { m_editor = editor; }

void ListForm::manageRows()
{
    mode = 0;
    addButton->setVisible(true);
    deleteButton->setVisible(true);
}

void ListForm::setPickerModes(const QList<int> &modes, bool anyMode)
{
    m_pickerModes = modes;
    m_anyPickerMode = anyMode;
}

// A non-zero mode alone is not enough: a list that never called setPickerModes is never a picker.
// With modes {2} and anyMode false, mode 5 still counts as a picker, but changeOrChooseRow then
// closes without a choice.
bool ListForm::isPicker() const { return mode != 0 && (m_anyPickerMode || !m_pickerModes.isEmpty()); }

void ListForm::setSearchField(const QString &field, bool contains)
{
    searchBox->clear();
    m_searchField = field;
    // An empty field detaches the box from the dataset as well as hiding it.
    searchBox->bind(field.isEmpty() ? nullptr : &m_ds, field);
    searchBox->setContains(contains);
    searchBox->setVisible(!field.isEmpty());
}

void ListForm::windowShown()
{
    changeButton->setText(isPicker() ? QStringLiteral("Выбрать") : QStringLiteral("Изменить"));
    // a search over a field the list does not have would only raise errors
    if (!m_searchField.isEmpty() && m_ds.isOpen() && m_ds.fieldIndex(m_searchField) < 0)
        searchBox->setVisible(false);
}

// Each activation clears pick_done, so a choice recorded at an earlier showing is not taken for a
// later one.
void ListForm::windowActivated() { pick_done = 0; }

void ListForm::addRow()
{
    guard([this] {
        if (m_editor)
            openEditor(true);
    });
}

void ListForm::changeOrChooseRow()
{
    guard([this] {
        if (!isPicker()) {
            changeRow();
            return;
        }
        // picker: record the choice (when there is one and this mode is served), then close
        pick_done = 0;
        if (!m_ds.isEmpty() && (m_anyPickerMode || m_pickerModes.contains(mode))) {
            if (!canPick())
                return;
            pick_id = m_ds.asKey(QStringLiteral("id"));
            pick_caption = m_ds.asString(m_pickCaptionField).trimmed();
            pick_row.clear();
            // Every field of the current row goes into pick_row under its own name, for callers
            // that need more than the id and caption.
            for (int f = 0; f < m_ds.fieldCount(); ++f)
                pick_row.insert(m_ds.fieldName(f), m_ds.value(m_ds.fieldName(f)));
            pick_done = 1;
        }
        accept();
    });
}

void ListForm::deleteRow()
{
    guard([this] {
        if (m_delete.isEmpty() || m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        // The statement from setDeleteStatement ends at "where id=" and the key is appended here.
        // The lambda holds id by reference; deleteCurrent runs it before this block returns.
        deleteCurrent(QStringLiteral("Удалить строку?"), [&] { executeDelete(sql::Sql(m_delete) << sql::key(id)); });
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
        listGrid->rememberRow();
    if (adding)
        m_editor->fillForAdd();
    else
        m_editor->fillForChange(m_ds);
    const int r = m_editor->showModal(this);
    // Stale reopens the list just as a write does. Any other result, such as a cancel, leaves the
    // rows as they were, and restoreRow still runs.
    if (r == QDialog::Accepted || r == EditForm::Stale)
        m_ds.reopen();
    if (relocate)
        listGrid->restoreRow();
}

void ListForm::deleteCurrent(const QString &question, const std::function<void()> &statements)
{
    if (m_ds.isEmpty() || isPicker())  // a list opened to choose a row never deletes one
        return;
    // The row is remembered before the question, so the restoreRow at the end runs whether the
    // answer is Yes or No.
    listGrid->rememberRow();
    if (shell().question(this, QStringLiteral("Удаление"), question)) {
        try {
            // A ConflictError, and an SqlError whose outcome is unknown, reread the list before
            // being passed on. Any other SqlError is passed on without a reread. On every failure
            // the reopen and restoreRow below are skipped.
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
    listGrid->restoreRow();
}

void ListForm::executeDelete(const sql::Sql &statement)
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
        listGrid->restoreRow();
    } catch (...) {
    }
}

PickResult ListForm::pick(QWidget *opener, int pickMode)
{
    PickResult r;
    if (refuseWhileOpen(opener))
        return r;
    // the list as its own window shows it, given back afterwards
    const int oldMode = mode;
    // Each value saved here is set back after the modal showing. The dataset is opened only when
    // it was closed, and closed again only in that case.
    const bool wasOpen = m_ds.isOpen();
    const bool addShown = !addButton->isHidden(), deleteShown = !deleteButton->isHidden();
    const bool addDefault = addButton->isDefault(), chooseDefault = changeButton->isDefault();
    const QString search = searchBox->text();
    const bool searchShown = !searchBox->isHidden();

    mode = pickMode;
    pick_done = 0;
    addButton->setVisible(false);
    deleteButton->setVisible(false);
    addButton->setDefault(false);
    changeButton->setDefault(true);  // Enter chooses
    changeButton->setText(QStringLiteral("Выбрать"));
    searchBox->clear();        // a search typed at an earlier use is gone
    searchBox->setVisible(!m_searchField.isEmpty());
    guard([&] {
        if (!isPicker())
            throw InternalError(QStringLiteral("«%1» не выбирает строку для другого окна").arg(windowTitle()));
        if (!wasOpen)
            m_ds.open();
        showModal(opener);
        // pick_done is cleared above and is set only by a choice made during this showing, so r
        // keeps its default when the window closes any other way.
        if (pick_done)
            r = {true, pick_id, pick_caption, pick_row};
    });
    if (!wasOpen)
        m_ds.close();

    mode = oldMode;
    addButton->setVisible(addShown);
    deleteButton->setVisible(deleteShown);
    addButton->setDefault(addDefault);
    changeButton->setDefault(chooseDefault);
    changeButton->setText(isPicker() ? QStringLiteral("Выбрать") : QStringLiteral("Изменить"));
    searchBox->setText(search);
    searchBox->setVisible(searchShown);
    return r;
}
