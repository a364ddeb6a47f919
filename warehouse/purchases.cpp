/*
 * Purchase requests go through several linked dialogs: a list of requests, a header editor, a
 * window with one request's lines, an editor that adds a line, and a picker that moves lines into
 * a receipt order. The requests window owns its header editor and its lines window, and the lines
 * window owns the line editor. The line editor writes to the request in
 * `m_lines->cur_purchase_doc`, so `showRequest` must run before `addLine`. Every change reopens
 * the lines and the requests list so that the totals shown stay current. State changes of a line
 * and the taking of lines into a receipt are done by `stockmoves`.
 */
#include "warehouse/purchases.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/shell.h"
#include "ui/widgets.h"
#include "warehouse/stockmoves.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The lines window and the picker share this select; it ends in a space so that each can append
// its own where and order clause. `state` is shown as text: 0 is "Оформление", 1 is "Закупка", and
// any other value, 2 for example, is "На складе". The left joins keep a line whose item or unit
// row is missing, with empty captions.
const char *const kLinesSql =
    "select ps.id, ps.id_purchase_doc, ps.id_gds as id_ii, ii.marka as ii_s_caption, ii.id_msm, m.s_identification "
    "as msm_s_caption, ps.cnt, ps.state, ps.gds_price, case when ps.state=0 then 'Оформление' when ps.state=1 then "
    "'Закупка' else 'На складе' end as s_state from stk_purchase.purchase_spec ps left join "
    "cmn_inventory_items.inventory_items ii on ii.id = ps.id_gds left join cmn_msm.msm m on m.id = ii.id_msm ";

}  // namespace

// --- PurchaseRequestsWindow ---------------------------------------------------------------------------------------

// One row per request as it is (its supplier and author are one row each): nothing to make
// distinct; the lines' sum taken once for all requests. Requests of the same moment come by number.
QString PurchaseRequestsWindow::listSql()
{
    return QStringLiteral(
        "SELECT pd.id, pd.d_date, jp.s_full_caption s_jp_caption, p.s_caption s_person_caption, d_in, jp.id as id_jp, "
        "p.id as id_person, pd.xmin::text row_version, ps.all_price FROM stk_purchase.purchase_doc pd "
        "join cmn_contractor.jur_person jp on pd.id_jur_person = jp.id join cmn_contractor.person p on pd.id_person = p.id "
        "left join (select id_purchase_doc, sum(gds_price*cnt) as all_price from stk_purchase.purchase_spec "
        "group by id_purchase_doc) ps on ps.id_purchase_doc = pd.id order by pd.d_date desc, pd.id");
}

// The dataset gets `ctx.dm` as its Qt parent and is handed over by reference. `id` is listed
// twice: the narrow last entry carries the extra `true` flag and sits beside the grid's
// `cellButtonClicked` signal, which opens the lines.
PurchaseRequestsWindow::PurchaseRequestsWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx,
               *new Dataset(ctx.dm, QStringLiteral("purchase_doc"), listSql(), ctx.dm),
               QStringLiteral("Завки на закупку (60)"),
               {{QStringLiteral("id"), QStringLiteral("№ заявки"), 80, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("s_person_caption"), QStringLiteral("Исполнитель"), 200},
                {QStringLiteral("s_jp_caption"), QStringLiteral("Контрагент"), 220},
                {QStringLiteral("d_in"), QStringLiteral("Дата поставки"), 100, Qt::AlignCenter},
                {QStringLiteral("d_date"), QStringLiteral("Дата заведения"), 140, Qt::AlignCenter},
                {QStringLiteral("all_price"), QStringLiteral("Сумма"), 100, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form60"));
    // `purchase_doc` is only another name for the form's own dataset, so it lives exactly as long
    // as the form.
    purchase_doc = &m_ds;
    setSearchField(QString());
    setEditor(requestEditor = new PurchaseRequestEditor(ctx, this));
    // The lines window gets this list so that it can reopen it after deleting a line, which
    // changes the request's total.
    linesWindow = new PurchaseLinesWindow(ctx, this, this);
    on(listGrid, &DataGrid::cellButtonClicked, [this] { openLines(); });
    finishSetup();
}

// Opening a row and pressing the grid's cell button both lead to the same lines window.
void PurchaseRequestsWindow::openRow() { openLines(); }

void PurchaseRequestsWindow::openLines()
{
    // With no current request there is nothing to show. `showRequest` must come before `showModal`
    // because it sets the request number and reopens the lines for it.
    guard([this] {
        if (m_ds.isEmpty())
            return;
        linesWindow->showRequest(m_ds);
        linesWindow->showModal(this);
    });
}

void PurchaseRequestsWindow::deleteRow()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        // The key is read before `deleteCurrent` asks for confirmation, so the statement uses the
        // row that was current when the user chose to delete.
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        deleteCurrent(QStringLiteral("Удалить заявку (будут удалены все строки спецификации)?"),
                      [&] { executeDelete(sql::Sql("delete from stk_purchase.purchase_doc where id=") << sql::key(id)); });
    });
}

// --- PurchaseRequestEditor ---------------------------------------------------------------------------------------

PurchaseRequestEditor::PurchaseRequestEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "stk_purchase.purchase_doc", QStringLiteral("Ведение данных (61)"), QStringLiteral("Заявка на закупку"),
               parent)
{
    setObjectName(QStringLiteral("Form61"));
    setModes(ModeAdd, ModeChange);
    supplierBox = new QLineEdit(this);
    supplierButton = ellipsisButton(this);
    auto *supplier = new QWidget(this);
    auto *supplierRow = pickerRow(supplierBox, supplierButton);
    supplierRow->setContentsMargins(0, 0, 0, 0);
    supplier->setLayout(supplierRow);
    addFieldRow(QStringLiteral("Контрагент:"), supplier);
    deliveryDateEdit = new DateEdit(this);
    addFieldRow(QStringLiteral("Дата поставки:"), deliveryDateEdit);
    performerBox = new QLineEdit(this);
    performerButton = ellipsisButton(this);
    auto *performer = new QWidget(this);
    auto *performerRow = pickerRow(performerBox, performerButton);
    performerRow->setContentsMargins(0, 0, 0, 0);
    performer->setLayout(performerRow);
    addFieldRow(QStringLiteral("Исполнитель:"), performer);
    on(supplierButton, &QPushButton::clicked, [this] { chooseSupplier(); });
    on(performerButton, &QPushButton::clicked, [this] { choosePerformer(); });
    finishSetup();
}

// Zero means "not picked", so a header can only be saved once both a supplier and an employee have
// been chosen.
bool PurchaseRequestEditor::complete() const { return performer_id != 0 && supplier_id != 0; }

// supplier and employee stay as last chosen
void PurchaseRequestEditor::clearFields() { deliveryDateEdit->setDate(QDate::currentDate().addDays(1)); }

void PurchaseRequestEditor::loadFields(const Dataset &row)
{
    // The ids come from `id_person` and `id_jp`, so saving a changed header without picking again
    // keeps the same supplier and employee.
    deliveryDateEdit->setDate(row.value(QStringLiteral("d_in")).toDate());
    performerBox->setText(row.asString(QStringLiteral("s_person_caption")).trimmed());
    supplierBox->setText(row.asString(QStringLiteral("s_jp_caption")).trimmed());
    performer_id = row.asKey(QStringLiteral("id_person"));
    supplier_id = row.asKey(QStringLiteral("id_jp"));
}

void PurchaseRequestEditor::addColumns(sql::Statement &st) const
{
    // Only three columns are written: the two picked keys and the delivery date from the box.
    st.key("id_jur_person", supplier_id).key("id_person", performer_id).date("d_in", deliveryDateEdit->date());
}

void PurchaseRequestEditor::chooseSupplier()
{
    guard([this] {
        // Mode 61 is passed to the contractor directory; the chosen key and caption go into
        // `supplier_id` and `supplierBox`.
        pickInto(m_ctx, pickers::Contractor, this, 61, supplier_id, supplierBox);
    });
}

void PurchaseRequestEditor::choosePerformer()
{
    guard([this] {
        pickInto(m_ctx, pickers::Person, this, 61, performer_id, performerBox);
    });
}

// --- PurchaseLinesWindow ---------------------------------------------------------------------------------------

PurchaseLinesWindow::PurchaseLinesWindow(AppContext &ctx, PurchaseRequestsWindow *list, QWidget *parent) : Form(parent), m_ctx(ctx), m_list(list)
{
    setObjectName(QStringLiteral("Form62"));
    setWindowTitle(QStringLiteral("Заявка на закупку (62)"));
    // `:id_purchase_doc` is bound by `showRequest`, so the dataset has no lines until that call.
    purchase_spec = new Dataset(ctx.dm, QStringLiteral("purchase_spec"),
                                QString::fromUtf8(kLinesSql)
                                    + QStringLiteral("where ps.id_purchase_doc = :id_purchase_doc order by ii_s_caption"),
                                this);
    linesGrid = new DataGrid(this);
    linesGrid->setDataset(purchase_spec);
    linesGrid->setColumns({{QStringLiteral("ii_s_caption"), QStringLiteral("МТР"), 280},
                           {QStringLiteral("cnt"), QStringLiteral("Количество"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 70, Qt::AlignCenter},
                           {QStringLiteral("gds_price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("s_state"), QStringLiteral("Состояние"), 110, Qt::AlignCenter}});
    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    deleteButton = new QPushButton(QStringLiteral("Удалить"), this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({addButton, deleteButton}, {exitButton});
    headerLabel = layDocumentLines(this, QStringLiteral("Заявка"), linesGrid, buttons);
    lineEditor = new PurchaseLineEditor(ctx, this, this);
    on(addButton, &QPushButton::clicked, [this] { addLine(); });
    on(deleteButton, &QPushButton::clicked, [this] { deleteLine(); });
    // Double-clicking a line toggles its state instead of editing it; a new line is made only
    // through "Добавить".
    on(linesGrid, &DataGrid::rowDoubleClicked, [this] { toggleLineState(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 460);
    finishSetup();
}

void PurchaseLinesWindow::showRequest(const Dataset &request)
{
    cur_purchase_doc = request.asKey(QStringLiteral("id"));
    headerLabel->setText(QStringLiteral("Номер: %1    Контрагент: %2\nИсполнитель: %3    Дата отгр.: %4")
                             .arg(cur_purchase_doc)
                             .arg(request.asString(QStringLiteral("s_jp_caption")).trimmed(),
                                  request.asString(QStringLiteral("s_person_caption")).trimmed(),
                                  displayText(request.value(QStringLiteral("d_in")), Dataset::Kind::Date)));
    // The dataset is closed, given the new parameter and then opened, so that showing another
    // request reads that request's lines.
    purchase_spec->close();
    purchase_spec->setParam(QStringLiteral("id_purchase_doc"), cur_purchase_doc);
    purchase_spec->open();
}

void PurchaseLinesWindow::toggleLineState()
{
    guard([this] {
        if (purchase_spec->isEmpty())
            return;
        const qint64 id = purchase_spec->asKey(QStringLiteral("id"));
        // The state as shown is passed along with the key, so `togglePurchaseLine` works from what
        // the user saw.
        const int state = purchase_spec->asInt(QStringLiteral("state"));
        try {
            stockmoves::togglePurchaseLine(*m_ctx.dm, id, state);
        } catch (const ConflictError &) {
            // On a conflict the list is reopened first, so the user sees the line as it is now,
            // and the error is then rethrown to `guard`.
            reopenKeepingRow(linesGrid, *purchase_spec);
            throw;
        }
        reopenKeepingRow(linesGrid, *purchase_spec);
    });
}

void PurchaseLinesWindow::addLine()
{
    guard([this] {
        // The editor is reused for every new line, so each field and the chosen item are reset
        // before it is shown. Without this, a cancelled or earlier entry would be offered again.
        lineEditor->item_id = 0;
        lineEditor->itemBox->clear();
        lineEditor->quantityBox->clear();
        lineEditor->priceBox->clear();
        lineEditor->unitLabel->clear();
        // The title goes on the first group box `findChild` finds in the editor, which is the one
        // its constructor builds.
        lineEditor->findChild<QGroupBox *>()->setTitle(QStringLiteral("Заявка на закупку № %1").arg(cur_purchase_doc));
        lineEditor->showModal(this);
    });
}

void PurchaseLinesWindow::deleteLine()
{
    guard([this] {
        if (purchase_spec->isEmpty())
            return;
        // Only lines still in "Оформление" (state 0) may be deleted; later states are refused here
        // before anything is asked.
        if (purchase_spec->asInt(QStringLiteral("state")) != 0) {
            shell().error(this, QStringLiteral("Невозможно удалить принятую строку спецификации!"));
            return;
        }
        const qint64 id = purchase_spec->asKey(QStringLiteral("id"));
        // The position is remembered before the question, so the reopened grid stays near the
        // deleted row.
        linesGrid->rememberRow();
        if (!shell().question(this, QStringLiteral("Удаление"), QStringLiteral("Удалить строку?")))
            return;
        m_ctx.dm->transaction([&] {
            // only a line still being drawn up: one moved on meanwhile stays
            if (m_ctx.dm->execute(sql::Sql("delete from stk_purchase.purchase_spec where id=") << sql::key(id)
                                  << " and state=0") == 0)
                throw ConflictError(QStringLiteral("Строку уже изменил или удалил другой пользователь."));
        });
        // Both grids are reopened: the lines, and the requests list, whose total has changed.
        reopenKeepingRow(linesGrid, *purchase_spec);
        reopenKeepingRow(m_list->listGrid, m_list->dataset());
    });
}

void PurchaseLinesWindow::done(int r)
{
    // Closing on every exit means no dataset stays open while the window is hidden; `showRequest`
    // opens it again.
    purchase_spec->close();
    Form::done(r);
}

// --- PurchaseLineEditor ---------------------------------------------------------------------------------------

PurchaseLineEditor::PurchaseLineEditor(AppContext &ctx, PurchaseLinesWindow *lines, QWidget *parent) : Form(parent), m_ctx(ctx), m_lines(lines)
{
    setObjectName(QStringLiteral("Form63"));
    setWindowTitle(QStringLiteral("Закупка (63)"));
    // The title is completed with the request number by `addLine` each time the editor is shown.
    auto *group = new QGroupBox(QStringLiteral("Заявка на закупку № "), this);
    auto *form = new QFormLayout(group);
    itemBox = new QLineEdit(this);
    itemButton = ellipsisButton(this);
    unitLabel = new QLabel(this);
    auto *item = pickerRow(itemBox, itemButton, unitLabel);
    form->addRow(QStringLiteral("МТР:"), item);
    // The quantity is typed as a float field and the price as a money field; both names appear in
    // that box's messages.
    quantityBox = new NumEdit(this, true);
    quantityBox->setField(QStringLiteral("Количество"), sql::tFloat);
    priceBox = new NumEdit(this, true);
    priceBox->setField(QStringLiteral("Цена"), sql::tMoney);
    form->addRow(QStringLiteral("Количество:"), quantityBox);
    form->addRow(QStringLiteral("Цена:"), priceBox);
    laySaveCancel(this, group, &saveButton, &cancelButton);
    itemBox->setMinimumWidth(300);
    on(itemButton, &QPushButton::clicked, [this] { chooseItem(); });
    connect(saveButton, &QPushButton::clicked, this, &PurchaseLineEditor::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void PurchaseLineEditor::chooseItem()
{
    guard([this] {
        // Without a registered item picker, the default `PickResult` is used and nothing changes.
        RowPicker *items = m_ctx.registry.picker(QString::fromLatin1(pickers::Item));
        const PickResult r = items ? items->pick(this, 63) : PickResult();
        if (!r.done)
            return;
        item_id = r.id;
        itemBox->setText(r.caption);
        // The unit comes from the picked row's `s_identification`, the same column that
        // `kLinesSql` shows as the unit.
        unitLabel->setText(r.row.value(QStringLiteral("s_identification")).toString().trimmed());
    });
}

void PurchaseLineEditor::save()
{
    guard([this] {
        // Each of the three boxes must hold more than blanks before anything is read from them.
        if (itemBox->text().trimmed().isEmpty() || quantityBox->text().trimmed().isEmpty() || priceBox->text().trimmed().isEmpty()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        const QString cnt = quantityBox->positiveNumber();
        const QString price = priceBox->positiveNumber();
        DataModule &dm = *m_ctx.dm;
        dm.transaction([&] {
            // the request is locked so that two workstations cannot both add the same item
            dm.select(sql::Sql("select id from stk_purchase.purchase_doc where id=") << sql::key(m_lines->cur_purchase_doc)
                      << " for update");
            // Because this count runs after the lock on the header, two saves of the same item to
            // one request cannot both see zero.
            if (dm.scalar(sql::Sql("SELECT count(ps.*) as cnt FROM stk_purchase.purchase_spec ps  where ps.id_gds =")
                          << sql::key(item_id) << " and ps.id_purchase_doc = " << sql::key(m_lines->cur_purchase_doc))
                    .toInt() > 0)
                throw UserError(QStringLiteral("Такая позиция есть в спецификации!"));
            dm.execute(sql::Statement::insert("stk_purchase.purchase_spec")
                           .key("id_gds", item_id)
                           .decimal("cnt", cnt)
                           .key("id_purchase_doc", m_lines->cur_purchase_doc)
                           .decimal("gds_price", price)
                           .sql());
        });
        // The requests list is reopened only when such a window is registered, since the total
        // shown there now includes the new line.
        m_lines->purchase_spec->reopen();
        if (auto *list = m_ctx.registry.window<PurchaseRequestsWindow>())
            reopenKeepingRow(list->listGrid, list->dataset());
        accept();
    });
}

// --- PurchaseLinePicker ---------------------------------------------------------------------------------------

PurchaseLinePicker::PurchaseLinePicker(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form65"));
    setWindowTitle(QStringLiteral("Заявки на закупку (65)"));
    // Unlike the lines window, this dataset needs no parameter: it reads lines in state 1 of every
    // request.
    purchase_spec = new Dataset(ctx.dm, QStringLiteral("purchase_spec65"),
                                QString::fromUtf8(kLinesSql) + QStringLiteral("where ps.state = 1 order by ii_s_caption"), this);
    linesGrid = new DataGrid(this);
    linesGrid->setDataset(purchase_spec);
    // Extended selection lets several lines, even from different requests, be taken in one choice.
    linesGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    linesGrid->setColumns({{QStringLiteral("ii_s_caption"), QStringLiteral("Наименование"), 260},
                           {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 70, Qt::AlignCenter},
                           {QStringLiteral("cnt"), QStringLiteral("Количество"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("id_purchase_doc"), QStringLiteral("Заявка"), 70, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("gds_price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("s_state"), QStringLiteral("Состояние"), 100, Qt::AlignCenter}});
    chooseButton = new QPushButton(QStringLiteral("Выбрать"), this);
    chooseButton->setDefault(true);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({}, {chooseButton, exitButton});
    auto *v = new QVBoxLayout(this);
    v->addWidget(linesGrid, 1);
    v->addLayout(buttons);
    connect(chooseButton, &QPushButton::clicked, this, &PurchaseLinePicker::takeChosenLines);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(740, 420);
    finishSetup();
}

void PurchaseLinePicker::windowShown()
{
    // Reopening on each showing drops lines that others have taken since the last time.
    guard([this] { purchase_spec->reopen(); });
}

// Each selected line is claimed before it is written into the order: a line another
// storekeeper took first is skipped and said so.
void PurchaseLinePicker::takeChosenLines()
{
    guard([this] {
        // If the dataset is empty or nothing is selected, nothing is taken and the picker stays
        // open.
        const QModelIndexList rows = linesGrid->selectionModel()->selectedRows();
        if (purchase_spec->isEmpty() || rows.isEmpty())
            return;
        QList<qint64> lines;
        for (const QModelIndex &i : rows)
            lines << values::keyOf(purchase_spec->value(i.row(), purchase_spec->fieldIndex(QStringLiteral("id"))));
        // `takePurchaseLines` returns how many lines it actually claimed for `cur_stock_in`. With
        // 5 selected and 3 taken, the message reads "3 из 5".
        const int taken = stockmoves::takePurchaseLines(*m_ctx.dm, cur_stock_in, lines);
        if (taken < lines.size())
            shell().warning(this, QStringLiteral("Строк взято: %1 из %2: остальные уже взял в приход другой "
                                                 "пользователь.").arg(taken).arg(lines.size()));
        // The picker closes even when only some of the lines were taken; the warning is the only
        // report of the rest.
        accept();
    });
}

void PurchaseLinePicker::done(int r)
{
    // The dataset is closed on every exit, as in the lines window; `windowShown` reopens it.
    purchase_spec->close();
    Form::done(r);
}
