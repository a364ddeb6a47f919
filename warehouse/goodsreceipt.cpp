/*
 * Database actions behind the receipt of finished order lines, each run through
 * DataModule::transaction. toggle and chooseAll move lines between unchosen and chosen
 * (accept_stock 0 and 1) and fix their labour. receiveLine claims one chosen line (1 to 2),
 * averages its cost into the item's stock and writes the receipt line, the stock rows and the
 * item's cost price. Every change is conditioned on the state the caller expects, so a line
 * changed by someone else is left alone. roundCost turns the exact averages into hundredths
 * without going through floating point.
 */
#include "warehouse/goodsreceipt.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/stockledger.h"
#include "core/values.h"

#include <QSqlQuery>

namespace goodsreceipt {

namespace {

// Rolls the line's transaction back without an error for the user.
struct Skip {
    // Thrown inside the transaction and caught in receiveLine, so the outcome becomes a return
    // value instead of an error.
    Outcome outcome;
};

// The unit cost and its two shares, in hundredths.
struct Cost {
    // The three roundCost results kept as text: full unit cost, labour share and materials share.
    QString price, job, gds;
};

}  // namespace

QString roundCost(const QString &exact)
{
    // A sign is stripped and kept; the digits are rounded as a magnitude.
    QString t = exact.trimmed();
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    QString frac = point < 0 ? QString() : t.mid(point + 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // The fraction is padded to at least three digits, so rest always has a first digit: "1.2"
    // gives frac "200", digits "120" and rest "0".
    frac = frac.leftJustified(3, QLatin1Char('0'));
    QString digits = whole + frac.left(2);  // hundredths, as a whole number
    const QString rest = frac.mid(2);
    bool up = rest[0] > QLatin1Char('5');
    if (rest[0] == QLatin1Char('5')) {
        // A tie is a 5 followed only by zeros. It rounds toward an even last digit: for "2.125",
        // digits "212" stay as they are; for "2.135", digits "213" go up to "214".
        const bool tie = rest.mid(1).count(QLatin1Char('0')) == rest.size() - 1;
        up = !tie || (digits.back().digitValue() % 2 == 1);
    }
    if (up) {
        // The carry runs from the right through nines. For "9.995", digits "999" become "000",
        // then a 1 is prepended, giving "1000" and the result "10.00".
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits[i] == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    QString out = digits.left(digits.size() - 2);
    // Leading zeros of the whole part are stripped, keeping at least one: "007.5" gives "7.50",
    // and ".5" gives "0.50".
    while (out.size() > 1 && out.startsWith(QLatin1Char('0')))
        out.remove(0, 1);
    out += QLatin1Char('.') + digits.right(2);
    // A negative value that rounds to zero comes out unsigned: "-0.001" gives "0.00".
    if (negative && out != QLatin1String("0.00"))
        out.prepend(QLatin1Char('-'));
    return out;
}

void toggle(DataModule &dm, qint64 lineId, int seenAcceptStock)
{
    // Any other seen state, such as 2 (already received), is left alone without an error.
    if (seenAcceptStock != 0 && seenAcceptStock != 1)
        return;
    dm.transaction([&] {
        // Choosing sets the labour from the shift records now and needs the line to still be
        // unchosen and in state 3. Unchoosing puts the labour back to 0 and needs the line to
        // still be chosen.
        const sql::Sql st = seenAcceptStock == 0
            ? sql::Sql("update mnf_app.app_spec as2 set accept_stock=1, job_price=") << kLabourOfLine
                  << " where as2.id=" << sql::key(lineId) << " and as2.accept_stock=0 and as2.state=3"
            : sql::Sql("update mnf_app.app_spec set accept_stock=0, job_price=0 where id=") << sql::key(lineId)
                  << " and accept_stock=1";
        // No row matched, so the line's state differs from what the user saw; the throw leaves the
        // transaction.
        if (dm.execute(st) == 0)
            throw ConflictError(QStringLiteral("Строку уже изменил или принял на склад другой пользователь. Список обновлён."));
    });
}

int chooseAll(DataModule &dm)
{
    int n = 0;
    dm.transaction([&] {
        // One statement chooses every line in state 3 that is still unchosen. Lines that are
        // already chosen keep the labour fixed when they were chosen.
        n = dm.execute(sql::Sql("update mnf_app.app_spec as2 set accept_stock=1, job_price=") << kLabourOfLine
                       << " where as2.state=3 and as2.accept_stock=0");
    });
    return n;
}

Outcome receiveLine(DataModule &dm, qint64 orderId, qint64 lineId)
{
    try {
        dm.transaction([&] {
            // the order first (shared: deleting it waits), its warehouse as it is now
            QSqlQuery order = dm.select(sql::Sql("select id_department from stk_stocks.stock_in where id=")
                                        << sql::key(orderId) << " for share");
            if (!order.next())
                throw ConflictError(QStringLiteral("Приходный ордер удалил другой пользователь."));
            const qint64 warehouse = values::keyOf(order.value(0));
            // The claim moves the line from chosen to received and links it to the order, in the
            // same statement that returns its values. A line no longer chosen matches nothing and
            // is skipped as TakenElsewhere.
            QSqlQuery line = dm.select(sql::Sql("update mnf_app.app_spec set accept_stock=2, id_stock_in=")
                                       << sql::key(orderId) << " where id=" << sql::key(lineId)
                                       << " and accept_stock=1 and state=3 returning id_ii, done, job_price, gds_price, "
                                          "(job_price + gds_price)::t_money, id_app_doc");
            if (!line.next())
                throw Skip{Outcome::TakenElsewhere};
            const qint64 item = values::keyOf(line.value(0));
            const QString qText = values::exactDecimal(line.value(1));
            const QString jText = values::exactDecimal(line.value(2));
            const QString mText = values::exactDecimal(line.value(3));
            const QString lText = values::exactDecimal(line.value(4));
            const qint64 productionOrder = values::keyOf(line.value(5));
            // A count of 0 or less is skipped. The Skip also undoes the claim, so the line stays
            // chosen.
            if (qText.toDouble() <= 0)
                throw Skip{Outcome::ZeroQuantity};
            // the item is locked before its stock is read: two receipts of it average in turn (a
            // row referring to the item is not held up, as in an acceptance)
            dm.select(sql::Sql("select id from cmn_inventory_items.inventory_items where id=") << sql::key(item)
                      << " for no key update");
            // every row of the item counts; rows a purchase made carry no shares
            QSqlQuery stock = dm.select(
                sql::Sql("select c + ") << sql::decimal(qText) << ", (p*c + " << sql::decimal(lText)
                << ") / nullif(c + " << sql::decimal(qText) << ", 0), (jp*c + " << sql::decimal(jText) << ") / nullif(c + "
                << sql::decimal(qText) << ", 0), (gp*c + " << sql::decimal(mText) << ") / nullif(c + " << sql::decimal(qText)
                << ", 0) from (select coalesce(max(price), 0) p, coalesce(max(job_price), 0) jp, coalesce(max(gds_price), 0) "
                   "gp, coalesce(sum(count), 0) c from stk_stocks.stock where id_ii=" << sql::key(item) << ") s");
            stock.next();
            const QString total = values::exactDecimal(stock.value(0));
            // The new total over all warehouses must be positive, or no average exists. This
            // UserError is not a Skip, so it leaves receiveLine.
            if (total.toDouble() <= 0)
                throw UserError(QStringLiteral("Строку нельзя принять: остаток продукции на складах с учётом этой строки "
                                               "не больше нуля (%1), себестоимость не определена.").arg(total));
            const Cost cost{roundCost(values::exactDecimal(stock.value(1))), roundCost(values::exactDecimal(stock.value(2))),
                            roundCost(values::exactDecimal(stock.value(3)))};
            // The receipt line stores the quantity and the line's total cost as price; the window
            // divides them back into a unit price.
            const qint64 received = dm.scalar(sql::Sql("INSERT INTO stk_stocks.spec_in(id_gds, id_stock_in, id_msm, cnt_gds, price, "
                                                       "id_app_spec, accept) VALUES(") << sql::key(item) << ", "
                                              << sql::key(orderId) << ", 4, " << sql::decimal(qText) << ", "
                                              << sql::decimal(lText) << ", " << sql::key(lineId) << ", true) returning id")
                                        .toLongLong();
            stockledger::tell(dm, stockledger::Cause::GoodsReceipt, {orderId, received, productionOrder, lineId});
            // the warehouse's row takes its count and its cost in one change: one movement
            dm.execute(sql::Sql("insert into stk_stocks.stock (id_stock, id_ii, count, price, job_price, gds_price) values (")
                       << sql::key(warehouse) << ", " << sql::key(item) << ", " << sql::decimal(qText) << ", "
                       << sql::decimal(cost.price) << ", " << sql::decimal(cost.job) << ", " << sql::decimal(cost.gds)
                       << ") on conflict (id_stock, id_ii) do update set count = stk_stocks.stock.count + excluded.count, "
                          "price = excluded.price, job_price = excluded.job_price, gds_price = excluded.gds_price");
            // Every warehouse row of the item gets the same cost, which keeps the max used above
            // equal to that cost.
            dm.execute(sql::Sql("UPDATE stk_stocks.stock SET price=") << sql::decimal(cost.price) << ", job_price="
                       << sql::decimal(cost.job) << ", gds_price=" << sql::decimal(cost.gds) << " WHERE id_ii="
                       << sql::key(item));
            dm.execute(sql::Sql("UPDATE cmn_inventory_items.inventory_items set cost_price = ") << sql::decimal(cost.price)
                       << " WHERE id=" << sql::key(item));
            // The line's shift records are marked as accounted.
            dm.execute(sql::Sql("UPDATE accounts_dep.smena SET ok='ok' where id_doc_item=") << sql::key(lineId));
        });
    } catch (const Skip &s) {
        return s.outcome;
    }
    // Reached only when the transaction finished without a Skip.
    return Outcome::Received;
}

}  // namespace goodsreceipt
