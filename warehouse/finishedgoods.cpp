/*
 * Windows for the finished-goods stock and its receipts, chained by modal shows. The stock list
 * opens the receipt-order list, which it takes from the context registry; an order in that list
 * opens the lines window, and new orders come from the order editor. The lines window either shows
 * an order's received lines or, for an order with none, lets the user choose finished order lines
 * through goodsreceipt and receive them one by one. Each window opens, closes or rereads its
 * datasets around its modal show. A receipt rereads the registry's stock and order lists so they
 * show the new counts and costs.
 */
#include "warehouse/finishedgoods.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "ui/context.h"
#include "ui/display.h"
#include "ui/lookups.h"
#include "ui/shell.h"
#include "ui/widgets.h"
#include "warehouse/goodsreceipt.h"
#include "warehouse/movements.h"
#include "warehouse/stockmoves.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Alignment for the numeric columns of both grids in this file.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

// --- FinishedGoodsWindow ---------------------------------------------------------------------------------------

FinishedGoodsWindow::FinishedGoodsWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form50"));
    setWindowTitle(QStringLiteral("Склад ГП (50)"));
    // Only rows with a positive count in departments of type 0 or 1 are listed. Balance is count
    // minus reserve, so a row with count 10 and reserve 4 shows 6. Rows are sorted by item, then
    // by warehouse.
    stock = new Dataset(ctx.dm, QStringLiteral("stock50"),
                        QStringLiteral("select s.*, (s.count-s.reserve) as balance, ii.marka as ii_caption, d.s_caption "
                                       "d_caption from stk_stocks.stock s, cmn_inventory_items.inventory_items ii, "
                                       "cmn_department.department d where s.id_ii = ii.id and s.id_stock =d.id and "
                                       "s.count>0 and (d.\"type\" =0 or d.\"type\" =1) order by ii.marka, d.s_caption"),
                        this);
    stockGrid = new DataGrid(this);
    stockGrid->setDataset(stock);
    // Each column names a field of the query above. Balance and the three prices are the computed
    // or stored cost columns that receipts rewrite.
    stockGrid->setColumns({{QStringLiteral("ii_caption"), QStringLiteral("Продукция"), 240},
                           {QStringLiteral("d_caption"), QStringLiteral("Склад"), 200},
                           {QStringLiteral("count"), QStringLiteral("Кол-во"), 80, kRight},
                           {QStringLiteral("reserve"), QStringLiteral("Резерв"), 80, kRight},
                           {QStringLiteral("balance"), QStringLiteral("Остаток"), 80, kRight},
                           {QStringLiteral("price"), QStringLiteral("Себестоимость"), 105, kRight},
                           {QStringLiteral("gds_price"), QStringLiteral("МТР"), 80, kRight},
                           {QStringLiteral("job_price"), QStringLiteral("Работа"), 80, kRight}});
    receiptsButton = new QPushButton(QStringLiteral("Приход"), this);
    movementsButton = new QPushButton(QStringLiteral("Движение"), this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(stockGrid, 1);
    v->addLayout(buttonBar({receiptsButton, movementsButton}, {exitButton}));
    on(receiptsButton, &QPushButton::clicked, [this] { openReceipts(); });
    onRow(movementsButton, stockGrid, [this] { openMovements(); });
    // Exit only rejects the dialog; it writes nothing.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(1010, 480);
    finishSetup();
}

void FinishedGoodsWindow::openReceipts()
{
    // The orders window comes from the registry rather than being owned here. Its dataset is
    // reopened before each show, so the list is current, and the closer is set up first so that it
    // covers the reopen and the modal show.
    guard([this] {
        auto *orders = m_ctx.registry.window<GoodsReceiptOrdersWindow>();
        const DatasetCloser close(*orders->stock_in);
        orders->stock_in->reopen();
        orders->manageRows();
        orders->showModal(this);
        // A receipt made in the nested windows changes counts and prices, so the stock list is
        // reread once the modal show returns, staying on the same row.
        reopenKeepingRow(stockGrid, *stock);
    });
}

void FinishedGoodsWindow::openMovements()
{
    guard([this] {
        // movementsWindow starts null and is assigned from outside; until then, or on an empty
        // list, the button does nothing.
        if (stock->isEmpty() || !movementsWindow)
            return;
        // The current row's warehouse (id_stock) and item (id_ii) choose the movements to show.
        movementsWindow->showPlace(this, stock->asKey(QStringLiteral("id_stock")), stock->asKey(QStringLiteral("id_ii")));
    });
}

// --- GoodsReceiptOrderEditor ---------------------------------------------------------------------------------------

GoodsReceiptOrderEditor::GoodsReceiptOrderEditor(AppContext &ctx, QWidget *parent)
    : EditForm(ctx, "stk_stocks.stock_in", QStringLiteral("Приход (54)"), QStringLiteral("Приходный ордер"), parent)
{
    setObjectName(QStringLiteral("Form54"));
    setAddsOnly();  // an order is received into, never changed
    dateEdit = new DateEdit(this);
    // The department lookup offers only departments of type -1. The warehouse lookup offers types
    // 0 and 1, the same filter as the stock and order lists, so a new order always appears in the
    // order list.
    departmentBox = new TableLookup(ctx.dm, QStringLiteral("cmn_department.department"), this, QStringLiteral("s_caption"),
                                    QStringLiteral("type = -1"));
    warehouseBox = new TableLookup(ctx.dm, QStringLiteral("cmn_department.department"), this, QStringLiteral("s_caption"),
                                   QStringLiteral("type = 0 or type = 1"));
    addFieldRow(QStringLiteral("Дата:"), dateEdit);
    addFieldRow(QStringLiteral("Подразделение:"), departmentBox);
    addFieldRow(QStringLiteral("Склад отгрузки:"), warehouseBox);
    departmentBox->setMinimumWidth(260);
    finishSetup();
}

// The date editor always holds a date, so only the two lookups can leave the order incomplete.
bool GoodsReceiptOrderEditor::complete() const { return !departmentBox->keyValue().isNull() && !warehouseBox->keyValue().isNull(); }

void GoodsReceiptOrderEditor::clearFields()
{
    // The lookup tables are opened before their keys are cleared, so a blank form starts with
    // current choices, today's date and no department or warehouse.
    departmentBox->openTable();
    warehouseBox->openTable();
    dateEdit->setDate(QDate::currentDate());
    departmentBox->setKeyValue(QVariant());
    warehouseBox->setKeyValue(QVariant());
}

void GoodsReceiptOrderEditor::addColumns(sql::Statement &st) const
{
    // The department goes into id_jur_pers and the warehouse into id_department. The order list
    // reads them back as jp_caption and dep_caption, and it filters on the id_department side.
    st.date("date_in", dateEdit->date())
        .text("id_accomp_doc", QStringLiteral("0"))
        .key("id_jur_pers", departmentBox->keyId())
        .key("id_department", warehouseBox->keyId());
}

// --- GoodsReceiptOrdersWindow ---------------------------------------------------------------------------------------

namespace {

// The dataset is built without an owner, because the list constructor needs it before its own
// object exists; that constructor gives it a parent.
Dataset *ordersDataset(AppContext &ctx, QObject *owner)
{
    return new Dataset(ctx.dm, QStringLiteral("stock_in51"),
                       QStringLiteral("select si.*, d.s_caption as dep_caption, d1.s_caption as jp_caption from "
                                      "stk_stocks.stock_in si join cmn_department.department d on d.id = si.id_department "
                                      "join cmn_department.department d1 on d1.id = si.id_jur_pers where d.\"type\" = 0 "
                                      "or d.\"type\" = 1 order by si.id desc"),
                       owner);
}

}  // namespace

// The final column repeats id with an empty title, a width of 32 and an extra true flag. Its
// cellButtonClicked signal, connected below, opens the order.
GoodsReceiptOrdersWindow::GoodsReceiptOrdersWindow(AppContext &ctx, QWidget *parent)
    : ListForm(ctx, *ordersDataset(ctx, nullptr), QStringLiteral("Приход ГП (51)"),
               {{QStringLiteral("date_in"), QStringLiteral("Дата"), 90, Qt::AlignCenter},
                {QStringLiteral("id"), QStringLiteral("№ ордера"), 80, kRight},
                {QStringLiteral("jp_caption"), QStringLiteral("Подразделение"), 220},
                {QStringLiteral("dep_caption"), QStringLiteral("Склад"), 200},
                {QStringLiteral("id"), QString(), 32, Qt::AlignCenter, true}},
               parent)
{
    setObjectName(QStringLiteral("Form51"));
    stock_in = &m_ds;
    // Reparenting ties the dataset's lifetime to this window.
    m_ds.setParent(this);
    setSearchField(QString());
    setEditor(orderEditor = new GoodsReceiptOrderEditor(ctx, this));
    linesWindow = new GoodsReceiptLinesWindow(ctx, this);
    changeButton->setVisible(false);  // an order is never changed, only opened
    on(listGrid, &DataGrid::cellButtonClicked, [this] { openRow(); });
    finishSetup();
}

void GoodsReceiptOrdersWindow::windowShown()
{
    ListForm::windowShown();
    // The change button is hidden again after the base handling, so every showing ends with it
    // hidden.
    changeButton->setVisible(false);
}

void GoodsReceiptOrdersWindow::openRow()
{
    guard([this] {
        // On an empty list there is no order to open.
        if (m_ds.isEmpty())
            return;
        // The lines window loads the current order first, which picks view or receipt mode, and
        // only then is shown.
        linesWindow->showOrder(m_ds);
        linesWindow->showModal(this);
    });
}

void GoodsReceiptOrdersWindow::deleteRow()
{
    guard([this] {
        if (m_ds.isEmpty())
            return;
        const qint64 id = m_ds.asKey(QStringLiteral("id"));
        // An order that already has accepted lines is refused before any confirmation is asked.
        if (stockmoves::hasAcceptedLines(dm(), id)) {
            shell().error(this, QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
            return;
        }
        // The reference capture of id is used only while deleteCurrent runs. The order is deleted
        // through stockmoves only after the user confirms.
        deleteCurrent(QStringLiteral("Удалить заявку?"), [&] { stockmoves::deleteOrder(dm(), id); });
    });
}

// --- GoodsReceiptLinesWindow ---------------------------------------------------------------------------------------

GoodsReceiptLinesWindow::GoodsReceiptLinesWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form53"));
    setWindowTitle(QStringLiteral("Приход готовой продукци (53)"));
    // one_price divides the line total by its count; nullif turns a zero count into a null price
    // instead of a division error. The plus column shows 'ok' or 'no' from accept. :id_stock_in is
    // bound in showOrder.
    spec_in = new Dataset(ctx.dm, QStringLiteral("spec_in53"),
                          QStringLiteral("select ii.marka, si.*, (si.price/nullif(si.cnt_gds, 0))::t_money as one_price, "
                                         "m.s_identification as msm_caption, as2.id_app_doc, case when si.accept then 'ok' "
                                         "else 'no' end as plus from stk_stocks.spec_in si join "
                                         "cmn_inventory_items.inventory_items ii on si.id_gds = ii.id left join cmn_msm.msm m "
                                         "on si.id_msm = m.id left join mnf_app.app_spec as2 on as2.id = si.id_app_spec "
                                         "where si.id_stock_in = :id_stock_in order by ii.marka, si.id"),
                          this);
    // unpainted lines are offered too; the labour is what the workers are paid for the line
    app_spec_in = new Dataset(ctx.dm, QStringLiteral("app_spec_in"),
                              QStringLiteral("select as2.id, as2.id_ii, as2.id_app_doc, as2.done, as2.accept_stock, "
                                             "as2.job_price, as2.gds_price, ii.marka, ii2.marka as ral_s_caption, %1 as "
                                             "job_price_s, (as2.job_price + as2.gds_price)::t_money as one_price, case when "
                                             "as2.accept_stock=1 then '+' else '-' end as plus from mnf_app.app_spec as2 "
                                             "join cmn_inventory_items.inventory_items ii on ii.id = as2.id_ii left join "
                                             "cmn_inventory_items.inventory_items ii2 on as2.id_ral <> 0 and ii2.id = "
                                             "as2.id_ral where as2.state = 3 and as2.accept_stock <> 2 order by ii.marka, "
                                             "as2.id_app_doc, as2.id")
                                  .arg(QString::fromUtf8(goodsreceipt::kLabourOfLine)),
                              this);
    // Header labels show the order's department, warehouse and date; showOrder fills them.
    auto *group = new QGroupBox(QStringLiteral("Приходный ордер"), this);
    auto *form = new QFormLayout(group);
    departmentLabel = new QLabel(this);
    warehouseLabel = new QLabel(this);
    dateLabel = new QLabel(this);
    form->addRow(QStringLiteral("Подразделение:"), departmentLabel);
    form->addRow(QStringLiteral("Склад отгрузки:"), warehouseLabel);
    form->addRow(QStringLiteral("Дата:"), dateLabel);
    receivedGrid = new DataGrid(this);
    receivedGrid->setDataset(spec_in);
    receivedGrid->setColumns({{QStringLiteral("marka"), QStringLiteral("Продукция"), 260},
                              {QStringLiteral("cnt_gds"), QStringLiteral("Кол-во"), 80, kRight},
                              {QStringLiteral("msm_caption"), QStringLiteral("Ед. изм."), 70, Qt::AlignCenter},
                              {QStringLiteral("one_price"), QStringLiteral("Цена"), 90, kRight},
                              {QStringLiteral("price"), QStringLiteral("Сумма"), 100, kRight},
                              {QStringLiteral("id_app_doc"), QStringLiteral("Заявка"), 70, kRight}});
    candidatesGrid = new DataGrid(this);
    candidatesGrid->setDataset(app_spec_in);
    candidatesGrid->setColumns({{QStringLiteral("marka"), QStringLiteral("Продукция"), 240},
                                {QStringLiteral("done"), QStringLiteral("Кол-во"), 70, kRight},
                                {QStringLiteral("ral_s_caption"), QStringLiteral("Краска"), 200},
                                {QStringLiteral("job_price_s"), QStringLiteral("Работа (р.)"), 95, kRight},
                                {QStringLiteral("id_app_doc"), QStringLiteral("Заявка"), 65, kRight},
                                {QStringLiteral("plus"), QString(), 30, Qt::AlignCenter}});
    // A candidate row shows green when accept_stock is 1, so the user sees which lines are chosen.
    // The field index is looked up on every call.
    candidatesGrid->gridModel()->rowBackground = [this](int row) {
        return app_spec_in->value(row, app_spec_in->fieldIndex(QStringLiteral("accept_stock"))).toInt() == 1
            ? DataGrid::green()
            : QColor();
    };
    chooseButton = new QPushButton(QStringLiteral("Принять"), this);
    chooseAllButton = new QPushButton(QStringLiteral("Принять все"), this);
    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addWidget(receivedGrid, 1);
    v->addWidget(candidatesGrid, 1);
    v->addLayout(buttonBar({chooseButton, chooseAllButton}, {saveButton, cancelButton}));
    // The button and a double click on a candidate both flip the current line's choice.
    on(chooseButton, &QPushButton::clicked, [this] { toggleLine(); });
    on(candidatesGrid, &DataGrid::rowDoubleClicked, [this] { toggleLine(); });
    on(chooseAllButton, &QPushButton::clicked, [this] { chooseAll(); });
    on(saveButton, &QPushButton::clicked, [this] { receiveChosen(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 520);
    finishSetup();
}

void GoodsReceiptLinesWindow::showOrder(const Dataset &order)
{
    // order_id is kept for the receipt, and for relocating the order list afterwards.
    order_id = order.asKey(QStringLiteral("id"));
    departmentLabel->setText(order.asString(QStringLiteral("jp_caption")).trimmed());
    warehouseLabel->setText(order.asString(QStringLiteral("dep_caption")).trimmed());
    dateLabel->setText(displayText(order.value(QStringLiteral("date_in")), Dataset::Kind::Date));
    // Both datasets are closed first, so no rows from a previously shown order remain.
    app_spec_in->close();
    spec_in->close();
    spec_in->setParam(QStringLiteral("id_stock_in"), order_id);
    spec_in->open();
    // An order with any received line is only viewed. An empty one enters receipt mode, where the
    // candidates grid and the three action buttons are shown and the received grid is hidden.
    m_receipt = spec_in->isEmpty();
    receivedGrid->setVisible(!m_receipt);
    candidatesGrid->setVisible(m_receipt);
    for (QPushButton *b : {chooseButton, chooseAllButton, saveButton})
        b->setVisible(m_receipt);
    // Candidates are read only in receipt mode; in view mode app_spec_in stays closed, so every
    // action below checks m_receipt first.
    if (m_receipt)
        app_spec_in->open();
}

void GoodsReceiptLinesWindow::toggleLine()
{
    guard([this] {
        if (!m_receipt || app_spec_in->isEmpty())
            return;
        // The accept_stock value the user saw is passed, so the server changes the line only if
        // nobody changed it since.
        try {
            goodsreceipt::toggle(*m_ctx.dm, app_spec_in->asKey(QStringLiteral("id")),
                                 app_spec_in->asInt(QStringLiteral("accept_stock")));
        } catch (const ConflictError &) {
            // On a conflict the list is reread so the user sees the line's current state. The
            // error is then rethrown so that guard handles it.
            reopenKeepingRow(candidatesGrid, *app_spec_in);
            throw;
        }
        reopenKeepingRow(candidatesGrid, *app_spec_in);
    });
}

void GoodsReceiptLinesWindow::chooseAll()
{
    guard([this] {
        if (!m_receipt)
            return;
        // The count returned by chooseAll is not used here; rereading the list shows the result.
        goodsreceipt::chooseAll(*m_ctx.dm);
        reopenKeepingRow(candidatesGrid, *app_spec_in);
    });
}

// Each chosen line is its own action: a failure keeps what was received before it, and the
// lists are read again either way.
void GoodsReceiptLinesWindow::receiveChosen()
{
    guard([this] {
        if (!m_receipt)
            return;
        // The chosen lines are taken from the rows the user sees (accept_stock 1). Ids and names
        // are appended together, so index i in one list matches index i in the other.
        QList<qint64> chosen;
        QStringList names;
        const int idField = app_spec_in->fieldIndex(QStringLiteral("id"));
        const int stateField = app_spec_in->fieldIndex(QStringLiteral("accept_stock"));
        const int nameField = app_spec_in->fieldIndex(QStringLiteral("marka"));
        for (int r = 0; r < app_spec_in->recordCount(); ++r)
            if (app_spec_in->value(r, stateField).toInt() == 1) {
                chosen << values::keyOf(app_spec_in->value(r, idField));
                names << app_spec_in->value(r, nameField).toString().trimmed();
            }
        if (chosen.isEmpty()) {
            // Nothing is chosen, so nothing is written; the user is told to mark lines first.
            shell().warning(this, QStringLiteral("Не выбрано ни одной строки: отметьте строки кнопкой «Принять»."));
            return;
        }
        QStringList zero, elsewhere;
        int received = 0;
        // The destructor runs when the lambda is left, after accept() or when receiveLine throws.
        // Either way the stock window and the order list are reread if their datasets are open,
        // and the order list returns to this order. The work runs inside guard, so an error there
        // does not escape the destructor.
        struct Refresh {
            GoodsReceiptLinesWindow *w;
            ~Refresh()
            {
                w->guard([this] {
                    if (auto *stockWindow = w->m_ctx.registry.window<FinishedGoodsWindow>())
                        if (stockWindow->stock->isOpen())
                            reopenKeepingRow(stockWindow->stockGrid, *stockWindow->stock);
                    if (auto *orders = w->m_ctx.registry.window<GoodsReceiptOrdersWindow>())
                        if (orders->stock_in->isOpen()) {
                            orders->stock_in->reopen();
                            orders->stock_in->locate(QStringLiteral("id"), w->order_id);
                        }
                });
            }
        } refresh{this};
        // Each call is a separate transaction. A throw (a deleted order, a non-positive total)
        // ends the loop, but the lines received before it stay received.
        for (int i = 0; i < chosen.size(); ++i) {
            switch (goodsreceipt::receiveLine(*m_ctx.dm, order_id, chosen[i])) {
            case goodsreceipt::Outcome::Received: ++received; break;
            case goodsreceipt::Outcome::ZeroQuantity: zero << names[i]; break;
            case goodsreceipt::Outcome::TakenElsewhere: elsewhere << names[i]; break;
            }
        }
        // Example: three lines chosen, one with quantity 0, gives 'Принято строк: 2.' followed by
        // the zero line's name. Nothing is shown when every line was received.
        QStringList told;
        if (!zero.isEmpty())
            told << QStringLiteral("Не приняты строки с количеством 0: %1.").arg(zero.join(QStringLiteral(", ")));
        if (!elsewhere.isEmpty())
            told << QStringLiteral("Не приняты строки, которые уже принял или изменил другой пользователь: %1.")
                        .arg(elsewhere.join(QStringLiteral(", ")));
        if (!told.isEmpty()) {
            told.prepend(QStringLiteral("Принято строк: %1.").arg(received));
            shell().warning(this, told.join(QLatin1Char('\n')));
        }
        // With nothing received the order still has no lines, so the window stays in receipt mode
        // and only rereads the candidates.
        if (received == 0) {
            reopenKeepingRow(candidatesGrid, *app_spec_in);
            return;
        }
        // Once at least one line was received, the dialog closes; the order now has lines and will
        // reopen in view mode.
        accept();
    });
}

void GoodsReceiptLinesWindow::done(int r)
{
    // Both datasets are closed on every close, whether accept or reject, before the base class
    // finishes it.
    spec_in->close();
    app_spec_in->close();
    Form::done(r);
}
