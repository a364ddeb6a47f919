/*
 * Two read-only views over order lines that are not received into stock. Current production groups
 * open lines (state below 3) by product, source material and paint, with totals, the material need
 * of unreserved lines and the free stock of the material. A double click opens the reservation
 * window for that product and reopens this list afterwards. Material demand sums the need of
 * unreserved lines per source material of item type 0 against free stock and colours each row by
 * what is left to buy.
 */
#include "orders/overview.h"

#include "core/datamodule.h"
#include "orders/planning.h"
#include "ui/context.h"
#include "ui/grid.h"
#include "ui/shell.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Right alignment for the numeric columns of both grids.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

// --- CurrentProductionWindow ---------------------------------------------------------------------------------------

// Open lines only: a finished or received line is no longer production. The material is the
// one each line was entered with; a reserved or launched line has its material already, so
// only unreserved lines (state 0) need it, against what no one has reserved.
CurrentProductionWindow::CurrentProductionWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form46"));
    setWindowTitle(QStringLiteral("Текущее производство (46)"));
    // Grouping includes id_ral and id_gds, so one product with two paints gives two rows. Free
    // stock is count − reserve over all warehouses of the material, 0 when it has no stock rows.
    // Example: lines of one product and material, state 0 with cnt 10 and massa 2.5, state 1 with
    // cnt 4: sum_all 14, gds_need 25. The paint is joined only when id_ral is not 0, so a line
    // without paint has a null caption.
    app_spec = new Dataset(
        ctx.dm, QStringLiteral("app_spec46"),
        QStringLiteral("select sum(as1.cnt-as1.done) as cnt_done, sum(as1.cnt) as sum_all, sum(as1.done) as done, as1.id_ii, "
                       "ii.marka ii_s_caption, m.s_identification as msm_s_caption, ii2.marka as gds_s_caption, "
                       "sum(case when as1.state = 0 then ii.massa*as1.cnt else 0 end) as gds_need, coalesce((select "
                       "sum(s.count - s.reserve) from stk_stocks.stock s where s.id_ii = as1.id_gds), 0) as stk_gds, "
                       "as1.id_ral, ii3.marka as ral_s_caption, as1.id_gds "
                       "from mnf_app.app_spec as1 join cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii "
                       "left join cmn_msm.msm m on m.id = ii.id_msm "
                       "left join cmn_inventory_items.inventory_items ii2 on ii2.id = as1.id_gds "
                       "left join cmn_inventory_items.inventory_items ii3 on as1.id_ral <> 0 and ii3.id = as1.id_ral "
                       "where as1.state < 3 and as1.accept_stock <> 2 "
                       "group by as1.id_ii, ii.marka, m.s_identification, ii2.marka, as1.id_gds, as1.id_ral, ii3.marka "
                       "order by ii.marka, ii2.marka, ii3.marka"),
        this);
    productsGrid = new DataGrid(this);
    productsGrid->setDataset(app_spec);
    productsGrid->setColumns({{QStringLiteral("ii_s_caption"), QStringLiteral("Продукция"), 210},
                              {QStringLiteral("ral_s_caption"), QStringLiteral("Краска"), 220},
                              {QStringLiteral("gds_s_caption"), QStringLiteral("ТМЦ"), 170},
                              {QStringLiteral("sum_all"), QStringLiteral("Всего"), 65, kRight},
                              {QStringLiteral("done"), QStringLiteral("Готово"), 65, kRight},
                              {QStringLiteral("cnt_done"), QStringLiteral("Сделать"), 65, kRight},
                              {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 60, Qt::AlignCenter},
                              {QStringLiteral("gds_need"), QStringLiteral("Потребность"), 90, kRight},
                              {QStringLiteral("stk_gds"), QStringLiteral("Склад"), 80, kRight}});
    paintButton = new QPushButton(QStringLiteral("Краска"), this);
    paintButton->setDefault(true);
    bottomBox = new QLineEdit(this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(productsGrid, 1);
    v->addLayout(buttonBar({paintButton, bottomBox}, {exitButton}));
    on(productsGrid, &DataGrid::rowDoubleClicked, [this] { openReservation(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(1080, 460);
    finishSetup();
}

void CurrentProductionWindow::openReservation()
{
    guard([this] {
        if (app_spec->isEmpty())
            return;
        // No reservation is offered when the material's free stock is zero or negative.
        if (app_spec->isNull(QStringLiteral("stk_gds")) || app_spec->asDouble(QStringLiteral("stk_gds")) <= 0) {
            shell().error(this, QStringLiteral("Нет ТМЦ на складе!"));
            return;
        }
        auto *reserve = m_ctx.registry.window<ReservationWindow>();
        // The DatasetCloser over the data module's app_spec lives until this lambda ends, after
        // the reopen below.
        const DatasetCloser close(m_ctx.dm->app_spec);
        // The reservation window is given the row's product id, not the material.
        reserve->showProduct(app_spec->asKey(QStringLiteral("id_ii")));
        reserve->showModal(this);
        // reservations there moved the need and the free stock shown here
        reopenKeepingRow(productsGrid, *app_spec);
    });
}

// --- MaterialDemandWindow ---------------------------------------------------------------------------------------

// The need of lines not yet reserved; the stock no one has reserved.
MaterialDemandWindow::MaterialDemandWindow(AppContext &ctx, QWidget *parent) : Form(parent)
{
    setObjectName(QStringLiteral("Form59"));
    setWindowTitle(QStringLiteral("Потребность ТМЦ (59)"));
    // The inner query sums cnt × massa over state 0 lines whose material has item type 0; the
    // outer query subtracts free stock. Example: need 40, free 15 gives 25 to buy; need 10, free
    // 30 gives −20.
    gds_needed = new Dataset(
        ctx.dm, QStringLiteral("gds_needed"),
        QStringLiteral("select n.marka, n.id_gds, n.all_gds_need, n.gds_stk, n.all_gds_need - n.gds_stk as gds_need from "
                       "(select ii2.marka, as2.id_gds, sum(as2.cnt*ii.massa) as all_gds_need, coalesce((select "
                       "sum(s.count - s.reserve) from stk_stocks.stock s where s.id_ii = as2.id_gds), 0) as gds_stk "
                       "from mnf_app.app_spec as2 join cmn_inventory_items.inventory_items ii on ii.id = as2.id_ii "
                       "join cmn_inventory_items.inventory_items ii2 on ii2.id = as2.id_gds "
                       "where ii2.id_type = 0 and as2.state = 0 and as2.accept_stock <> 2 "
                       "group by ii2.marka, as2.id_gds) n order by n.marka"),
        this);
    demandGrid = new DataGrid(this);
    demandGrid->setDataset(gds_needed);
    demandGrid->setColumns({{QStringLiteral("marka"), QStringLiteral("ТМЦ"), 240},
                            {QStringLiteral("all_gds_need"), QStringLiteral("Общая потреб."), 110, kRight},
                            {QStringLiteral("gds_stk"), QStringLiteral("На складах"), 100, kRight},
                            {QStringLiteral("gds_need"), QStringLiteral("Купить"), 100, kRight}});
    // Reads gds_need of a row through the dataset each time a colour is asked for.
    const auto toBuy = [this](int row) { return gds_needed->value(row, gds_needed->fieldIndex(QStringLiteral("gds_need"))).toDouble(); };
    // Pink when stock is short (something to buy), green when free stock exceeds the need, the
    // default colour when they match.
    demandGrid->gridModel()->rowBackground = [toBuy](int row) {
        const double d = toBuy(row);
        return d > 0 ? DataGrid::pink() : d < 0 ? DataGrid::green() : QColor();
    };
    // Text in dark red or dark green follows the same sign as the background.
    demandGrid->gridModel()->rowForeground = [toBuy](int row) {
        const double d = toBuy(row);
        return d > 0 ? QColor(128, 0, 0) : d < 0 ? QColor(0, 128, 0) : QColor();
    };
    newRequestButton = new QPushButton(QStringLiteral("Новая заявка"), this);
    newRequestButton->setDefault(true);
    bottomBox = new QLineEdit(this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(demandGrid, 1);
    v->addLayout(buttonBar({newRequestButton, bottomBox}, {exitButton}));
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 420);
    finishSetup();
}
