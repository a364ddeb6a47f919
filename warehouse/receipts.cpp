/*
 * Screens for receiving goods into the warehouses. StockWindow lists stock and opens the
 * receipt-order list, which works on the shared stock_in dataset. The list opens
 * ReceiptLinesWindow for one order, and that window opens ReceiptLineEditor for one line. The
 * lines window holds the current order id (cur_stock_in) and its lines dataset (spec_in), and the
 * line editor reads and rereads both. showOrder must run before each showing of the lines window,
 * because done closes spec_in. Accepting, deleting and taking lines go through stockmoves, and
 * each view rereads its dataset afterwards, keeping the selected row.
 */
#include "warehouse/receipts.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/lookups.h"
#include "ui/shell.h"
#include "ui/widgets.h"
#include "warehouse/movements.h"
#include "warehouse/purchases.h"
#include "warehouse/stockmoves.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVBoxLayout>

// --- StockWindow ---------------------------------------------------------------------------------------

StockWindow::StockWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form36"));
    setWindowTitle(QStringLiteral("Склад ТМЦ (36)"));
    stockGrid = new DataGrid(this);
    // The grid is bound to the data module's shared stock dataset, which openReceipts, openIssues
    // and ReceiptLinesWindow::acceptLine reread.
    stockGrid->setDataset(&ctx.dm->stock);
    stockGrid->setColumns({{QStringLiteral("ii_caption"), QStringLiteral("ТМЦ"), 280},
                           {QStringLiteral("count"), QStringLiteral("Кол-во"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("reserve"), QStringLiteral("Резерв"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("balance"), QStringLiteral("Остаток"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("d_caption"), QStringLiteral("Склад"), 180},
                           {QStringLiteral("price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter}});
    receiptsButton = new QPushButton(QStringLiteral("Приход"), this);
    issuesButton = new QPushButton(QStringLiteral("Расход"), this);
    movementsButton = new QPushButton(QStringLiteral("Движение"), this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({receiptsButton, issuesButton, movementsButton}, {exitButton});
    auto *v = new QVBoxLayout(this);
    v->addWidget(stockGrid, 1);
    v->addLayout(buttons);
    on(receiptsButton, &QPushButton::clicked, [this] { openReceipts(); });
    on(issuesButton, &QPushButton::clicked, [this] { openIssues(); });
    onRow(movementsButton, stockGrid, [this] { openMovements(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 480);
    finishSetup();
}

void StockWindow::openReceipts()
{
    guard([this] {
        auto *orders = m_ctx.registry.window<ReceiptOrdersWindow>();
        // stock_in is the same dataset ReceiptOrdersWindow lists (its m_ds), so its sort has to be
        // set here, while it is closed, before the list is shown.
        Dataset &si = m_ctx.dm->stock_in;
        const DatasetCloser close(si);
        si.close();
        // Each opening resets the order to newest first, whatever sortByTitle left. Because this
        // sort contains DESC, the first click on the "Дата" title then switches to ascending.
        si.setSort(QStringLiteral("date_in DESC"));
        si.open();
        orders->manageRows();
        orders->showModal(this);
        // acceptances moved the stock
        reopenKeepingRow(stockGrid, m_ctx.dm->stock);
    });
}

// The issue rows belong to the production orders; reservations and launches there move the
// stock shown here.
void StockWindow::openIssues()
{
    guard([this] {
        // If the issue rows cannot be opened, the stock stays as it is. Otherwise it is reread
        // once open returns, keeping the selected row.
        if (!m_ctx.registry.open(QString::fromLatin1(openers::IssueRows), this, QVariant()))
            return;
        reopenKeepingRow(stockGrid, m_ctx.dm->stock);
    });
}

void StockWindow::openMovements()
{
    guard([this] {
        const Dataset &stock = m_ctx.dm->stock;
        // movementsWindow is null until it is wired from outside. With it null, or with no stock
        // row, nothing is shown.
        if (stock.isEmpty() || !movementsWindow)
            return;
        // The place is given as the row's warehouse key (id_stock) and item key (id_ii).
        movementsWindow->showPlace(this, stock.asKey(QStringLiteral("id_stock")), stock.asKey(QStringLiteral("id_ii")));
    });
}

// --- ReceiptOrderEditor ---------------------------------------------------------------------------------------

ReceiptOrderEditor::ReceiptOrderEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "stk_stocks.stock_in", QStringLiteral("Ведение приходных ордеров (39)"),
               QStringLiteral("Приходный ордер"), parent)
{
    setObjectName(QStringLiteral("Form39"));
    setModes(ModeAdd, ModeChange);
    numberBox = new QLineEdit(this);
    // The number is the order's id, so it is only shown. loadFields fills it, clearFields empties
    // it, and addColumns never writes it.
    numberBox->setEnabled(false);
    dateEdit = new DateEdit(this);
    documentBox = new QLineEdit(this);
    // The validator accepts 0 to 30 digits, empty included. addColumns turns an empty entry into
    // "0".
    documentBox->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,30}")), documentBox));
    contractorBox = new TableLookup(ctx.dm, QStringLiteral("cmn_contractor.jur_person"), this, QStringLiteral("s_full_caption"));
    // Only departments of type 2 are offered. This matches the dep_type=2 filter of the order
    // list, so orders saved here appear in that list.
    warehouseBox = new TableLookup(ctx.dm, QStringLiteral("cmn_department.department"), this, QStringLiteral("s_caption"),
                                   QStringLiteral("type = 2"));
    addFieldRow(QStringLiteral("Номер:"), numberBox);
    addFieldRow(QStringLiteral("Дата:"), dateEdit);
    addFieldRow(QStringLiteral("Сопроводит. док-т:"), documentBox);
    addFieldRow(QStringLiteral("Контрагент:"), contractorBox);
    addFieldRow(QStringLiteral("Склад:"), warehouseBox);
    finishSetup();
}

bool ReceiptOrderEditor::complete() const
{
    // Only the contractor and the warehouse are required. The date and the accompanying document
    // may stay at whatever they hold.
    return !contractorBox->keyValue().isNull() && !warehouseBox->keyValue().isNull();
}

void ReceiptOrderEditor::clearFields()
{
    // In both clearFields and loadFields the lookups open their tables first and are only then
    // given a key.
    contractorBox->openTable();
    warehouseBox->openTable();
    numberBox->clear();
    documentBox->clear();
    dateEdit->setDate(QDate::currentDate());
    contractorBox->setKeyValue(QVariant());
    warehouseBox->setKeyValue(QVariant());
}

void ReceiptOrderEditor::loadFields(const Dataset &row)
{
    contractorBox->openTable();
    warehouseBox->openTable();
    numberBox->setText(row.asString(QStringLiteral("id")));
    documentBox->setText(row.asString(QStringLiteral("id_accomp_doc")).trimmed());
    dateEdit->setDate(row.value(QStringLiteral("date_in")).toDate());
    contractorBox->setKeyValue(row.value(QStringLiteral("id_jur_pers")));
    warehouseBox->setKeyValue(row.value(QStringLiteral("id_department")));
}

void ReceiptOrderEditor::addColumns(sql::Statement &st) const
{
    // This repeats complete's check, so a statement is never built with a null contractor or
    // warehouse key.
    if (contractorBox->keyValue().isNull() || warehouseBox->keyValue().isNull())
        throw UserError(QStringLiteral("Все поля должны быть заполнены!"));
    const QString doc = documentBox->text().trimmed();
    // For example, a document box holding "  " is trimmed to empty and written as "0"; "00123" is
    // written as it stands.
    st.date("date_in", dateEdit->date())
        .text("id_accomp_doc", doc.isEmpty() ? QStringLiteral("0") : doc)
        .key("id_jur_pers", contractorBox->keyId())
        .key("id_department", warehouseBox->keyId());
}

// An order whose lines are in stock stays at its warehouse: their stock would stay behind.
void ReceiptOrderEditor::write()
{
    // Only when changing an order. The stored warehouse is read with a row lock on the same order
    // row that stockmoves::acceptLine locks for share before claiming a line. For example, stored
    // warehouse 5, box 7 and two accepted lines give a UserError; with no accepted lines the
    // change goes through.
    if (!adding()) {
        QSqlQuery order = dm().select(sql::Sql("select id_department from stk_stocks.stock_in where id=") << sql::key(rowId())
                                      << " for update");
        // No row means the order was deleted since it was listed, so the write is refused as a
        // conflict.
        if (!order.next())
            throw ConflictError(QStringLiteral("Ордер удалил другой пользователь."));
        if (values::keyOf(order.value(0)) != warehouseBox->keyId()
            && dm().scalar(sql::Sql("select count(*) from stk_stocks.spec_in where accept and id_stock_in=")
                           << sql::key(rowId())).toInt() > 0)
            throw UserError(QStringLiteral("В ордере есть принятые строки: их остатки уже на складе ордера, "
                                           "поэтому склад изменить нельзя."));
    }
    EditForm::write();
}

// --- ReceiptOrdersWindow ---------------------------------------------------------------------------------------

ReceiptOrdersWindow::ReceiptOrdersWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, ctx.dm->stock_in, QStringLiteral("Приходные ордера (37)"),
               {{QStringLiteral("date_in"), QStringLiteral("Дата"), 90, Qt::AlignCenter},
                {QStringLiteral("id"), QStringLiteral("№ ордера"), 80, Qt::AlignRight | Qt::AlignVCenter},
                {QStringLiteral("id_accomp_doc"), QStringLiteral("№ сопр. док-та"), 110},
                {QStringLiteral("jp_caption"), QStringLiteral("Контрагент"), 260},
                {QStringLiteral("dep_caption"), QStringLiteral("Склад"), 170},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form37"));
    // the list's own condition, whoever opens it: purchase warehouses only
    m_ds.setFilter(QStringLiteral("dep_type=2"));
    m_ds.setFiltered(true);
    setSearchField(QString());
    setEditor(orderEditor = new ReceiptOrderEditor(ctx, this));
    // The row colour is computed per painted row. The row is pink when its cnt_accept value is
    // above zero, and otherwise gets an invalid QColor.
    listGrid->gridModel()->rowBackground = [this](int row) {
        return m_ds.value(row, m_ds.fieldIndex(QStringLiteral("cnt_accept"))).toLongLong() > 0 ? DataGrid::pink() : QColor();
    };
    // Title clicks run sortByTitle inside guard. Titles of fields it does not know leave the sort
    // unchanged.
    connect(listGrid, &DataGrid::titleClicked, this, [this](const QString &f) { guard([&] { sortByTitle(f); }); });
    // The cell button and openRow both lead to openLines.
    on(listGrid, &DataGrid::cellButtonClicked, [this] { openLines(); });
    finishSetup();
}

void ReceiptOrdersWindow::openRow() { openLines(); }

void ReceiptOrdersWindow::openLines()
{
    guard([this] {
        // linesWindow is null until it is wired from outside. With it null, or with no order,
        // nothing opens.
        if (m_ds.isEmpty() || !linesWindow)
            return;
        // showOrder must come first: the lines window closes its lines dataset in done, and
        // showOrder loads the header and reopens the lines for this order.
        linesWindow->showOrder(m_ds);
        linesWindow->showModal(this);
    });
}

void ReceiptOrdersWindow::sortByTitle(const QString &field)
{
    // The direction toggles on whether any DESC is in the current sort, not per column. For
    // example, after openReceipts ("date_in DESC") a click on "id" gives "id ASC", and a second
    // click gives "id DESC". The "date_in" case adds id ASC as a tiebreak, and the text columns
    // add date_in DESC.
    const bool desc = m_ds.sort().contains(QLatin1String("DESC"));
    if (field == QLatin1String("date_in"))
        m_ds.setSort(desc ? QStringLiteral("date_in, id ASC") : QStringLiteral("date_in DESC, id ASC"));
    else if (field == QLatin1String("id"))
        m_ds.setSort(desc ? QStringLiteral("id ASC") : QStringLiteral("id DESC"));
    else if (field == QLatin1String("id_accomp_doc"))
        m_ds.setSort(desc ? QStringLiteral("id_accomp_doc  ASC, date_in DESC") : QStringLiteral("id_accomp_doc, date_in DESC"));
    else if (field == QLatin1String("jp_caption"))
        m_ds.setSort(desc ? QStringLiteral("jp_caption ASC, date_in DESC") : QStringLiteral("jp_caption, date_in DESC"));
    else if (field == QLatin1String("dep_caption"))
        m_ds.setSort(desc ? QStringLiteral("dep_caption ASC, date_in DESC") : QStringLiteral("dep_caption, date_in DESC"));
}

void ReceiptOrdersWindow::deleteRow()
{
    guard([this] {
        // The accepted-lines check runs here so the user is told before being asked to confirm.
        // stockmoves::deleteOrder checks again under its row lock, because a line may be accepted
        // in between.
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        if (stockmoves::hasAcceptedLines(dm(), id)) {
            shell().error(this, QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
            return;
        }
        // The id is taken before the question, so the delete acts on the order that was current
        // when the user chose it. deleteOrder also returns the order's taken purchase lines from
        // state 2 to state 1.
        deleteCurrent(QStringLiteral("Удалить ордер (будут удалены все строки спецификации)?"),
                      [&] { stockmoves::deleteOrder(dm(), id); });
    });
}

// --- ReceiptLinesWindow ---------------------------------------------------------------------------------------

ReceiptLinesWindow::ReceiptLinesWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form38"));
    setWindowTitle(QStringLiteral("Ведение спецификаций (38)"));
    // :id_stock_in is set by showOrder. summa is price times quantity, plus shows 'ok' or 'no'
    // from accept, and row_version carries the row's PostgreSQL xmin as text.
    spec_in = new Dataset(ctx.dm, QStringLiteral("spec_in"),
                          QStringLiteral("select ii.marka, si.*, (si.price*si.cnt_gds) as summa, m.s_identification as "
                                         "msm_caption, case when si.accept then 'ok' else 'no' end as plus, "
                                         "si.xmin::text row_version from "
                                         "stk_stocks.spec_in si, cmn_inventory_items.inventory_items ii, cmn_msm.msm m "
                                         "where si.id_gds = ii.id and si.id_msm = m.id and si.id_stock_in = :id_stock_in "
                                         "order by ii.marka"),
                          this);
    linesGrid = new DataGrid(this);
    linesGrid->setDataset(spec_in);
    linesGrid->setColumns({{QStringLiteral("marka"), QStringLiteral("ТМЦ"), 280},
                           {QStringLiteral("cnt_gds"), QStringLiteral("Кол-во"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("msm_caption"), QStringLiteral("Ед. изм."), 70, Qt::AlignCenter},
                           {QStringLiteral("price"), QStringLiteral("Цена"), 90, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("summa"), QStringLiteral("Сумма"), 100, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("plus"), QString(), 40, Qt::AlignCenter}});
    // A line is pink when values::keyOf of its accept value gives 0.
    linesGrid->gridModel()->rowBackground = [this](int row) {
        return values::keyOf(spec_in->value(row, spec_in->fieldIndex(QStringLiteral("accept")))) == 0 ? DataGrid::pink()
                                                                                                       : QColor();
    };
    requestsButton = new QPushButton(QStringLiteral("Заявка"), this);
    addButton = new QPushButton(QStringLiteral("Добавить"), this);
    deleteButton = new QPushButton(QStringLiteral("Удалить"), this);
    movementsButton = new QPushButton(QStringLiteral("Движение"), this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {requestsButton, addButton, deleteButton, movementsButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    // The returned label is the header that showOrder fills for each order.
    headerLabel = layDocumentLines(this, QStringLiteral("Приходный ордер"), linesGrid, buttons);
    // The editor gets this window so that save can read cur_stock_in and reread spec_in.
    lineEditor = new ReceiptLineEditor(ctx, this, this);
    on(requestsButton, &QPushButton::clicked, [this] { takeFromRequests(); });
    on(addButton, &QPushButton::clicked, [this] { addLine(); });
    on(deleteButton, &QPushButton::clicked, [this] { deleteLine(); });
    onRow(movementsButton, linesGrid, [this] { openMovements(); });
    // A double-click accepts the line. Editing is reached only through changeCurrentRow.
    on(linesGrid, &DataGrid::rowDoubleClicked, [this] { acceptLine(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 500);
    finishSetup();
}

void ReceiptLinesWindow::showOrder(const Dataset &order)
{
    // cur_stock_in stays in force until the next showOrder. The line editor and the purchase-line
    // picker both read it.
    cur_stock_in = order.asKey(QStringLiteral("id"));
    // The first arg fills %1 with the order id. The multi-argument arg then fills %2 to %5 in
    // order: date, document, contractor and warehouse.
    headerLabel->setText(QStringLiteral("Номер: %1    Дата: %2    Сопроводит. док-т: %3    Контрагент: %4\nСклад: %5")
                             .arg(cur_stock_in)
                             .arg(displayText(order.value(QStringLiteral("date_in")), Dataset::Kind::Date),
                                  order.asString(QStringLiteral("id_accomp_doc")).trimmed(),
                                  order.asString(QStringLiteral("jp_caption")).trimmed(),
                                  order.asString(QStringLiteral("dep_caption")).trimmed()));
    // The parameter is set while the dataset is closed, so the reopen reads only this order's
    // lines.
    spec_in->close();
    spec_in->setParam(QStringLiteral("id_stock_in"), cur_stock_in);
    spec_in->open();
}

// Acceptance is claimed, averaged and written in one action; a line another workstation
// accepted first is not accepted again.
void ReceiptLinesWindow::acceptLine()
{
    guard([this] {
        // A line shown as accepted, or an empty list, does nothing. A line that only looks
        // unaccepted is caught by acceptLine, whose update requires accept=false.
        if (spec_in->isEmpty() || spec_in->asInt(QStringLiteral("accept")) == 1)
            return;
        const qint64 line = spec_in->asKey(QStringLiteral("id"));
        try {
            // acceptLine averages the cost under a lock on the item. For example, stock price 10
            // and count 100, with a line of 50 at 16, give (1000 + 800) / 150 = 12.
            stockmoves::acceptLine(*m_ctx.dm, line);
        } catch (const ConflictError &) {
            // On a conflict the lines are reread so the line shows its current state, and the
            // error is then rethrown. Other errors propagate without a reread.
            reopenKeepingRow(linesGrid, *spec_in);
            throw;
        }
        reopenKeepingRow(linesGrid, *spec_in);
        // The stock dataset is reread only if it is open, for instance under StockWindow.
        if (m_ctx.dm->stock.isOpen())
            m_ctx.dm->stock.reopen();
    });
}

void ReceiptLinesWindow::addLine()
{
    guard([this] {
        // Mode 1 is adding. The ids are zeroed so an item from an earlier edit is not saved again;
        // chooseItem sets them.
        lineEditor->mode = 1;
        lineEditor->line_id = 0;
        lineEditor->item_id = 0;
        lineEditor->msm_id = 0;
        lineEditor->itemBox->clear();
        lineEditor->quantityBox->clear();
        lineEditor->priceBox->clear();
        lineEditor->unitLabel->clear();
        lineEditor->setWindowTitle(QStringLiteral("Ведение спецификации (40)"));
        // The editor's constructor creates one group box. Its title is set here to show the order
        // number.
        lineEditor->findChild<QGroupBox *>()->setTitle(QStringLiteral("Приходный ордер № %1").arg(cur_stock_in));
        lineEditor->showModal(this);
    });
}

void ReceiptLinesWindow::changeLine()
{
    guard([this] {
        if (spec_in->isEmpty())
            return;
        if (spec_in->asInt(QStringLiteral("accept")) == 1) {
            shell().error(this, QStringLiteral("Невозможно изменить принятую строку спецификации!"));
            return;
        }
        linesGrid->rememberRow();
        lineEditor->mode = 0;
        lineEditor->line_id = spec_in->asKey(QStringLiteral("id"));
        // The version read with the line lets the update detect a change made by someone else
        // since.
        lineEditor->line_version = spec_in->rowVersion();
        lineEditor->item_id = spec_in->asKey(QStringLiteral("id_gds"));
        lineEditor->msm_id = spec_in->asKey(QStringLiteral("id_msm"));
        lineEditor->itemBox->setText(spec_in->asString(QStringLiteral("marka")).trimmed());
        lineEditor->unitLabel->setText(spec_in->asString(QStringLiteral("msm_caption")).trimmed());
        lineEditor->quantityBox->setNumber(spec_in->value(QStringLiteral("cnt_gds")));
        lineEditor->priceBox->setNumber(spec_in->value(QStringLiteral("price")));
        // Cancel and a save conflict both end with a rejected result, so the lines are reread only
        // then. A successful save has already reread them.
        if (lineEditor->showModal(this) != QDialog::Accepted)
            spec_in->reopen();  // a line changed or accepted meanwhile shows as it is now
        linesGrid->restoreRow();
    });
}

void ReceiptLinesWindow::deleteLine()
{
    guard([this] {
        if (spec_in->isEmpty())
            return;
        if (spec_in->asInt(QStringLiteral("accept")) == 1) {
            shell().error(this, QStringLiteral("Невозможно удалить принятую строку спецификации!"));
            return;
        }
        const qint64 line = spec_in->asKey(QStringLiteral("id"));
        linesGrid->rememberRow();
        // Declining returns without a reread; the row remembered above is simply left unused.
        if (!shell().question(this, QStringLiteral("Удаление"), QStringLiteral("Удалить строку?")))
            return;
        try {
            // stockmoves::deleteLine deletes only an unaccepted line and returns its linked
            // purchase line from state 2 to 1. It throws UserError if the line was accepted
            // meanwhile and ConflictError if it is gone.
            stockmoves::deleteLine(*m_ctx.dm, line);
        } catch (const UserError &) {
            // Only the accepted-meanwhile case rereads the lines before rethrowing.
            reopenKeepingRow(linesGrid, *spec_in);
            throw;
        }
        reopenKeepingRow(linesGrid, *spec_in);
    });
}

void ReceiptLinesWindow::takeFromRequests()
{
    guard([this] {
        if (!purchaseLinePicker)
            return;
        // The picker must know the order before it is shown. Afterwards the lines are reread, so
        // lines taken into the order appear.
        purchaseLinePicker->cur_stock_in = cur_stock_in;
        purchaseLinePicker->showModal(this);
        reopenKeepingRow(linesGrid, *spec_in);
    });
}

void ReceiptLinesWindow::openMovements()
{
    guard([this] {
        if (spec_in->isEmpty() || !movementsWindow)
            return;
        movementsWindow->showReceiptLine(this, spec_in->asKey(QStringLiteral("id")));
    });
}

// Leaving: the order list reads its unaccepted counts afresh, keeping its place.
void ReceiptLinesWindow::done(int r)
{
    // Closing spec_in here is why every new showing must go through showOrder. The order list, if
    // open, is then reread in place.
    spec_in->close();
    guard([this] {
        if (auto *orders = m_ctx.registry.window<ReceiptOrdersWindow>())
            if (orders->dataset().isOpen())
                reopenKeepingRow(orders->listGrid, orders->dataset());
    });
    Form::done(r);
}

// --- ReceiptLineEditor ---------------------------------------------------------------------------------------

ReceiptLineEditor::ReceiptLineEditor(AppContext &ctx, ReceiptLinesWindow *lines, QWidget *parent) : Form(parent), m_ctx(ctx), m_lines(lines)
{
    setObjectName(QStringLiteral("Form40"));
    setWindowTitle(QStringLiteral("Ведение спецификации (40)"));
    // The title text is only a prefix until addLine sets it with the order number.
    auto *group = new QGroupBox(QStringLiteral("Приходный ордер № "), this);
    auto *form = new QFormLayout(group);
    itemBox = new QLineEdit(this);
    itemButton = new QPushButton(QStringLiteral("..."), this);
    unitLabel = new QLabel(this);
    auto *item = pickerRow(itemBox, itemButton, unitLabel);
    form->addRow(QStringLiteral("ТМЦ:"), item);
    quantityBox = new NumEdit(this);
    quantityBox->setField(QStringLiteral("Количество"), sql::tFloat);
    priceBox = new NumEdit(this);
    priceBox->setField(QStringLiteral("Цена"), sql::tMoney);
    form->addRow(QStringLiteral("Количество:"), quantityBox);
    form->addRow(QStringLiteral("Цена:"), priceBox);
    laySaveCancel(this, group, &saveButton, &cancelButton);
    itemBox->setMinimumWidth(300);
    on(itemButton, &QPushButton::clicked, [this] { chooseItem(); });
    connect(saveButton, &QPushButton::clicked, this, &ReceiptLineEditor::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void ReceiptLineEditor::chooseItem()
{
    guard([this] {
        RowPicker *items = m_ctx.registry.picker(QString::fromLatin1(pickers::Item));
        // Without a registered item picker the result stays default, so the early return below is
        // taken.
        const PickResult r = items ? items->pick(this, 4) : PickResult();
        if (!r.done)
            return;
        item_id = r.id;
        // The unit id and its caption come from the picked row, so the unit always follows the
        // item.
        msm_id = values::keyOf(r.row.value(QStringLiteral("id_msm")));
        itemBox->setText(r.caption);
        unitLabel->setText(r.row.value(QStringLiteral("s_identification")).toString().trimmed());
    });
}

void ReceiptLineEditor::save()
{
    guard([this] {
        // The item is checked only by its text. item_id is set only through chooseItem or
        // changeLine.
        if (itemBox->text().trimmed().isEmpty() || quantityBox->text().trimmed().isEmpty() || priceBox->text().trimmed().isEmpty()) {
            shell().error(this, QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        // a quantity of nothing would divide the average cost by zero; a free delivery is fine
        const QString cnt = quantityBox->positiveNumber();
        const QString price = priceBox->number();
        DataModule &dm = *m_ctx.dm;
        try {
            dm.transaction([&] {
                // Adding inserts a line for the lines window's current order, with the item's
                // unit.
                if (mode == 1) {
                    dm.execute(sql::Statement::insert("stk_stocks.spec_in")
                                   .key("id_gds", item_id)
                                   .key("id_stock_in", m_lines->cur_stock_in)
                                   .key("id_msm", msm_id)
                                   .decimal("cnt_gds", cnt)
                                   .decimal("price", price)
                                   .sql());
                } else {
                    // an accepted line is in stock: it is not changed any more
                    dm.updateRow(sql::Statement::update("stk_stocks.spec_in", line_id, line_version)
                                     .key("id_gds", item_id)
                                     .key("id_stock_in", m_lines->cur_stock_in)
                                     .decimal("cnt_gds", cnt)
                                     .decimal("price", price)
                                     .where("accept", sql::flag(false)));
                }
            });
        } catch (const ConflictError &e) {
            // The message is shown and the editor closes rejected, which makes changeLine reread
            // the lines.
            shell().error(this, e.text());
            done(QDialog::Rejected);
            return;
        }
        // The lines are reread before accepting, so the window shows the saved row at once.
        m_lines->spec_in->reopen();
        accept();
    });
}
