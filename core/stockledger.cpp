/*
 * Tells the PostgreSQL server why the stock changes that follow happen and which documents they
 * come from. tell() writes the cause and five document ids in one select of set_config calls, each
 * local to the current transaction.
 */
#include "core/stockledger.h"

#include "core/datamodule.h"
#include "core/errors.h"

namespace stockledger {

namespace {

sql::Value causeName(Cause c)
{
    // Maps each Cause to the text the server setting holds; a value outside the enum reaches the
    // InternalError.
    switch (c) {
    case Cause::Opening: return sql::text(QStringLiteral("opening"));
    case Cause::Acceptance: return sql::text(QStringLiteral("acceptance"));
    case Cause::Reservation: return sql::text(QStringLiteral("reservation"));
    case Cause::Move: return sql::text(QStringLiteral("move"));
    case Cause::Release: return sql::text(QStringLiteral("release"));
    case Cause::WriteOff: return sql::text(QStringLiteral("writeoff"));
    case Cause::Return: return sql::text(QStringLiteral("return"));
    case Cause::GoodsReceipt: return sql::text(QStringLiteral("goods_receipt"));
    }
    throw InternalError(QStringLiteral("stockledger: unknown cause"));
}

// Every document setting is written each time, so one told before in the same action never
// stays behind.
sql::Value id(qint64 v) { return sql::text(v > 0 ? QString::number(v) : QString()); }

}  // namespace

void tell(DataModule &dm, Cause cause, const Document &doc)
{
    // Refused outside a transaction: a transaction-local setting would end with this very
    // statement.
    if (!dm.inTransaction())
        throw InternalError(QStringLiteral("stockledger::tell outside the action's transaction"));
    // The third argument true makes each setting local to the transaction; an id of 0 is written
    // as empty text, clearing whatever was told earlier.
    dm.execute(sql::Sql("select set_config('plenor.stock_cause', ") << causeName(cause)
               << ", true), set_config('plenor.stock_receipt', " << id(doc.receipt)
               << ", true), set_config('plenor.stock_receipt_line', " << id(doc.receiptLine)
               << ", true), set_config('plenor.stock_order', " << id(doc.order)
               << ", true), set_config('plenor.stock_order_line', " << id(doc.orderLine)
               << ", true), set_config('plenor.stock_shift_record', " << id(doc.shiftRecord) << ", true)");
}

}  // namespace stockledger
