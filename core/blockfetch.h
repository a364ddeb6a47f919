#pragma once
#include <QString>

class ColumnStore;
class DataModule;

// Runs a query on the data module's own ODBC connection and reads the result in blocks of rows:
// one SELECT through a cursor, FETCH by FETCH (in the user's action when one is open, else in a
// transaction of its own), anything else as one result; columns bound once, each text converted
// once, decimals kept as their exact text. Throws SqlError as the data module's statements do,
// the cursor closed and a transaction of its own rolled back.
void fetchInto(DataModule &dm, const QString &sql, ColumnStore &store);
