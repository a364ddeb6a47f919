/*
 * Two order-line windows over the order-flow calls. PlanningWindow lists every line through its
 * own dataset built from listSql. Reserving a line reports a short bought material as an error. A
 * short manufactured material can instead get a production sub-order, taking account of the open
 * sub-orders already covering it. ReservationWindow runs on the data module's shared app_spec
 * dataset, so showProduct has to open it for one product before reserveLine has anything to act
 * on; it only reports shortages. Each action runs inside guard. When a UserError comes back, the
 * list is reread first and the error is then thrown on, so the grid shows what the database now
 * holds.
 */
#include "orders/planning.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/session.h"
#include "core/values.h"
#include "orders/orderflow.h"
#include "ui/context.h"
#include "ui/grid.h"
#include "ui/shell.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Russian locale with the shortest exact form, so 2.5 reads "2,5" and 3.0 reads "3" rather than
// "3,000000".
QString countText(double d) { return QLocale(QLocale::Russian).toString(d, 'f', QLocale::FloatingPointShortest); }

// "3 кг"
QString amount(double qty, const QString &unit)
{
    // With an empty unit only the number is left, so amount(3, "") gives "3" and amount(3, "кг")
    // gives "3 кг".
    return countText(qty) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

// "Не хватает «Лист 2 мм»: 3 кг."
QString missing(double qty, const QString &name, const QString &unit)
{
    // Both arguments go into one arg call, so the name and the amount fill %1 and %2 in a single
    // pass.
    return QStringLiteral("Не хватает «%1»: %2.").arg(name, amount(qty, unit));
}
// Picks the material fields of a reservation result; ralMissing below does the same with the paint
// fields.
QString gdsMissing(const orderflow::Reservation &r) { return missing(r.gdsShort, r.gdsName, r.gdsUnit); }
QString ralMissing(const orderflow::Reservation &r) { return missing(r.ralShort, r.ralName, r.ralUnit); }

}  // namespace

// --- PlanningWindow ---------------------------------------------------------------------------------------

// One row per line, left joins: unpainted lines and lines of products without a process stay
// listed; free stock is what is on hand less what is reserved, over every warehouse, summed per
// item in one pass for the whole list rather than twice per line (not materialized: each use is
// then planned as a grouped join, whose one row per item the planner knows). Only what the window
// shows or decides on is read: the actions read the line afresh.
QString PlanningWindow::listSql()
{
    // cnt_done is what is still to make: cnt 10 with done 4 gives 6. ral_need stays NULL when a
    // line has no paint (id_ral 0), and ad_id_app_doc turns a base order of 0 into NULL so the
    // cell stays empty. Only accept_stock 2 reads as accepted. The newest order comes first.
    return QStringLiteral(
        "with free as not materialized (select s.id_ii, sum(s.count - s.reserve) as free from stk_stocks.stock s "
        "group by s.id_ii) "
        "SELECT as1.id, as1.cnt-as1.done as cnt_done, as1.cnt, as1.done, ii.marka ii_s_caption, m.s_identification as "
        "msm_s_caption, as1.id_app_doc, case when as1.id_ral <> 0 then ii.ral_cons*as1.cnt end as ral_need, ii2.marka as ral_s_caption, ii.massa*as1.cnt "
        "as gds_need, ii1.marka as gds_s_caption, as1.id_gds, case when ad.id_app_doc=0 then NULL else ad.id_app_doc end "
        "as ad_id_app_doc, fg.free as stk_gds, fr.free as stk_ral, case when as1.accept then 'Да' else 'Нет' end as yesno, "
        "as1.id_ral, case when as1.accept_stock=2 then 'Да' else 'Нет' end as yesno_stk "
        "FROM mnf_app.app_spec as1 join mnf_app.app_doc ad on ad.id = as1.id_app_doc "
        "left join cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii "
        "left join cmn_msm.msm m on m.id = ii.id_msm "
        "left join cmn_inventory_items.inventory_items ii2 on as1.id_ral <> 0 and ii2.id = as1.id_ral "
        "left join cmn_inventory_items.inventory_items ii1 on ii1.id = as1.id_gds "
        "left join free fg on fg.id_ii = as1.id_gds "
        "left join free fr on as1.id_ral <> 0 and fr.id_ii = as1.id_ral "
        "order by as1.id_app_doc DESC, as1.id desc");
}

// The window gets its own dataset under its own name, so reopening it leaves the shared app_spec
// of the data module alone.
PlanningWindow::PlanningWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form55"));
    setWindowTitle(QStringLiteral("Заявки в производство (55)"));
    app_spec = new Dataset(ctx.dm, QStringLiteral("app_spec55"), listSql(), this);
    linesGrid = new DataGrid(this);
    linesGrid->setDataset(app_spec);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    linesGrid->setColumns({{QStringLiteral("ii_s_caption"), QStringLiteral("Изделие"), 180},
                           {QStringLiteral("id_app_doc"), QStringLiteral("Заявка"), 55, right},
                           {QStringLiteral("ad_id_app_doc"), QStringLiteral("Основание"), 75, right},
                           {QStringLiteral("done"), QStringLiteral("Готово"), 55, right},
                           {QStringLiteral("cnt_done"), QStringLiteral("Сделать"), 60, right},
                           {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 60, Qt::AlignCenter},
                           {QStringLiteral("yesno"), QStringLiteral("Резерв"), 55, Qt::AlignCenter},
                           {QStringLiteral("ral_s_caption"), QStringLiteral("Краска"), 110},
                           {QStringLiteral("ral_need"), QStringLiteral("Потреб. краски"), 105, right},
                           {QStringLiteral("stk_ral"), QStringLiteral("Склад краска"), 95, right},
                           {QStringLiteral("gds_s_caption"), QStringLiteral("ТМЦ"), 140},
                           {QStringLiteral("gds_need"), QStringLiteral("Потреб. ТМЦ"), 95, right},
                           {QStringLiteral("stk_gds"), QStringLiteral("Склад ТМЦ"), 85, right},
                           {QStringLiteral("yesno_stk"), QStringLiteral("Принято"), 60, Qt::AlignCenter}});
    resetButton = new QPushButton(QStringLiteral("Очистить работы"), this);
    // Hidden by default: a caller that wants the reset has to show it.
    resetButton->setVisible(false);
    toStockButton = new QPushButton(QStringLiteral("На склад"), this);
    // As the default button of a dialog, Enter starts a stock order.
    toStockButton->setDefault(true);
    bottomBox = new QLineEdit(this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = buttonBar({resetButton, toStockButton, bottomBox}, {exitButton});
    auto *v = new QVBoxLayout(this);
    v->addWidget(linesGrid, 1);
    v->addLayout(buttons);
    connect(linesGrid, &DataGrid::rowDoubleClicked, this, &PlanningWindow::reserveLine);
    connect(toStockButton, &QPushButton::clicked, this, &PlanningWindow::createStockOrder);
    connect(resetButton, &QPushButton::clicked, this, &PlanningWindow::resetWork);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(1270, 520);
    finishSetup();
}

// Back to the same line, not the same row number: a sub-order's line is listed above it.
void PlanningWindow::reread()
{
    // The key is taken before reopening, because reopening moves the cursor; an empty list gives a
    // null id.
    const QVariant id = app_spec->isEmpty() ? QVariant() : app_spec->value(QStringLiteral("id"));
    linesGrid->rememberRow();
    app_spec->reopen();
    // If the line is gone or there was none, the grid falls back to the remembered row number.
    if (id.isNull() || !app_spec->locate(QStringLiteral("id"), id))
        linesGrid->restoreRow();
}

void PlanningWindow::reserveLine()
{
    guard([this] {
        // Nothing to reserve on an empty list.
        if (app_spec->isEmpty())
            return;
        const qint64 line = app_spec->asKey(QStringLiteral("id"));
        orderflow::Reservation r;
        try {
            // Reserves the line if material and paint suffice; otherwise only reports what is
            // short, in the result.
            r = orderflow::reserve(*m_ctx.dm, line);
        } catch (const UserError &) {
            // Reread before passing the error on, so that what the call changed before failing is
            // shown.
            reread();
            throw;
        }
        // A reserved line needs no message: only the list is refreshed.
        if (r.reserved) {
            reread();
            return;
        }
        Shell &sh = shell();
        if (r.gdsShort > 0) {
            // Type 0 items are not made here: only a message asks for a purchase request, and
            // nothing is created.
            if (r.gdsType == 0) {
                sh.error(this, QStringLiteral("Нужно создать заявку на закупку!\n") + gdsMissing(r));
            } else {
                // Open sub-orders for this line, with the total quantity they will bring.
                const orderflow::SubOrders open = orderflow::openSubOrders(*m_ctx.dm, line);
                // Rounded to six places so that float leftovers do not count: short 5 with 3
                // coming leaves 2; with 5 coming it leaves 0.
                const double left = values::round6(r.gdsShort - open.coming);
                QStringList ids;
                for (qint64 id : open.ids)
                    ids << QString::number(id);
                const QString already = QStringLiteral("Для этой строки уже создана заявка в производство № %1 на %2, "
                                                       "заготовки по ней ещё не приняты на склад.")
                                            .arg(ids.join(QStringLiteral(", ")), amount(open.coming, r.gdsUnit));
                // Only when sub-orders exist and cover the shortage is the user merely informed.
                // With no sub-order, or too little coming, the question below is asked.
                if (!open.ids.isEmpty() && left <= 0) {
                    // what is missing is on its way: nothing to ask
                    sh.message(this, QStringLiteral("Информация"),
                               QStringLiteral("Не хватает ресурсов для производства!\n") + gdsMissing(r) + QLatin1Char('\n')
                                   + already,
                               Shell::Icon::Information);
                } else {
                    QString text = QStringLiteral("Не хватает ресурсов для производства! Создать заявку в производство?");
                    // The open sub-orders are named first, and the part not yet ordered is added
                    // at the end.
                    if (!open.ids.isEmpty())
                        text = already + QStringLiteral("\n\n") + text;
                    text += QLatin1Char('\n') + gdsMissing(r);
                    if (!open.ids.isEmpty())
                        text += QStringLiteral("\nЕщё не заказано: %1.").arg(amount(left, r.gdsUnit));
                    if (sh.question(this, QStringLiteral("Запрос"), text)) {
                        // The open sub-order ids go along with the new request.
                        const qint64 id = orderflow::createSubOrder(*m_ctx.dm, line, open.ids);
                        sh.message(this, QStringLiteral("Информация"),
                                   QStringLiteral("Создана заявка в производство № %1.").arg(id), Shell::Icon::Information);
                    }
                }
            }
        }
        // Paint is checked on its own, after the material: a line short of both gets both
        // messages. For paint only an error is shown and nothing is created here.
        if (r.ralShort > 0)
            sh.error(this, QStringLiteral("Не хватает ресурсов для производства! Создать заявку на закупку?\n") + ralMissing(r));
        // Reread in every case, whatever the user answered.
        reread();
    });
}

void PlanningWindow::createStockOrder()
{
    guard([this] {
        // A person id of 0 means the session has no worker, so no order is created.
        if (m_ctx.session.person_id == 0) {
            shell().warning(this, QStringLiteral("Нет данных о работнике?"));
            return;
        }
        // The order starts empty; the message tells where its lines are added.
        const qint64 id = orderflow::createStockOrder(*m_ctx.dm, m_ctx.session.person_id, m_ctx.session.user_id);
        shell().message(this, QStringLiteral("Информация"),
                        QStringLiteral("Создана заявка № %1 на склад. Строки в неё добавляются в окне заявок (Маркетинг → "
                                       "Заявки).").arg(id),
                        Shell::Icon::Information);
    });
}

// The read-only group may look at the lines, not reset their work nor start orders.
void PlanningWindow::applyAccess(const Session &s)
{
    // Only these two buttons are switched; double-click reserving is not touched here.
    resetButton->setEnabled(!s.access.readOnly);
    toStockButton->setEnabled(!s.access.readOnly);
}

void PlanningWindow::resetWork()
{
    guard([this] {
        // Nothing to reset on an empty list.
        if (app_spec->isEmpty())
            return;
        const qint64 line = app_spec->asKey(QStringLiteral("id"));
        // The question names the product caption and the line's order number, and says that
        // journal records go and written-off items return to stock.
        if (!shell().question(this, QStringLiteral("Запрос"),
                              QStringLiteral("Очистить работы по строке «%1» заявки № %2?\nЗаписи журнала по строке будут "
                                             "удалены, списанные ТМЦ вернутся на склады.")
                                  .arg(app_spec->asString(QStringLiteral("ii_s_caption")).trimmed())
                                  .arg(app_spec->asKey(QStringLiteral("id_app_doc")))))
            return;
        try {
            // Same pattern as reserving: on a UserError the list is reread and the error passed
            // on.
            orderflow::resetWork(*m_ctx.dm, line);
        } catch (const UserError &) {
            reread();
            throw;
        }
        reread();
    });
}

// --- ReservationWindow ---------------------------------------------------------------------------------------

ReservationWindow::ReservationWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form48"));
    setWindowTitle(QStringLiteral("Резерв ТМЦ (48)"));
    productBox = new QLineEdit(this);
    materialBox = new QLineEdit(this);
    // Both boxes only display the chosen product and its material, on a tinted background.
    for (QLineEdit *e : {productBox, materialBox}) {
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFBF0; }"));
    }
    // The grid shows the shared dataset of the data module, so its rows are whatever showProduct
    // last opened.
    Dataset &ds = ctx.dm->app_spec;
    linesGrid = new DataGrid(this);
    linesGrid->setDataset(&ds);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    linesGrid->setColumns({{QStringLiteral("id_app_doc"), QStringLiteral("ЗВП"), 60, right},
                           {QStringLiteral("done"), QStringLiteral("Готово"), 65, right},
                           {QStringLiteral("cnt_done"), QStringLiteral("Сделать"), 65, right},
                           {QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 60, Qt::AlignCenter},
                           {QStringLiteral("yesno"), QStringLiteral("Резерв"), 55, Qt::AlignCenter},
                           {QStringLiteral("ral_s_caption"), QStringLiteral("Краска"), 100},
                           {QStringLiteral("ral_need"), QStringLiteral("Потреб. краски"), 90, right},
                           {QStringLiteral("stk_ral"), QStringLiteral("Склад краска"), 90, right},
                           {QStringLiteral("gds_need"), QStringLiteral("Потреб. ТМЦ"), 90, right},
                           {QStringLiteral("stk_gds"), QStringLiteral("Склад ТМЦ"), 90, right}});
    reserveButton = new QPushButton(QStringLiteral("Резерв"), this);
    reserveButton->setDefault(true);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(productBox);
    top->addWidget(materialBox);
    auto *buttons = buttonBar({reserveButton}, {exitButton});
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(linesGrid, 1);
    v->addLayout(buttons);
    connect(linesGrid, &DataGrid::rowDoubleClicked, this, &ReservationWindow::reserveLine);
    // The button and a double-click do the same thing.
    connect(reserveButton, &QPushButton::clicked, this, &ReservationWindow::reserveLine);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 420);
    finishSetup();
}

void ReservationWindow::showProduct(qint64 productId)
{
    Dataset &ds = m_ctx.dm->app_spec;
    // Closed before the parameter changes, then reopened so that the query runs for the new
    // product.
    ds.close();
    ds.setParam(QStringLiteral("ii_id"), productId);
    ds.open();
    // Taken from the current row after opening; an empty result clears both boxes.
    productBox->setText(ds.isEmpty() ? QString() : ds.asString(QStringLiteral("ii_s_caption")).trimmed());
    materialBox->setText(ds.isEmpty() ? QString() : ds.asString(QStringLiteral("gds_s_caption")).trimmed());
}

void ReservationWindow::reserveLine()
{
    guard([this] {
        Dataset &ds = m_ctx.dm->app_spec;
        // Nothing to do before showProduct has opened rows, or when the product has none.
        if (ds.isEmpty())
            return;
        orderflow::Reservation r;
        try {
            r = orderflow::reserve(*m_ctx.dm, ds.asKey(QStringLiteral("id")));
        } catch (const UserError &) {
            // Refreshed while keeping the row, then the error goes on to guard.
            reopenKeepingRow(linesGrid, ds);
            throw;
        }
        // Every shortage goes into one error: material first, then paint, each on its own line.
        if (!r.reserved) {
            QStringList text{QStringLiteral("Не хватает ресурсов для производства!")};
            if (r.gdsShort > 0)
                text << gdsMissing(r);
            if (r.ralShort > 0)
                text << ralMissing(r);
            shell().error(this, text.join(QLatin1Char('\n')));
        }
        // Refreshed in both outcomes, so the Резерв column and the stock figures follow the
        // reservation.
        reopenKeepingRow(linesGrid, ds);
    });
}
