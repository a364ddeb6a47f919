#pragma once
#include "core/sql.h"

#include <QDate>
#include <QString>

class DataModule;

// What a shift record does to the line, its route, the stock and the timesheet, each save one
// transaction safe with two masters at once: the line is locked, its pending task read again
// and the quantity checked against it. No windows here: refusals are thrown (UserError,
// ConflictError).
namespace shiftwork {

struct NewRecord {
    qint64 worker = 0;
    qint64 line = 0;  // mnf_app.app_spec.id, launched
    QString qty, rejects, hours;  // as typed
    QDate day;
    int shift = 1;  // 1..3, 4 = overtime
};

struct Saved {
    qint64 id = 0;
    // What the write-off could not find (a norm raised after launch and no free stock left),
    // for the master; empty when everything was written off.
    QString shortage;
};

// Records work on the line's next pending task (lowest number first): the record, the worker's
// timesheet cell, the task's and the line's progress (the line's counter starts again for the
// next task; state 3 when none is left) and, on the route's first task, the write-off of the
// line's material and paint: what was issued for the line first, then the free stock of the
// warehouses it was issued from. A shortage never stops the record. An empty quantity is 0:
// hours without finished pieces.
Saved saveNew(DataModule &dm, const NewRecord &r);

// Changes a record's worker and hours, over the record's version the master saw (a record
// another master changed meanwhile is a ConflictError); the timesheet cells of the record's own
// date and shift are booked again for the old worker and the new one.
void change(DataModule &dm, qint64 recordId, const sql::RowVersion &seen, qint64 worker, const QString &hours);

struct MaterialRoom {
    double used = 0;   // already booked for the record
    double limit = 0;  // norm per piece × the record's pieces
    double avail = 0;  // free + reserved remainder the server reports for the record
};
// What a material may still be booked for a record: the paint's norm is the product's colour
// quantity (its attribute row, else its paint consumption), another material's the operation
// turning it into the product (else the product's material per piece).
MaterialRoom materialRoom(DataModule &dm, qint64 recordId, qint64 material, bool paint);
// Books material use for a record, checked again against the norm and the remainder under the
// record's lock (two entries at once cannot both pass).
void addMaterialUse(DataModule &dm, qint64 recordId, qint64 material, bool paint, double qty);

}  // namespace shiftwork
