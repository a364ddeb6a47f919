#pragma once
#include <QList>
#include <QString>

class DataModule;

// What moves order lines through their states, each one user action in one transaction and safe
// with two workstations at once: the line is claimed (UPDATE … WHERE <expected state>) and the
// stock it books is locked before free stock is read. Free stock of an item is Σ(count − reserve)
// over its warehouses; a reservation is booked on concrete stock rows and later issued from the
// warehouse chosen for each issue row. No windows here: refusals are thrown (UserError,
// ConflictError).
namespace orderflow {

// A line is stranded when it is reserved (state 1, nothing issued) but its product has no process
// from its source material with an operation to do any more (data from before processes and
// their last operations in use were kept): it can never be launched, so deleting it (or its
// order) is allowed and gives its reserve back.
bool stranded(DataModule &dm, qint64 lineId);
struct OrderLines {
    int inWork = 0;    // lines that keep the order: past state 0 and not stranded
    int stranded = 0;  // stranded lines whose reserve a delete of the order gives back
};
OrderLines linesOfOrder(DataModule &dm, qint64 orderId);

// Deletes an order none of whose lines has left state 0, stranded lines aside (their reserve is
// given back).
void deleteOrder(DataModule &dm, qint64 orderId);
// Deletes a line still in state 0, or a stranded one giving back its reserve.
void deleteLine(DataModule &dm, qint64 lineId);

struct NewLine {
    qint64 order = 0, item = 0, paint = 0, source = 0;
    QString cnt, price, costPrice;  // as typed / as read
};
// Adds a line in state 0; the product is refused when the order lists it already, or when it has
// no process from that source material (any more).
qint64 addLine(DataModule &dm, const NewLine &line);

struct Reservation {
    bool reserved = false;
    double gdsShort = 0;  // need − free stock of the source material when short
    double ralShort = 0;  // the same for the paint
    int gdsType = 0;      // item type of the source material
    QString gdsName, gdsUnit, ralName, ralUnit;  // what is short, for the message
};
// Reserves a line in state 0: when the free stock of its source material (and paint) suffices,
// books it on the rows with the most free stock (one issue row per warehouse booked), state 1.
// When short, nothing is written and the shortages are returned.
Reservation reserve(DataModule &dm, qint64 lineId);

// Production sub-orders raised for the line whose blanks are not yet received into stock, and
// how much of the line's source material they will bring.
struct SubOrders {
    QList<qint64> ids;
    double coming = 0;
};
SubOrders openSubOrders(DataModule &dm, qint64 lineId);
// Raises a sub-order for what the line is short of its source material (its blank) beyond free
// stock and what its open sub-orders bring, one line for that quantity at price 0. Refused,
// nothing written, when nothing is missing any more, or when a sub-order the user was not told
// of (`seen`) was raised meanwhile (another workstation, a second click): the user is asked
// again with the figures as they are now. Returns the new order's id.
qint64 createSubOrder(DataModule &dm, qint64 lineId, const QList<qint64> &seen);
// An empty order for production to stock (customer 1), the person as executor, today's dates.
qint64 createStockOrder(DataModule &dm, qint64 personId, qint64 userId);

// Gives an unissued issue row its warehouse, moving its reservation there; refused when that
// warehouse's free stock (plus what this row already holds there) is below the row's quantity.
void chooseWarehouse(DataModule &dm, qint64 issueRowId, qint64 warehouseId);

// Launches the issue row's line (state 1 → 2): one task per operation of the line's own
// process, every issue row of the line issued, material cost = all its rows. False when there is
// nothing to do (row issued, kind 7).
bool launch(DataModule &dm, qint64 issueRowId);

// Work reset of a launched or done line not yet received into stock: nothing done on it or its
// tasks, the finished-goods choice cleared, what shift work wrote off returned to the warehouses
// it left (reserved for the line again), its shift records with their material use and brigade
// removed, and the timesheet cells of those records rebooked from the records that remain.
void resetWork(DataModule &dm, qint64 lineId);

}  // namespace orderflow
