#include "warehouse/stockmoves.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/stockledger.h"

#include <QSqlQuery>
#include <algorithm>

namespace stockmoves {

double acceptLine(DataModule &dm, qint64 lineId)
{
    double average = 0;
    dm.transaction([&] {
        // the order first (shared: a delete of the order waits), then the line is claimed
        QSqlQuery line = dm.select(sql::Sql("select si.id_gds, si.cnt_gds, si.price, so.id_department, si.id_stock_in "
                                            "from stk_stocks.spec_in si join stk_stocks.stock_in so on so.id = si.id_stock_in "
                                            "where si.id=") << sql::key(lineId) << " for share of so");
        if (!line.next())
            throw ConflictError(QStringLiteral("Строку спецификации удалил другой пользователь."));
        const qint64 item = line.value(0).toLongLong();
        const QString qText = line.value(1).toString();
        const double q = qText.toDouble();
        const double p = line.value(2).toString().toDouble();
        const qint64 warehouse = line.value(3).toLongLong();
        const qint64 order = line.value(4).toLongLong();
        if (dm.execute(sql::Sql("update stk_stocks.spec_in set accept=true where id=") << sql::key(lineId)
                       << " and accept=false") == 0)
            throw ConflictError(QStringLiteral("Строка уже принята на склад (возможно, другим пользователем)."));
        // told before the item is held: what is sent while it is held, others wait for
        stockledger::tell(dm, stockledger::Cause::Acceptance, {order, lineId});
        // the item is locked before its cost and count are read: two acceptances of one item
        // average one after the other, never from the same old state; a reservation of it (whose
        // issue row refers to the item) is not held up, so it never waits crosswise with this
        dm.select(sql::Sql("select id from cmn_inventory_items.inventory_items where id=") << sql::key(item)
                  << " for no key update");
        QSqlQuery stock = dm.select(sql::Sql("select coalesce(max(price), 0), coalesce(sum(count), 0) "
                                             "from stk_stocks.stock where id_ii=") << sql::key(item));
        stock.next();
        const double P = stock.value(0).toString().toDouble();
        const double C = stock.value(1).toString().toDouble();
        if (C + q <= 0)
            throw UserError(QStringLiteral("Строку нельзя принять: остаток ТМЦ на складах с учётом этой строки "
                                           "не больше нуля (%1), средняя цена не определена.").arg(C + q));
        average = (P * C + p * q) / (C + q);
        // One statement while the item is held: the balance of the order's warehouse (at most
        // one row per warehouse and item, the database keeps it unique), the new cost on the
        // item's other rows and in the catalogue.
        dm.execute(sql::Sql("with balance as (insert into stk_stocks.stock (id_stock, id_ii, count, price) values (")
                   << sql::key(warehouse) << ", " << sql::key(item) << ", " << sql::decimal(qText) << ", "
                   << sql::number(average) << ") on conflict (id_stock, id_ii) do update set count = "
                   << "stk_stocks.stock.count + excluded.count, price = excluded.price returning id), others as ("
                   << "update stk_stocks.stock set price=" << sql::number(average) << " where id_ii=" << sql::key(item)
                   << " and id not in (select id from balance)) update cmn_inventory_items.inventory_items set "
                   << "cost_price = " << sql::number(average) << " where id=" << sql::key(item));
    });
    return average;
}

bool hasAcceptedLines(DataModule &dm, qint64 orderId)
{
    return dm.scalar(sql::Sql("select count(si.id) as cnt from stk_stocks.spec_in si where si.id_stock_in = ")
                     << sql::key(orderId) << " and si.accept=true").toInt() > 0;
}

void deleteOrder(DataModule &dm, qint64 orderId)
{
    dm.transaction([&] {
        // the order is locked first: an acceptance of one of its lines waits or has finished
        if (!dm.select(sql::Sql("select id from stk_stocks.stock_in where id=") << sql::key(orderId) << " for update").next())
            throw ConflictError(QStringLiteral("Ордер уже удалил другой пользователь."));
        if (hasAcceptedLines(dm, orderId))
            throw UserError(QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
        dm.execute(sql::Sql("update stk_purchase.purchase_spec set state=1 where state=2 and id in (select "
                            "id_purchase_spec from stk_stocks.spec_in where id_stock_in=") << sql::key(orderId) << ")");
        dm.execute(sql::Sql("delete from stk_stocks.stock_in where id=") << sql::key(orderId));
    });
}

void deleteLine(DataModule &dm, qint64 lineId)
{
    dm.transaction([&] {
        QSqlQuery q = dm.select(sql::Sql("delete from stk_stocks.spec_in where id=") << sql::key(lineId)
                                << " and accept=false returning id_purchase_spec");
        if (!q.next()) {
            const bool exists = dm.scalar(sql::Sql("select count(*) from stk_stocks.spec_in where id=") << sql::key(lineId)).toInt() > 0;
            if (exists)
                throw UserError(QStringLiteral("Невозможно удалить принятую строку спецификации!"));
            throw ConflictError(QStringLiteral("Строку уже удалил другой пользователь."));
        }
        if (!q.value(0).isNull())
            dm.execute(sql::Sql("update stk_purchase.purchase_spec set state=1 where state=2 and id=")
                       << sql::key(q.value(0)));
    });
}

int takePurchaseLines(DataModule &dm, qint64 orderId, const QList<qint64> &purchaseLines)
{
    int taken = 0;
    // claimed in the order of their ids, whatever order they were chosen in: two storekeepers
    // taking the same lines never wait on each other crosswise
    QList<qint64> byId = purchaseLines;
    std::sort(byId.begin(), byId.end());
    dm.transaction([&] {
        for (qint64 id : std::as_const(byId)) {
            if (dm.execute(sql::Sql("update stk_purchase.purchase_spec set state=2 where id=") << sql::key(id)
                           << " and state=1") == 0)
                continue;  // another storekeeper took it first
            dm.execute(sql::Sql("insert into stk_stocks.spec_in(id_gds, id_stock_in, id_msm, cnt_gds, price, "
                                "id_purchase_spec) select ps.id_gds, ") << sql::key(orderId)
                       << ", ii.id_msm, ps.cnt, ps.gds_price, ps.id from stk_purchase.purchase_spec ps join "
                          "cmn_inventory_items.inventory_items ii on ii.id = ps.id_gds where ps.id=" << sql::key(id));
            ++taken;
        }
    });
    return taken;
}

void togglePurchaseLine(DataModule &dm, qint64 lineId, int seenState)
{
    if (seenState != 0 && seenState != 1)
        return;  // a line on stock stays there
    dm.transaction([&] {
        if (dm.execute(sql::Sql("update stk_purchase.purchase_spec set state=") << sql::integer(1 - seenState)
                       << " where id=" << sql::key(lineId) << " and state=" << sql::integer(seenState)) == 0)
            throw ConflictError(QStringLiteral("Состояние строки уже изменил другой пользователь. Список обновлён."));
    });
}

}  // namespace stockmoves
