/*
 * Database steps of a production order's life run through DataModule, most inside dm.transaction.
 * They cover adding and deleting lines and orders, reserving a line's material and paint as
 * spec_out issue rows, and choosing an issue row's warehouse. They also launch a reserved line
 * into work by creating its tp_operation rows, raise sub-orders for missing blanks and reset a
 * launched line's work. A line's state goes 0 (entered) to 1 (reserved, by reserve) to 2
 * (launched, by launch); releaseReserve puts it back to 0, and resetWork puts 2 or 3 back to 2.
 * Concurrent actions are ordered by row locks: the order row, then the line, then its issue rows,
 * then stock rows by id.
 */
#include "orders/orderflow.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/stockledger.h"
#include "core/values.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace orderflow {

namespace {

using values::round6;

// Tolerance for comparing double quantities: a free amount short of the need by under 1e-9 still
// covers it.
const double kEps = 1e-9;

// One stock row as read under lock. The price is kept as exact decimal text, so it is copied into
// issue rows unrounded.
struct StockRow {
    qint64 warehouse;
    double free;
    QString price;
};

// Locks the stock rows of the items (in one order of rows, so two actions never wait on each
// other crosswise) and returns them per item.
QMap<qint64, QList<StockRow>> lockStock(DataModule &dm, qint64 a, qint64 b)
{
    // The locks last until the caller's transaction ends. a may equal b; then each row is read
    // once. An item with no stock row gets no entry, so stock.value(item) yields an empty list and
    // freeOf gives 0.
    QMap<qint64, QList<StockRow>> rows;
    QSqlQuery q = dm.select(sql::Sql("select id_ii, id_stock, count - reserve, price from stk_stocks.stock where id_ii in (")
                            << sql::key(a) << ", " << sql::key(b) << ") order by id for update");
    while (q.next())
        rows[values::keyOf(q.value(0))].append({values::keyOf(q.value(1)), values::number(q.value(2)), values::exactDecimal(q.value(3))});
    return rows;
}

double freeOf(const QList<StockRow> &rows)
{
    // Rows with reserve above count have negative free and lower the sum.
    double sum = 0;
    for (const StockRow &r : rows)
        sum += r.free;
    return sum;
}

// Books the need on the rows with the most free stock first: one issue row per warehouse.
void book(DataModule &dm, QList<StockRow> rows, qint64 item, double need, qint64 order, qint64 line)
{
    // rows is a copy, so sorting leaves the caller's list alone; the stable sort keeps id order
    // among equal free amounts. Example: need 12 on rows A 5 and B 8 books 8 on B and then 4 on A,
    // making two issue rows. book does not check that the rows cover the need; reserve compares
    // the totals before calling it.
    std::stable_sort(rows.begin(), rows.end(), [](const StockRow &x, const StockRow &y) { return x.free > y.free; });
    double left = need;
    for (const StockRow &r : rows) {
        if (left <= kEps)
            break;
        // A row with nothing free, or with reserve above count, gets no issue row.
        if (r.free <= kEps)
            continue;
        // The row takes the whole remainder when it covers it within kEps; otherwise it takes its
        // own free amount rounded to six digits.
        const double part = r.free + kEps >= left ? left : round6(r.free);
        // the issue row and the reserve in one statement: the stock row is held meanwhile
        dm.execute(sql::Sql("with issue as (INSERT INTO stk_stocks.spec_out(id_gds, id_stock_out, id_stock_res, cnt_gds, "
                            "price, d_datetime, accept, id_app_doc, id_app_spec) VALUES(")
                   << sql::key(item) << ", 0, " << sql::key(r.warehouse) << ", " << sql::number(part) << ", "
                   << sql::decimal(r.price) << ", now()::t_datetime, false, " << sql::key(order) << ", "
                   << sql::key(line) << ") returning id) UPDATE stk_stocks.stock SET reserve=reserve+" << sql::number(part)
                   << " WHERE id_ii=" << sql::key(item) << " and id_stock=" << sql::key(r.warehouse));
        // Rounding keeps double noise from piling up, so the remainder reaches 0 and the kEps test
        // ends the loop.
        left = round6(left - part);
    }
}

// Lets reserve leave the transaction lambda carrying the shortage figures and turn them into a
// normal result outside it, apart from real errors.
struct Short {
    Reservation r;
};

// Whether the product has a process from the source material: the line's process, the first by
// number when there are several.
bool processOf(DataModule &dm, qint64 product, qint64 source)
{
    // coalesce maps a null id_gds to 0, so source 0 matches a process with no source material. The
    // ordering and limit only cut the result to one row; the answer is whether any exists.
    return dm.select(sql::Sql("select pt.id from mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ")
                     << sql::key(product) << " and coalesce(pt.id_gds, 0) = " << sql::key(source) << " order by pt.id limit 1").next();
}

// Of a line as1: reserved, nothing issued, and no process of its product from its source that
// launch could make a task of (one with an operation that has a type).
constexpr char kStranded[] =
    "as1.state = 1 and not exists (select 1 from mnf_proc_tech.proc_tech pt join mnf_operation.operation o on "
    "o.id_proc_tech = pt.id and o.id_type is not null where pt.id_inventory_items = as1.id_ii "
    "and coalesce(pt.id_gds, 0) = coalesce(as1.id_gds, 0)) and not exists (select 1 from stk_stocks.spec_out so "
    "where so.id_app_spec = as1.id and so.accept)";

// Gives back what the line's issue rows hold reserved where they booked it, and removes them.
// The line is claimed by the caller; then its issue rows, then the stock rows.
void releaseReserve(DataModule &dm, qint64 line)
{
    // Item and warehouse are kept as read and the quantity as exact decimal text, so the same
    // amount is subtracted as was once added.
    struct Booked {
        QVariant item, warehouse;
        QString qty;
    };
    QList<Booked> booked;
    qint64 order = 0;
    // The issue rows are locked in id order. The order id is taken from them for the ledger and
    // stays 0 when the line has none.
    QSqlQuery rows = dm.select(sql::Sql("select id_gds, id_stock_res, cnt_gds, id_app_doc from stk_stocks.spec_out where "
                                        "id_app_spec=") << sql::key(line) << " order by id for update");
    while (rows.next()) {
        order = values::keyOf(rows.value(3));
        // A row with id_stock_res 0 was never booked anywhere, so no reserve is given back for it.
        if (values::keyOf(rows.value(1)) != 0)
            booked.append({rows.value(0), rows.value(1), values::exactDecimal(rows.value(2))});
    }
    // Only takes the locks: stock rows of every item the line's issue rows name, in id order as
    // lockStock does, before any of them is changed.
    dm.select(sql::Sql("select id from stk_stocks.stock where id_ii in (select id_gds from stk_stocks.spec_out where "
                       "id_app_spec=") << sql::key(line) << ") order by id for update");
    // The ledger note goes in before the reserve is lowered.
    stockledger::tell(dm, stockledger::Cause::Release, {0, 0, order, line});
    for (const Booked &b : booked)
        dm.execute(sql::Sql("UPDATE stk_stocks.stock SET reserve=reserve-") << sql::decimal(b.qty) << " WHERE id_ii="
                   << sql::key(b.item) << " and id_stock=" << sql::key(b.warehouse));
    // Every issue row of the line goes, booked or not.
    dm.execute(sql::Sql("delete from stk_stocks.spec_out where id_app_spec=") << sql::key(line));
    // unreserved, the line is an entered one again: the server deletes only those
    dm.execute(sql::Sql("update mnf_app.app_spec set state=0, accept=false where id=") << sql::key(line));
}

}  // namespace

bool stranded(DataModule &dm, qint64 lineId)
{
    // False also when the line no longer exists.
    return dm.scalar(sql::Sql("select count(*) from mnf_app.app_spec as1 where as1.id=") << sql::key(lineId) << " and "
                     << kStranded).toInt() > 0;
}

// inWork counts lines past state 0 that are not stranded, and stranded counts those apart.
// Example: lines in states 0, 1 with no usable process, and 2 give inWork 1 and stranded 1. A
// state-0 line is in neither, since kStranded needs state 1.
OrderLines linesOfOrder(DataModule &dm, qint64 orderId)
{
    OrderLines r;
    QSqlQuery q = dm.select(sql::Sql("select count(*) filter (where as1.state != 0 and not (") << kStranded
                            << ")), count(*) filter (where " << kStranded
                            << ") from mnf_app.app_spec as1 where as1.id_app_doc = " << sql::key(orderId));
    if (q.next()) {
        r.inWork = q.value(0).toInt();
        r.stranded = q.value(1).toInt();
    }
    return r;
}

void deleteOrder(DataModule &dm, qint64 orderId)
{
    dm.transaction([&] {
        // the order first: a reservation of one of its lines holds it shared, so one waits
        if (!dm.select(sql::Sql("select id from mnf_app.app_doc where id=") << sql::key(orderId) << " for update").next())
            throw ConflictError(QStringLiteral("Заявку уже удалил другой пользователь."));
        // Entered and stranded lines do not block the delete; any other line past state 0 does.
        if (linesOfOrder(dm, orderId).inWork != 0)
            throw UserError(QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
        QList<qint64> lines;
        // Stranded lines are claimed in id order, then each has its reserve released and is set
        // back to state 0.
        QSqlQuery q = dm.select(sql::Sql("select as1.id from mnf_app.app_spec as1 where as1.id_app_doc = ") << sql::key(orderId)
                                << " and " << kStranded << " order by as1.id for update");
        while (q.next())
            lines << values::keyOf(q.value(0));
        for (qint64 line : lines)
            releaseReserve(dm, line);
        // Only the order row is deleted here; no line of it is deleted by this code.
        dm.execute(sql::Sql("delete from mnf_app.app_doc where id=") << sql::key(orderId));
    });
}

void deleteLine(DataModule &dm, qint64 lineId)
{
    dm.transaction([&] {
        // Fast path: an entered line has nothing reserved, so one deleted row means done. No row
        // means the line is gone or is past state 0, which the steps below tell apart.
        if (dm.execute(sql::Sql("delete from  mnf_app.app_spec where id=") << sql::key(lineId) << " and state=0") == 1)
            return;
        if (!dm.select(sql::Sql("select id from mnf_app.app_spec where id=") << sql::key(lineId) << " for update").next())
            throw ConflictError(QStringLiteral("Строку уже удалил другой пользователь."));
        // claimed: a launch or a new process of its pair decided before this reads it
        if (!stranded(dm, lineId))
            throw UserError(QStringLiteral("Невозможно удалить принятую в работу строку спецификации!"));
        // Only a stranded line gets here: its reserve is given back before the line itself is
        // deleted.
        releaseReserve(dm, lineId);
        dm.execute(sql::Sql("delete from mnf_app.app_spec where id=") << sql::key(lineId));
    });
}

qint64 addLine(DataModule &dm, const NewLine &l)
{
    qint64 id = 0;
    dm.transaction([&] {
        // The check sees committed lines; a line of the same product inserted concurrently shows
        // up instead as the unique violation caught below.
        if (dm.scalar(sql::Sql("SELECT count(*) as cnt FROM mnf_app.app_spec as1 where id_ii =") << sql::key(l.item)
                      << " and as1.id_app_doc = " << sql::key(l.order)).toInt() != 0)
            throw UserError(QStringLiteral("Такая позиция есть в спецификации!"));
        try {
            id = dm.scalar(sql::Sql("INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price)VALUES(")
                           << sql::key(l.item) << ", " << sql::decimal(l.cnt) << ", " << sql::key(l.order) << ", "
                           << sql::key(l.paint) << "," << sql::key(l.source) << ", " << sql::decimal(l.price) << ", "
                           << sql::decimal(l.costPrice) << ") RETURNING id").toLongLong();
        } catch (const SqlError &e) {
            // another planner added the same product a moment earlier
            if (e.sqlState() == QLatin1String("23505"))
                throw UserError(QStringLiteral("Такая позиция есть в спецификации!"));
            throw;
        }
        // Asked after the insert: the line now holds its processes' rows, so what is found here
        // stays until the line is committed; a process deleted before that is not found.
        if (!processOf(dm, l.item, l.source))
            throw UserError(QStringLiteral("Техпроцесс изделия не найден: возможно, его удалил другой пользователь. "
                                           "Выберите изделие заново."));
    });
    return id;
}

Reservation reserve(DataModule &dm, qint64 lineId)
{
    Reservation result;
    try {
        dm.transaction([&] {
            // the order shared (its delete waits), then the line claimed
            QSqlQuery order = dm.select(sql::Sql("select ad.id from mnf_app.app_doc ad join mnf_app.app_spec as1 on "
                                                 "as1.id_app_doc = ad.id where as1.id=") << sql::key(lineId)
                                        << " for share of ad");
            if (!order.next())
                throw ConflictError(QStringLiteral("Строку спецификации удалил другой пользователь."));
            // The conditional update is the claim: only a line not accepted and still in state 0
            // changes. A second reserve of the same line changes nothing and is refused.
            if (dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET accept=true, state=1 WHERE id=") << sql::key(lineId)
                           << " and not accept and state=0") == 0)
                throw UserError(QStringLiteral("Позиция уже в работе!"));
            // The material need is the product's massa times the line's count, and the paint need
            // is ral_cons times the count. Example: massa 2.5 and count 4 give a need of 10.
            QSqlQuery l = dm.select(sql::Sql("select as1.id_ii, as1.id_gds, as1.id_ral, as1.id_app_doc, ii.massa*as1.cnt, "
                                             "ii.ral_cons*as1.cnt, coalesce(g.id_type, 0), g.marka, gm.s_identification, "
                                             "r.marka, rm.s_identification from mnf_app.app_spec as1 "
                                             "join cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii left join "
                                             "cmn_inventory_items.inventory_items g on g.id = as1.id_gds left join "
                                             "cmn_msm.msm gm on gm.id = g.id_msm left join "
                                             "cmn_inventory_items.inventory_items r on as1.id_ral <> 0 and r.id = as1.id_ral "
                                             "left join cmn_msm.msm rm on rm.id = r.id_msm where as1.id=")
                                    << sql::key(lineId));
            l.next();
            const qint64 product = values::keyOf(l.value(0));
            const qint64 gds = values::keyOf(l.value(1));
            const qint64 ral = values::keyOf(l.value(2));
            const qint64 doc = values::keyOf(l.value(3));
            const double gdsNeed = values::number(l.value(4));
            // A line without paint (id_ral 0) needs none and gets no paint issue row.
            const double ralNeed = ral > 0 ? values::number(l.value(5)) : 0;
            stockledger::tell(dm, stockledger::Cause::Reservation, {0, 0, doc, lineId});  // before the stock is held
            // asked before the stock is held, which it does not depend on: the line names its
            // process, so the process cannot go while the line is there
            const bool hasProcess = dm.scalar(sql::Sql("select count(*) from mnf_proc_tech.proc_tech pt where "
                                                       "pt.id_inventory_items = ") << sql::key(product)
                                              << " and coalesce(pt.id_gds, 0) = " << sql::key(gds)).toInt() > 0;
            // an unpainted line (paint 0) holds the stock rows of its material only
            const auto stock = lockStock(dm, gds, ral > 0 ? ral : gds);
            const double gdsFree = freeOf(stock.value(gds));
            const double ralFree = ral > 0 ? freeOf(stock.value(ral)) : 0;
            // Shortage is tested before the zero-need checks, so a short line is reported as
            // short. Example: need 10 and free 7 give gdsShort 3, while ralShort is clamped to 0
            // when the paint is covered.
            if (gdsFree + kEps < gdsNeed || ralFree + kEps < ralNeed) {
                Short s;
                s.r.gdsShort = std::max(0.0, round6(gdsNeed - gdsFree));
                s.r.ralShort = std::max(0.0, round6(ralNeed - ralFree));
                s.r.gdsType = l.value(6).toInt();
                s.r.gdsName = l.value(7).toString().trimmed();
                s.r.gdsUnit = l.value(8).toString().trimmed();
                s.r.ralName = l.value(9).toString().trimmed();
                s.r.ralUnit = l.value(10).toString().trimmed();
                throw s;
            }
            if (gdsNeed <= 0)
                throw UserError(QStringLiteral("Потребность ТМЦ не может быть 0!"));
            if (ral != 0 && ralNeed <= 0)
                throw UserError(QStringLiteral("Потребность краски не может быть 0!"));
            if (!hasProcess)
                throw UserError(QStringLiteral("Техпроцесс не найден!"));
            // Material and paint are each booked on their own item's stock rows, most free first.
            book(dm, stock.value(gds), gds, gdsNeed, doc, lineId);
            if (ral > 0)
                book(dm, stock.value(ral), ral, ralNeed, doc, lineId);
        });
        // Set only when the transaction returned normally.
        result.reserved = true;
    } catch (const Short &s) {
        // A shortage comes back as the result with its figures; any other exception leaves
        // reserve.
        result = s.r;
    }
    return result;
}

SubOrders openSubOrders(DataModule &dm, qint64 lineId)
{
    SubOrders open;
    // what a sub-order brings is its lines of the line's source material not yet received
    QSqlQuery q = dm.select(sql::Sql("select ad.id, coalesce(sum(s.cnt) filter (where s.id_ii = as1.id_gds), 0) from "
                                     "mnf_app.app_spec as1 join mnf_app.app_doc ad on ad.id_app_spec = as1.id join "
                                     "mnf_app.app_spec s on s.id_app_doc = ad.id and s.accept_stock <> 2 where as1.id = ")
                            << sql::key(lineId) << " group by ad.id order by ad.id");
    while (q.next()) {
        open.ids << values::keyOf(q.value(0));
        open.coming += values::number(q.value(1));
    }
    // Rounded so that the shortage computed from it compares cleanly with 0.
    open.coming = round6(open.coming);
    return open;
}

qint64 createSubOrder(DataModule &dm, qint64 lineId, const QList<qint64> &seen)
{
    qint64 id = 0;
    dm.transaction([&] {
        // the line claimed: a second sub-order for it waits here and then counts the first
        QSqlQuery l = dm.select(sql::Sql("select as1.id_gds, as1.id_app_doc, ad.id_jur_person, ad.id_person, ad.d_mnf, ad.d_out, "
                                         "ii.massa*as1.cnt, coalesce(g.cost_price, 0), g.marka, gm.s_identification from "
                                         "mnf_app.app_spec as1 join mnf_app.app_doc ad on ad.id = as1.id_app_doc join "
                                         "cmn_inventory_items.inventory_items ii on ii.id = as1.id_ii left join "
                                         "cmn_inventory_items.inventory_items g on g.id = as1.id_gds left join cmn_msm.msm gm "
                                         "on gm.id = g.id_msm where as1.id=") << sql::key(lineId) << " for update of as1");
        if (!l.next())
            throw ConflictError(QStringLiteral("Строку спецификации удалил другой пользователь."));
        const qint64 blank = values::keyOf(l.value(0));
        const double free = values::number(dm.scalar(sql::Sql("select coalesce(sum(count - reserve), 0) from stk_stocks.stock where id_ii=")
                                          << sql::key(blank)));
        const SubOrders open = openSubOrders(dm, lineId);
        // Shortage is the material need minus free stock over all warehouses minus what open
        // sub-orders bring. Example: need 10, free 4 and coming 3 give 3 to order.
        const double shortage = round6(values::number(l.value(6)) - free - open.coming);
        QStringList raised;
        // Open sub-orders the caller did not know of were created since it last looked. Their
        // existence refuses this call, so a shortage is not ordered twice.
        for (qint64 o : open.ids)
            if (!seen.contains(o))
                raised << QString::number(o);
        const QString unit = l.value(9).toString().trimmed();
        // Formatted in the Russian locale with the shortest exact digits and the unit appended.
        // Example: 2.5 with unit u gives "2,5 u".
        const auto amount = [&](double q) {
            return QLocale(QLocale::Russian).toString(q, 'f', QLocale::FloatingPointShortest)
                + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
        };
        const QString name = l.value(8).toString().trimmed();
        if (!raised.isEmpty()) {
            const QString told = QStringLiteral("Для этой строки только что создана заявка в производство № %1 (возможно, на "
                                                "другом рабочем месте)").arg(raised.join(QStringLiteral(", ")));
            if (shortage <= 0)
                throw UserError(told + QStringLiteral(": недостающее «%1» ею заказано, новая заявка не нужна.").arg(name));
            throw UserError(told + QStringLiteral(": ею заказано не всё, ещё не хватает «%1»: %2.\nЗаявка не создана: "
                                                  "выберите строку ещё раз, чтобы заказать остаток.")
                                       .arg(name, amount(shortage)));
        }
        if (shortage <= 0) {
            // Nothing is missing: the message names the newest open sub-order if there is one.
            if (!open.ids.isEmpty())
                throw UserError(QStringLiteral("Недостающее «%1» уже заказано: заявка в производство № %2.")
                                    .arg(name, QString::number(open.ids.constLast())));
            throw UserError(QStringLiteral("ТМЦ на складе уже хватает: заявка на заготовки не нужна."));
        }
        // The blank's first process by id decides the source material of the new sub-order's line.
        QSqlQuery pt = dm.select(sql::Sql("select pt.id_gds from mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ")
                                 << sql::key(blank) << " order by pt.id limit 1");
        if (!pt.next())
            throw UserError(QStringLiteral("Нет ТП для производства заготовок!"));
        // The sub-order copies the parent's customer, person and dates and points back to both the
        // parent order and this line, which is how openSubOrders finds it.
        id = dm.scalar(sql::Sql("INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out, id_app_doc, id_app_spec)VALUES(")
                       << sql::key(l.value(2)) << ", " << sql::key(l.value(3)) << ", "
                       << sql::date(l.value(4).toDate()) << ", " << sql::date(l.value(5).toDate()) << ","
                       << sql::key(l.value(1)) << "," << sql::key(lineId) << ") RETURNING id").toLongLong();
        // One line: the blank in the shortage amount, with no paint, price 0, and the blank's
        // cost_price as read above.
        dm.execute(sql::Sql("INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price)VALUES(")
                   << sql::key(blank) << ", " << sql::number(shortage) << ", " << sql::key(id) << ", 0,"
                   << sql::key(pt.value(0)) << ", 0, " << sql::decimal(values::exactDecimal(l.value(7))) << ")");
        // Asked after the insert for the same reason as in addLine.
        if (!processOf(dm, blank, values::keyOf(pt.value(0))))  // deleted meanwhile
            throw UserError(QStringLiteral("Нет ТП для производства заготовок!"));
    });
    return id;
}

qint64 createStockOrder(DataModule &dm, qint64 personId, qint64 userId)
{
    qint64 id = 0;
    dm.transaction([&] {
        const QDate today = QDate::currentDate();
        // Production and shipping date are both today.
        id = dm.scalar(sql::Sql("INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out, m_id)VALUES(1, ")
                       << sql::key(personId) << ", " << sql::date(today) << ", " << sql::date(today) << ", "
                       << sql::key(userId) << ") RETURNING id").toLongLong();
    });
    return id;
}

void chooseWarehouse(DataModule &dm, qint64 issueRowId, qint64 warehouseId)
{
    dm.transaction([&] {
        QSqlQuery r = dm.select(sql::Sql("select id_gds, cnt_gds, id_stock_res, accept::int, id_app_doc, id_app_spec from "
                                         "stk_stocks.spec_out where id=") << sql::key(issueRowId) << " for update");
        if (!r.next())
            throw ConflictError(QStringLiteral("Строку расхода удалил другой пользователь."));
        if (r.value(3).toInt() == 1)
            throw ConflictError(QStringLiteral("ТМЦ по этой строке уже отпущены: склад изменить нельзя."));
        const qint64 item = values::keyOf(r.value(0));
        const QString cntText = values::exactDecimal(r.value(1));
        const double cnt = values::number(r.value(1));
        const qint64 booked = values::keyOf(r.value(2));
        const stockledger::Document doc{0, 0, values::keyOf(r.value(4)), values::keyOf(r.value(5))};
        lockStock(dm, item, item);
        // Free stock is read only after lockStock holds every stock row of the item, so it cannot
        // change before the reserve is moved.
        QSqlQuery s = dm.select(sql::Sql("select count - reserve from stk_stocks.stock where id_ii=") << sql::key(item)
                                << " and id_stock=" << sql::key(warehouseId));
        // The row's own quantity counts as free on the warehouse it is already booked on. Example:
        // free 2 with the row's 5 booked there gives 7, enough; another warehouse with free 2 is
        // refused. A warehouse without a stock row of the item has 0 free.
        const double free = s.next() ? values::number(s.value(0)) + (booked == warehouseId ? cnt : 0) : 0;
        if (free + kEps < cnt)
            throw UserError(QStringLiteral("Недостаточно ТМЦ на складе!"));
        // Choosing the warehouse already booked moves no reserve; only id_stock_out is set below.
        if (booked != warehouseId) {
            // a row booked nowhere (older data) is reserved here for the first time
            stockledger::tell(dm, booked != 0 ? stockledger::Cause::Move : stockledger::Cause::Reservation, doc);
            if (booked != 0)
                dm.execute(sql::Sql("UPDATE stk_stocks.stock SET reserve=reserve-") << sql::decimal(cntText)
                           << " WHERE id_ii=" << sql::key(item) << " and id_stock=" << sql::key(booked));
            dm.execute(sql::Sql("UPDATE stk_stocks.stock SET reserve=reserve+") << sql::decimal(cntText)
                       << " WHERE id_ii=" << sql::key(item) << " and id_stock=" << sql::key(warehouseId));
        }
        // Both fields take the warehouse, so the row leaves from where it is reserved.
        dm.execute(sql::Sql("UPDATE stk_stocks.spec_out SET id_stock_out=") << sql::key(warehouseId)
                   << ", id_stock_res=" << sql::key(warehouseId) << " WHERE id=" << sql::key(issueRowId));
    });
}

bool launch(DataModule &dm, qint64 issueRowId)
{
    // Read outside any transaction and without locks; the claim inside the transaction below
    // decides whether the launch goes ahead.
    QSqlQuery r = dm.select(sql::Sql("select so.id_app_spec, so.accept::int, ii.id_nom, so.id_stock_out from stk_stocks.spec_out so "
                                     "join cmn_inventory_items.inventory_items ii on ii.id = so.id_gds where so.id=")
                            << sql::key(issueRowId));
    if (!r.next())
        throw ConflictError(QStringLiteral("Строку расхода удалил другой пользователь."));
    // Such a row returns false with nothing changed: one already issued, or one whose item has
    // id_nom 7.
    if (r.value(2).toInt() == 7 || r.value(1).toInt() == 1)
        return false;
    if (values::keyOf(r.value(3)) == 0)
        throw UserError(QStringLiteral("Необходимо указать склад отгрузки ТМЦ!"));
    const qint64 line = values::keyOf(r.value(0));
    dm.transaction([&] {
        // Conditional claim: only a reserved line (state 1) moves to state 2. A second launch
        // finds nothing to change and is told why below.
        QSqlQuery l = dm.select(sql::Sql("UPDATE mnf_app.app_spec SET state=2 WHERE id=") << sql::key(line)
                                << " and state=1 RETURNING id_ii, id_gds, id_ral");
        if (!l.next()) {
            QSqlQuery now = dm.select(sql::Sql("select state from mnf_app.app_spec where id=") << sql::key(line));
            if (!now.next())
                throw ConflictError(QStringLiteral("Строку заявки удалил другой пользователь."));
            // Already launched, or further on.
            if (now.value(0).toInt() >= 2)
                throw ConflictError(QStringLiteral("Строку уже запустили в работу (возможно, на другом рабочем месте)."));
            // Any other state, such as 0 after a release, ends with this message.
            throw UserError(QStringLiteral("Нет опреаций!"));
        }
        const qint64 product = values::keyOf(l.value(0));
        const qint64 gds = values::keyOf(l.value(1));
        const qint64 ral = values::keyOf(l.value(2));
        // every row of the line leaves from a warehouse: the chooser waits for this or is refused
        QSqlQuery rows = dm.select(sql::Sql("select id_gds, id_stock_out from stk_stocks.spec_out where id_app_spec=")
                                   << sql::key(line) << " order by id for update");
        while (rows.next()) {
            if (values::keyOf(rows.value(1)) != 0)
                continue;
            // A row of the line's paint gets its own message.
            if (ral > 0 && values::keyOf(rows.value(0)) == ral)
                throw UserError(QStringLiteral("Необходимо указать склад отгрузки для краски!"));
            throw UserError(QStringLiteral("Необходимо указать склад отгрузки ТМЦ!"));
        }
        // the process the line was entered with, only (of two of one pair, the first with operations)
        QSqlQuery pt = dm.select(sql::Sql("select pt.id from mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ")
                                 << sql::key(product) << " and coalesce(pt.id_gds, 0) = " << sql::key(gds)
                                 << " order by not exists (select 1 from mnf_operation.operation o where o.id_proc_tech = pt.id "
                                    "and o.id_type is not null), pt.id limit 1");
        if (!pt.next())
            throw UserError(QStringLiteral("Техпроцесс строки не найден: запустить её в работу нельзя. Строку можно "
                                           "удалить из заявки, резерв ТМЦ по ней будет снят."));
        // One tp_operation per operation of the process whose type row exists, each with done 0
        // and the line's count, inserted in the operations' own order. None inserted means nothing
        // to launch.
        if (dm.execute(sql::Sql("INSERT INTO mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, done, cnt, orderby) "
                                   "select as1.id, o.id_proc_tech, o.id, 0, as1.cnt, o.orderby from mnf_app.app_spec as1, "
                                   "mnf_operation.operation o join mnf_operation.operation_type ot on o.id_type = ot.id "
                                   "where as1.id=") << sql::key(line) << " and o.id_proc_tech=" << sql::key(pt.value(0))
                          << " order by o.orderby, o.id") == 0)
            throw UserError(QStringLiteral("Нет опреаций!\nУ техпроцесса строки нет операций: запустить её в работу нельзя. "
                                           "Строку можно удалить из заявки, резерв ТМЦ по ней будет снят."));
        // Every issue row of the line is marked issued.
        dm.execute(sql::Sql("UPDATE stk_stocks.spec_out SET accept=true WHERE id_app_spec=") << sql::key(line));
        // The material cost is the sum of price times quantity over the line's issue rows, each
        // cast to t_money, and 0 when there are none. Example: 10 at 2.5 and 4 at 3 give 37.
        dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET gds_price=(select coalesce(sum((so.price*so.cnt_gds)::t_money), 0) "
                            "from stk_stocks.spec_out so where so.id_app_spec=") << sql::key(line) << ") WHERE id="
                   << sql::key(line));
    });
    return true;
}

void resetWork(DataModule &dm, qint64 lineId)
{
    dm.transaction([&] {
        QSqlQuery l = dm.select(sql::Sql("select state, accept_stock, id_app_doc from mnf_app.app_spec where id=")
                                << sql::key(lineId) << " for update");
        if (!l.next())
            throw ConflictError(QStringLiteral("Строку спецификации удалил другой пользователь."));
        // A line already received into finished stock keeps its work.
        if (l.value(1).toInt() == 2)
            throw UserError(QStringLiteral("Строка уже принята на склад готовой продукции: работы по ней не очищаются."));
        const int state = l.value(0).toInt();
        const qint64 order = values::keyOf(l.value(2));
        if (state != 2 && state != 3)
            throw UserError(QStringLiteral("Очистить работы можно только у строки, запущенной в работу."));
        // the server keeps accepted records as well; this says it in the planner's words
        if (dm.scalar(sql::Sql("select count(*) from accounts_dep.smena where id_doc_item=") << sql::key(lineId)
                      << " and ok='ok'").toInt() > 0)
            throw UserError(QStringLiteral("Работы по строке уже приняты (записи журнала отмечены «ok»): очистить их нельзя."));
        // The line stays launched but with no progress: done, the stock acceptance, the job price
        // and the receiving warehouse are all cleared.
        dm.execute(sql::Sql("UPDATE mnf_app.app_spec SET done=0, state=2, accept_stock=0, job_price=0, id_stock_in=0 WHERE id=")
                   << sql::key(lineId));
        dm.execute(sql::Sql("UPDATE mnf_proc_tech.tp_operation SET done=0 WHERE app_spec_id=") << sql::key(lineId));
        // back where it left from, and reserved for the line again
        QSqlQuery out = dm.select(sql::Sql("select id_gds, id_stock_out, cnt_written, price from stk_stocks.spec_out where "
                                           "id_app_spec=") << sql::key(lineId) << " and cnt_written > 0 order by id for update");
        stockledger::tell(dm, stockledger::Cause::Return, {0, 0, order, lineId});
        while (out.next()) {
            const QString qty = values::exactDecimal(out.value(2));
            // The written-off amount goes back to the warehouse it left from, adding it to both
            // count and reserve, so it is again held for this line. The stock row is created if it
            // is gone; its price is used only then. Example: 3 back onto count 5, reserve 1 gives
            // count 8, reserve 4.
            dm.execute(sql::Sql("insert into stk_stocks.stock (id_stock, id_ii, count, reserve, price) values (")
                       << sql::key(out.value(1)) << ", " << sql::key(out.value(0)) << ", " << sql::decimal(qty) << ", "
                       << sql::decimal(qty) << ", " << sql::decimal(values::exactDecimal(out.value(3)))
                       << ") on conflict (id_stock, id_ii) do update set count = stk_stocks.stock.count + excluded.count, "
                          "reserve = stk_stocks.stock.reserve + excluded.reserve");
        }
        // Cleared so that a later reset of the same line, still in state 2, does not return the
        // amount twice.
        dm.execute(sql::Sql("UPDATE stk_stocks.spec_out SET cnt_written=0 WHERE id_app_spec=") << sql::key(lineId));
        // The distinct worker, day and shift cells the line's journal records touch, read before
        // those records are deleted so their hours can be booked again.
        struct Cell {
            QVariant worker;
            QDate day;
            QVariant shift;
        };
        QList<Cell> cells;
        QSqlQuery c = dm.select(sql::Sql("select w_id, data, smena from (select distinct w_id, data, smena from "
                                         "accounts_dep.smena where id_doc_item=") << sql::key(lineId)
                                << " and data is not null and w_id is not null) c order by w_id, date_trunc('month', data), "
                                   "smena, data");
        while (c.next())
            cells.append({c.value(0), c.value(1).toDate(), c.value(2)});
        const sql::Sql records = sql::Sql("(select id from accounts_dep.smena where id_doc_item=") << sql::key(lineId) << ")";
        // Rows that refer to the journal records go first, then the records themselves.
        dm.execute(sql::Sql("delete from accounts_dep.smena_gds_use where id_smena in ") << records);
        dm.execute(sql::Sql("delete from accounts_dep.person_temp where id_smena in ") << records);
        dm.execute(sql::Sql("delete from accounts_dep.smena where id_doc_item=") << sql::key(lineId));
        // each touched day cell: the hours of the worker's records that remain (the server's booking),
        // in the order of their month rows, which every booking of several cells keeps
        for (const Cell &cell : cells)
            dm.execute(sql::Sql("select accounts_dep.book_h_tabel(") << sql::key(cell.worker) << ", "
                       << sql::date(cell.day) << ", " << sql::key(cell.shift) << ")");
    });
}

}  // namespace orderflow
