#pragma once
#include <QString>

class ColumnStore;
class DataModule;

// Runs a query on the data module's own ODBC connection and reads the result in blocks of rows:
// columns bound once, each text converted once, decimals kept as their exact text. Throws
// SqlError as the data module's statements do.
void fetchInto(DataModule &dm, const QString &sql, ColumnStore &store);
