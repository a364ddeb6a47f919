#pragma once
#include <QDate>
#include <QString>

class TDataModule6;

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

// Records work on the line's next pending task (lowest number first): the record, the worker's
// timesheet cell, the task's and the line's progress (the line's counter starts again for the
// next task; state 3 when none is left) and, on the route's first task, the write-off of the
// line's material and paint from the warehouses they were issued from. Returns the record id.
qint64 saveNew(TDataModule6 &dm, const NewRecord &r);

// Changes a record's worker and hours; the timesheet cells of the record's own date and shift
// are booked again for the old worker and the new one.
void change(TDataModule6 &dm, qint64 recordId, qint64 worker, const QString &hours);

}  // namespace shiftwork
