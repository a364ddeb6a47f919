/*
 * Two windows for manufacturing processes. ProcessesWindow lists the processes from the shared
 * proc_tech dataset, opens ProcessEditor modally to add or change one, and reopens the list
 * afterwards while keeping the current row. ProcessEditor edits a process header (product,
 * caption, source material) and its priced operations. It shows the operations through the shared
 * operation dataset bound to the process id and edits them through its OperationEditor. Operations
 * can be added only once the header has been saved, and after each add, change or delete the total
 * is recomputed from the full_price query.
 */
#include "catalogue/processes.h"

#include "catalogue/items.h"
#include "catalogue/operations.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- ProcessesWindow ----------------------------------------------------------------------------------------

ProcessesWindow::ProcessesWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->proc_tech, QStringLiteral("Техпроцессы (4)"),
               {{QStringLiteral("id"), QStringLiteral("Номер"), 70, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_ii"), QStringLiteral("Изделие"), 230},
                {QStringLiteral("s_gds"), QStringLiteral("Материал"), 200},
                {QStringLiteral("s_caption"), QStringLiteral("Наименование"), 230},
                {QStringLiteral("full_price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter}},
               parent)
{
    setObjectName(QStringLiteral("Form4"));
    setSearchField(QStringLiteral("s_ii"));
    connect(listGrid, &DataGrid::titleClicked, this, [this](const QString &field) { guard([&] { sortByTitle(field); }); });
    finishSetup();
}

void ProcessesWindow::windowActivated()
{
    ListForm::windowActivated();
    if (searchBox->isVisible())
        searchBox->setFocus();
}

void ProcessesWindow::sortByTitle(const QString &field)
{
    // The direction toggles on whether the current sort contains DESC anywhere, not only on the
    // clicked column. Example: after sorting by number (id DESC, s_ii ASC), a click on
    // Наименование gives s_caption ASC rather than DESC. Descending sorts add s_ii and id as
    // tie-breakers, and titles not listed here, such as Материал, leave the sort unchanged.
    const bool desc = m_ds.sort().contains(QLatin1String("DESC"));
    if (field == QLatin1String("id"))
        m_ds.setSort(desc ? QStringLiteral("id ASC") : QStringLiteral("id DESC, s_ii ASC"));
    else if (field == QLatin1String("s_ii"))
        m_ds.setSort(desc ? QStringLiteral("s_ii ASC") : QStringLiteral("s_ii DESC, id ASC"));
    else if (field == QLatin1String("s_caption"))
        m_ds.setSort(desc ? QStringLiteral("s_caption  ASC") : QStringLiteral("s_caption DESC, s_ii, id ASC"));
    else if (field == QLatin1String("full_price"))
        m_ds.setSort(desc ? QStringLiteral("full_price, s_ii, id ASC") : QStringLiteral("full_price DESC, s_ii, id ASC"));
}

void ProcessesWindow::addRow()
{
    guard([this] {
        // In mode 2 a nonzero ii_id starts the new process with that product already chosen, which
        // puts the editor in mode 11.
        if (mode == 2)
            processEditor->prepareNew(ii_id, ii_marka);
        else
            processEditor->prepareNew(0, QString());
        // The editor may add, change or delete rows, so the list is reopened after the modal
        // editor closes and the remembered row is restored.
        listGrid->rememberRow();
        processEditor->showModal(this);
        m_ds.reopen();
        listGrid->restoreRow();
    });
}

void ProcessesWindow::changeRow()
{
    if (m_ds.isEmpty())
        return;
    listGrid->rememberRow();
    // The editor copies the current row's ids, texts and row version before it is shown.
    processEditor->prepareExisting(m_ds);
    processEditor->showModal(this);
    m_ds.reopen();
    listGrid->restoreRow();
}

void ProcessesWindow::deleteRow()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        deleteCurrent(QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?"),
                      [&] { executeDelete(sql::Sql("delete from mnf_proc_tech.proc_tech where id=") << sql::key(id)); });
    });
}

// --- ProcessEditor ---------------------------------------------------------------------------------------

ProcessEditor::ProcessEditor(AppContext &ctx, SourceMaterialPicker *sourcePicker, QWidget *parent)
    : Form(parent), m_ctx(ctx), m_sourcePicker(sourcePicker)
{
    setObjectName(QStringLiteral("Form33"));
    setWindowTitle(QStringLiteral("Список операций (33)"));
    // Sums the prices of the process's operations for the total box, giving 0 when the process has
    // none.
    full_price = new Dataset(ctx.dm, QStringLiteral("full_price"),
                             QStringLiteral("select coalesce(sum(o.price), 0) as full_price from mnf_operation.operation o "
                                            "where o.id_proc_tech = :id_pt"),
                             this);
    headerGroup = new QGroupBox(QStringLiteral("Техпроцесс № "), this);
    auto *form = new QFormLayout(headerGroup);
    productBox = new QLineEdit(this);
    productButton = new QPushButton(QStringLiteral("..."), this);
    auto *product = pickerRow(productBox, productButton);
    form->addRow(QStringLiteral("Изделие:"), product);
    captionBox = new QLineEdit(this);
    captionBox->setMaxLength(254);
    form->addRow(QStringLiteral("Наименование ТП:"), captionBox);
    sourceBox = new QLineEdit(this);
    sourceButton = new QPushButton(QStringLiteral("..."), this);
    auto *source = pickerRow(sourceBox, sourceButton);
    form->addRow(QStringLiteral("Исходный ТМЦ:"), source);
    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    totalBox = new QLineEdit(this);
    totalBox->setReadOnly(true);
    totalBox->setMaximumWidth(140);
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(saveButton);
    saveRow->addStretch();
    saveRow->addWidget(new QLabel(QStringLiteral("Итого:"), this));
    saveRow->addWidget(totalBox);
    form->addRow(saveRow);

    operationsGrid = new DataGrid(this);
    // The grid shows the data module's shared operation dataset; prepareNew and prepareExisting
    // rebind it to the process, and done closes it.
    operationsGrid->setDataset(&ctx.dm->operation);
    operationsGrid->setColumns({{QStringLiteral("orderby"), QStringLiteral("Номер п.п."), 90, Qt::AlignCenter},
                                {QStringLiteral("s_type"), QStringLiteral("Операция"), 260},
                                {QStringLiteral("s_state"), QStringLiteral("Результат"), 170},
                                {QStringLiteral("price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter}});
    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    addButton->setDefault(true);
    changeButton = new QPushButton(QStringLiteral("Изменить"), this);
    deleteButton = new QPushButton(QStringLiteral("Удалить"), this);
    bottomBox = new QLineEdit(this);
    saveExitButton = new QPushButton(QStringLiteral("Сохранить и выйти"), this);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    auto *bottom = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{addButton, changeButton, deleteButton})
        bottom->addWidget(w);
    bottom->addWidget(bottomBox, 1);
    bottom->addWidget(saveExitButton);
    bottom->addWidget(cancelButton);
    auto *v = new QVBoxLayout(this);
    v->addWidget(headerGroup);
    v->addWidget(operationsGrid, 1);
    v->addLayout(bottom);

    // One operation editor serves every add and change, and it reads pt_id and ii_id from this
    // editor when it saves.
    operationEditor = new OperationEditor(ctx, this, this);
    on(productButton, &QPushButton::clicked, [this] { chooseProduct(); });
    on(sourceButton, &QPushButton::clicked, [this] { chooseSource(); });
    on(saveButton, &QPushButton::clicked, [this] { save(); });
    on(saveExitButton, &QPushButton::clicked, [this] { saveAndExit(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    on(addButton, &QPushButton::clicked, [this] { addOperation(); });
    on(changeButton, &QPushButton::clicked, [this] { changeOperation(); });
    on(deleteButton, &QPushButton::clicked, [this] { deleteOperation(); });
    on(operationsGrid, &DataGrid::rowDoubleClicked, [this] { openOperation(); });
    resize(720, 520);
    finishSetup();
}

void ProcessEditor::setNumberCaption()
{
    // Number 0 means an unsaved process, which shows the title without a number.
    headerGroup->setTitle(pt_id ? QStringLiteral("Техпроцесс № %1").arg(pt_id) : QStringLiteral("Техпроцесс № "));
}

void ProcessEditor::enableOperations(bool on)
{
    // Save-and-exit is switched together with the operation buttons, so a new process can be
    // stored only with Сохранить.
    for (QPushButton *b : {addButton, changeButton, deleteButton, saveExitButton})
        b->setEnabled(on);
}

void ProcessEditor::refreshTotal()
{
    full_price->setParam(QStringLiteral("id_pt"), pt_id);
    full_price->reopen();
    totalBox->setText(displayText(full_price->value(QStringLiteral("full_price")), Dataset::Kind::Decimal));
}

// Exposes the shared operation dataset whose rows this editor lists.
Dataset &ProcessEditor::listedRows() { return m_ctx.dm->operation; }

void ProcessEditor::prepareNew(qint64 productId, const QString &productName)
{
    // Mode 11 marks a process started with a product from the catalogue; chooseSource then uses
    // the restricted source picker.
    mode = productId ? 11 : 1;
    pt_id = 0;
    m_version = sql::RowVersion();
    gds_id = 0;
    ii_id = productId;
    // Nothing is stored yet: saveHeader decides on an insert from pt_id 0, and it compares the
    // saved values only once a row exists.
    saved_ii_id = saved_gds_id = 0;
    saved_caption.clear();
    productBox->setText(productName);
    captionBox->clear();
    sourceBox->clear();
    bottomBox->clear();
    setNumberCaption();
    enableOperations(false);
    Dataset &ops = m_ctx.dm->operation;
    ops.close();
    // Bound to id 0 so the grid no longer shows the operations of the process edited before.
    ops.setParam(QStringLiteral("id_proc_tech"), 0);
    ops.open();
    refreshTotal();
}

void ProcessEditor::prepareExisting(const Dataset &row)
{
    mode = 0;
    pt_id = row.asKey(QStringLiteral("id"));
    m_version = row.rowVersion();
    // The saved copies mirror the loaded row, and saveHeader compares against them to find a
    // change.
    ii_id = saved_ii_id = row.asKey(QStringLiteral("id_inventory_items"));
    gds_id = saved_gds_id = row.asKey(QStringLiteral("id_gds"));
    productBox->setText(row.asString(QStringLiteral("s_ii")).trimmed());
    captionBox->setText(row.asString(QStringLiteral("s_caption")).trimmed());
    saved_caption = captionBox->text();
    sourceBox->setText(row.asString(QStringLiteral("s_gds")).trimmed());
    bottomBox->clear();
    setNumberCaption();
    enableOperations(true);
    Dataset &ops = m_ctx.dm->operation;
    ops.close();
    ops.setParam(QStringLiteral("id_proc_tech"), pt_id);
    ops.open();
    refreshTotal();
}

void ProcessEditor::done(int r)
{
    // Both datasets close with the window; the next prepareNew or prepareExisting opens them
    // again.
    m_ctx.dm->operation.close();
    full_price->close();
    Form::done(r);
}

void ProcessEditor::chooseProduct()
{
    guard([this] {
        pickInto(m_ctx, pickers::Item, this, 2, ii_id, productBox);
    });
}

// A process started from the catalogue and not saved yet offers every item but types 1 and 3;
// otherwise every item.
void ProcessEditor::chooseSource()
{
    guard([this] {
        PickResult r;
        // m_sourcePicker is used only while the process is new and was started with a product;
        // after the first save mode is 0 and the registry's item picker is used.
        if (mode == 11 && m_sourcePicker) {
            r = m_sourcePicker->pick(this, 3);
        } else {
            RowPicker *items = m_ctx.registry.picker(QString::fromLatin1(pickers::Item));
            if (items)
                r = items->pick(this, 3);
        }
        // A cancelled pick keeps the earlier source.
        if (!r.done)
            return;
        gds_id = r.id;
        sourceBox->setText(r.caption);
    });
}

ProcessEditor::Save ProcessEditor::saveHeader()
{
    const QString caption = captionBox->text().trimmed();
    // An empty header counts as nothing to save, not as a failure.
    if (productBox->text().trimmed().isEmpty() && caption.isEmpty() && sourceBox->text().trimmed().isEmpty())
        return Save::Nothing;
    // ids, not names, tell a change: two items may share a name
    if (pt_id != 0 && ii_id == saved_ii_id && gds_id == saved_gds_id && caption == saved_caption)
        return Save::Nothing;
    // Every id and text must be set; the ids come only from the pickers, so text typed into a box
    // without a pick still fails on its id.
    if (ii_id == 0 || gds_id == 0 || caption.isEmpty() || productBox->text().trimmed().isEmpty()
        || sourceBox->text().trimmed().isEmpty()) {
        shell().error(this, QStringLiteral("Все поля должны быть заполнены."));
        return Save::Failed;
    }
    if (!shell().question(this, QStringLiteral("Сохраннение"), QStringLiteral("Сохранить изменения?")))
        return Save::Declined;
    DataModule &dm = *m_ctx.dm;
    // Computed before the write, since pt_id and saved_ii_id are overwritten after it.
    const bool adding = pt_id == 0;
    const bool productChanged = !adding && ii_id != saved_ii_id;
    qint64 newId = pt_id;
    sql::RowVersion version = m_version;
    try {
        dm.transaction([&] {
            if (adding) {
                newId = dm.scalar(sql::Statement::insert("mnf_proc_tech.proc_tech")
                                      .trimmed("s_caption", caption)
                                      .key("id_inventory_items", ii_id)
                                      .key("id_gds", gds_id)
                                      .returning("id")
                                      .sql())
                            .toLongLong();
                // The new row's xmin, which PostgreSQL uses as a row version, is read in the same
                // transaction so that a later update from this window is checked against it.
                version = sql::RowVersion::seen(dm.scalar(sql::Sql("select xmin::text from mnf_proc_tech.proc_tech where id=")
                                                          << sql::key(newId)).toString());
            } else {
                // updateRow returns the row's version after the update, and it is kept for the
                // next save.
                version = dm.updateRow(sql::Statement::update("mnf_proc_tech.proc_tech", pt_id, m_version)
                                           .trimmed("s_caption", caption)
                                           .key("id_inventory_items", ii_id)
                                           .key("id_gds", gds_id));
                // the operations carry their process's product
                if (productChanged)
                    dm.execute(sql::Sql("update mnf_operation.operation set id_inventory_items=") << sql::key(ii_id)
                               << " where id_proc_tech=" << sql::key(pt_id));
            }
        });
    } catch (const ConflictError &e) {
        // a colleague's header stays; the list shows it when this window closes
        shell().error(this, e.text());
        done(QDialog::Rejected);
        return Save::Failed;
    }
    // The saved state changes only after the transaction succeeds, so a conflict leaves it as it
    // was.
    m_version = version;
    pt_id = newId;
    saved_ii_id = ii_id;
    saved_gds_id = gds_id;
    saved_caption = caption;
    // The new process now has an id, so the operation grid and the total are bound to it, and mode
    // 0 stops chooseSource from using the restricted picker.
    if (adding) {
        setNumberCaption();
        Dataset &ops = dm.operation;
        ops.close();
        ops.setParam(QStringLiteral("id_proc_tech"), pt_id);
        ops.open();
        refreshTotal();
        mode = 0;
    } else if (productChanged) {
        // the save rewrote the operations' product: the versions this window holds of them are old
        operationsGrid->rememberRow();
        dm.operation.reopen();
        operationsGrid->restoreRow();
    }
    // An open process list is reopened so it shows the saved header, keeping its current row.
    if (auto *list = m_ctx.registry.window<ProcessesWindow>()) {
        list->listGrid->rememberRow();
        list->dataset().reopen();
        list->listGrid->restoreRow();
    }
    // Enables the operation buttons for a process that was just inserted.
    enableOperations(true);
    return Save::Saved;
}

void ProcessEditor::save()
{
    guard([this] { saveHeader(); });
}

// Closes only when the header was saved, had nothing to save or the user chose not to: a
// refused save keeps the typed values.
void ProcessEditor::saveAndExit()
{
    guard([this] {
        if (saveHeader() != Save::Failed)
            accept();
    });
}

void ProcessEditor::addOperation()
{
    guard([this] {
        // The product and the source must both be chosen; OperationEditor writes ii_id into the
        // new row.
        if (ii_id == 0 || gds_id == 0) {
            shell().error(this, QStringLiteral("Необходимо выбрать издение и материал."));
            return;
        }
        // pt_id is the saved process id, since the add button is enabled only once the header has
        // been saved.
        operationEditor->prepareNew(pt_id);
        operationEditor->showModal(this);
        // OperationEditor reopens the operation list itself when it saves, so only the total is
        // recomputed here.
        refreshTotal();
    });
}

void ProcessEditor::changeOperation()
{
    guard([this] {
        Dataset &ops = m_ctx.dm->operation;
        if (ops.isEmpty())
            return;
        operationsGrid->rememberRow();
        // The editor reads the grid's current row, so that row is remembered before the modal edit
        // and restored after a save in the editor has reopened the dataset.
        operationEditor->prepareChange(ops);
        operationEditor->showModal(this);
        operationsGrid->restoreRow();
        refreshTotal();
    });
}

void ProcessEditor::deleteOperation()
{
    guard([this] {
        Dataset &ops = m_ctx.dm->operation;
        if (ops.isEmpty())
            return;
        const qint64 id = ops.asKey(QStringLiteral("id"));
        // Remembered even when the user declines, since restoreRow below runs either way.
        operationsGrid->rememberRow();
        if (shell().question(this, QStringLiteral("Удаление"),
                             QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?"))) {
            m_ctx.dm->transaction([&] {
                // No row deleted means another user deleted it first; the throw leaves the
                // transaction with nothing deleted.
                if (m_ctx.dm->execute(sql::Sql("delete from mnf_operation.operation where id=") << sql::key(id)) == 0)
                    throw ConflictError(QStringLiteral("Операцию уже удалил другой пользователь."));
            });
            ops.reopen();
        }
        operationsGrid->restoreRow();
        refreshTotal();
    });
}
