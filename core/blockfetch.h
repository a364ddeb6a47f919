#pragma once
#include <QString>
#include <QStringList>

class ColumnStore;
class DataModule;

// Runs a query on the data module's own ODBC connection and reads the result in blocks of rows:
// one SELECT through a cursor, FETCH by FETCH (in the user's action when one is open, else in a
// transaction of its own), anything else as one result; columns bound once, each text converted
// once, decimals kept as their exact text. Throws SqlError as the data module's statements do,
// the cursor closed and a transaction of its own rolled back.
void fetchInto(DataModule &dm, const QString &sql, ColumnStore &store);

// A SELECT's rows come as one record text each, taken apart in the client (a value of a form
// the client does not know: the list is read again cell by cell). For tests: each such read
// checked against a read of the same rows cell by cell through the driver.
namespace rowreading {
void setChecked(bool on);
// What differed since the last call (one line per list), and how many lists went cell by cell.
QStringList differences();
int fallbacks();
}  // namespace rowreading
