#pragma once
#include <QtGlobal>

class DataModule;

// The server writes a movement for every change of stock (stk_stocks.movement); an action tells
// it why and for which document before it moves stock. What is told holds for the rest of the
// action's transaction, until told again; stock changed without it is "outside the client".
namespace stockledger {

enum class Cause { Opening, Acceptance, Reservation, Move, Release, WriteOff, Return, GoodsReceipt };

// The document a movement comes from; 0: none.
struct Document {
    qint64 receipt = 0;       // stk_stocks.stock_in: purchase or finished-goods receipt order
    qint64 receiptLine = 0;   // stk_stocks.spec_in
    qint64 order = 0;         // mnf_app.app_doc
    qint64 orderLine = 0;     // mnf_app.app_spec
    qint64 shiftRecord = 0;   // accounts_dep.smena
};

// Told inside the action's transaction only: outside one it would end with this statement and
// the movements would name nothing (InternalError).
void tell(DataModule &dm, Cause cause, const Document &doc);

}  // namespace stockledger
