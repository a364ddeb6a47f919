#pragma once
#include <QList>
#include <QString>

class DataModule;

// What moves stock and purchase lines, each one user action in one transaction, safe with two
// workstations at once: a row is claimed (UPDATE … WHERE <expected state>) or locked before
// anything is read from it. No windows here: refusals are thrown (UserError, ConflictError).
namespace stockmoves {

// Accepts a receipt line into its order's warehouse at the moving-average cost:
// A = (P·C + p·q) / (C + q) in double precision, P the item's common unit cost and C its count
// over all warehouses; the warehouse's row gains q, every row of the item and its cost_price
// take A. Returns A. A line already accepted (here or at another workstation) is a
// ConflictError; C + q ≤ 0 a UserError, nothing written.
double acceptLine(DataModule &dm, qint64 lineId);

// Whether an order has lines accepted into stock (then it cannot be deleted).
bool hasAcceptedLines(DataModule &dm, qint64 orderId);

// Deletes a receipt order none of whose lines is accepted; its lines taken from purchase
// requests go back to "Закупка".
void deleteOrder(DataModule &dm, qint64 orderId);

// Deletes an unaccepted receipt line; a line taken from a purchase request returns it to
// "Закупка".
void deleteLine(DataModule &dm, qint64 lineId);

// Takes purchase lines in state "Закупка" into a receipt order: each is claimed (state 1 -> 2)
// before its receipt line is written. Returns how many were taken; lines another workstation
// took first are skipped.
int takePurchaseLines(DataModule &dm, qint64 orderId, const QList<qint64> &purchaseLines);

// Toggles a purchase line between "Оформление" (0) and "Закупка" (1) from the state the user
// saw; a line taken meanwhile (2) or changed by someone else is left as it is (ConflictError).
void togglePurchaseLine(DataModule &dm, qint64 lineId, int seenState);

}  // namespace stockmoves
