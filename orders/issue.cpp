/*
 * Two dialogs over the issue rows of reserved lines. The list window reads the data module's
 * spec_out afresh each time it opens and closes it on exit. A double click or "Отгрузить" passes
 * the current row's id to orderflow::launch. The warehouse cell button opens the picker, which
 * reads the warehouses holding that row's item into its own dataset and preselects the first. It
 * then hands the chosen warehouse to orderflow::chooseWarehouse. Both paths end by rereading the
 * list while keeping the current row, so the grid shows what the database now holds.
 */
#include "orders/issue.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"
#include "orders/orderflow.h"
#include "ui/context.h"
#include "ui/grid.h"
#include "ui/shell.h"
#include "ui/widgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- IssueRowsWindow ---------------------------------------------------------------------------------------

IssueRowsWindow::IssueRowsWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form47"));
    setWindowTitle(QStringLiteral("Потребность ТМЦ (47)"));
    rowsGrid = new DataGrid(this);
    // The grid is bound to the data module's own spec_out, so the open, close and filter calls
    // below act on the dataset every other user of dm->spec_out sees.
    rowsGrid->setDataset(&ctx.dm->spec_out);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    rowsGrid->setColumns({{QStringLiteral("marka"), QStringLiteral("Марка"), 210},
                          {QStringLiteral("s_caption"), QStringLiteral("Склад отгрузки"), 170, Qt::AlignLeft | Qt::AlignVCenter, true},
                          {QStringLiteral("cnt_gds"), QStringLiteral("Количество"), 90, right},
                          {QStringLiteral("msm_caption"), QStringLiteral("Ед. изм."), 60, Qt::AlignCenter},
                          {QStringLiteral("d_datetime"), QStringLiteral("Дата"), 145, Qt::AlignCenter},
                          {QStringLiteral("id_app_doc"), QStringLiteral("Заявка"), 60, right},
                          {QStringLiteral("id_app_spec"), QStringLiteral("Стр. спец."), 70, right},
                          {QStringLiteral("yesno"), QStringLiteral("Отпущено"), 70, Qt::AlignCenter}});
    issueButton = new QPushButton(QStringLiteral("Отгрузить"), this);
    issueButton->setDefault(true);
    bottomBox = new QLineEdit(this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({issueButton, bottomBox}, {exitButton});
    auto *v = new QVBoxLayout(this);
    v->addWidget(rowsGrid, 1);
    v->addLayout(buttons);
    // One picker serves every row; openFor reloads it for the row at hand each time.
    warehousePicker = new IssueWarehousePicker(ctx, this);
    // A double click and the button take the same path, so both issue the grid's current row.
    connect(rowsGrid, &DataGrid::rowDoubleClicked, this, &IssueRowsWindow::issueRow);
    connect(rowsGrid, &DataGrid::cellButtonClicked, this, &IssueRowsWindow::chooseWarehouse);
    connect(issueButton, &QPushButton::clicked, this, &IssueRowsWindow::issueRow);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(940, 460);
    finishSetup();
}

// Reopening while keeping the current row leaves the user on the row they acted on, now showing
// its new state.
void IssueRowsWindow::reread() { reopenKeepingRow(rowsGrid, m_ctx.dm->spec_out); }

void IssueRowsWindow::openRows(QWidget *opener)
{
    guard([&] {
        mode = 0;
        // Closing first forces a fresh read even if the dataset was left open by an earlier use.
        m_ctx.dm->spec_out.close();
        m_ctx.dm->spec_out.open();
        showModal(opener);
    });
}

void IssueRowsWindow::done(int r)
{
    // The filter flag is cleared before the close, so the next opener of the shared dataset starts
    // unfiltered.
    m_ctx.dm->spec_out.setFiltered(false);
    m_ctx.dm->spec_out.close();
    Form::done(r);
}

void IssueRowsWindow::issueRow()
{
    guard([this] {
        Dataset &ds = m_ctx.dm->spec_out;
        if (ds.isEmpty())
            return;
        // A UserError still refreshes the list before it goes on to guard, so a row launched
        // meanwhile elsewhere is shown as it now is. Other exceptions skip the reread.
        try {
            orderflow::launch(*m_ctx.dm, ds.asKey(QStringLiteral("id")));
        } catch (const UserError &) {
            reread();
            throw;
        }
        // Rereads whether launch did the work or skipped the row.
        reread();
    });
}

void IssueRowsWindow::chooseWarehouse()
{
    guard([this] {
        Dataset &ds = m_ctx.dm->spec_out;
        // A row already issued (accept 1) keeps its warehouse; orderflow::chooseWarehouse would
        // refuse it anyway.
        if (ds.isEmpty() || values::keyOf(ds.value(QStringLiteral("accept"))) == 1)
            return;
        warehousePicker->openFor(ds.asKey(QStringLiteral("id")));
        // The picker accepts only after the warehouse was stored, so a cancel or a refusal leaves
        // the list untouched.
        if (warehousePicker->showModal(this) == QDialog::Accepted)
            reread();
    });
}

// --- IssueWarehousePicker ---------------------------------------------------------------------------------------

IssueWarehousePicker::IssueWarehousePicker(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form57"));
    setWindowTitle(QStringLiteral("Выбор склада отгрузки (57)"));
    // A stock row's free amount counts this row's own cnt_gds back in at the warehouse it is
    // booked on. Example: count 10 and reserve 7, 3 of it this row's, gives cnt 6. No filter on
    // cnt is applied, so warehouses with nothing free are listed too.
    warehouses = new Dataset(
        ctx.dm, QStringLiteral("stk_id"),
        QStringLiteral("select d.id, d.s_caption, s.count - s.reserve + case when so.id_stock_res = d.id then so.cnt_gds "
                       "else 0 end as cnt, s.id_ii, ii.marka, m.s_identification, format('%s - %s - %s %s'::text, "
                       "d.s_caption, ii.marka, trim_scale(s.count - s.reserve + case when so.id_stock_res = d.id then "
                       "so.cnt_gds else 0 end), m.s_identification) AS s_full_caption from stk_stocks.spec_out so join "
                       "stk_stocks.stock s on s.id_ii = so.id_gds join cmn_department.department d on d.id = s.id_stock "
                       "join cmn_inventory_items.inventory_items ii on ii.id = s.id_ii left join cmn_msm.msm m on "
                       "m.id = ii.id_msm where so.id = :id_spec_out order by d.s_caption"),
        this);
    warehouseBox = new LookupCombo(this);
    warehouseBox->setMinimumWidth(380);
    chooseButton = new QPushButton(QStringLiteral("Выбрать"), this);
    chooseButton->setDefault(true);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Склад отгрузки:"), warehouseBox);
    auto *buttons = buttonBar({}, {chooseButton, exitButton});
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    connect(chooseButton, &QPushButton::clicked, this, &IssueWarehousePicker::chooseWarehouse);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    finishSetup();
}

void IssueWarehousePicker::openFor(qint64 issueRowId)
{
    // Kept for chooseWarehouse, which acts on the row the list was read for.
    spec_out_id = issueRowId;
    warehouses->close();
    warehouses->setParam(QStringLiteral("id_spec_out"), issueRowId);
    warehouses->open();
    warehouseBox->setSource(warehouses, QStringLiteral("id"), QStringLiteral("s_full_caption"), false);
    // Rows are ordered by caption, so the preselected warehouse is the alphabetically first one,
    // not the one with the most stock.
    if (!warehouses->isEmpty())
        warehouseBox->setKeyValue(warehouses->value(0, warehouses->fieldIndex(QStringLiteral("id"))));
}

void IssueWarehousePicker::chooseWarehouse()
{
    guard([this] {
        // No stock row holds the item at all; the dialog stays open.
        if (warehouses->isEmpty()) {
            shell().error(this, QStringLiteral("Недостаточно ТМЦ на складе!"));
            return;
        }
        // nothing chosen: the first warehouse, as listed
        qint64 warehouse = warehouseBox->keyId();
        if (warehouse == 0) {
            warehouses->first();
            warehouse = warehouses->asKey(QStringLiteral("id"));
        }
        // Free stock is checked again there under row locks, so a warehouse listed with enough can
        // still be refused if stock changed since the read.
        orderflow::chooseWarehouse(*m_ctx.dm, spec_out_id, warehouse);
        accept();
    });
}

void IssueWarehousePicker::done(int r)
{
    // Closed so a later openFor cannot show this row's warehouses before its own read.
    warehouses->close();
    Form::done(r);
}
