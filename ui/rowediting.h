#pragma once
#include <QString>
#include <QStringList>

class Dataset;

// Every window that writes rows of one table ("Записать"): the edit windows of the directories
// (EditForm) and the others that add or change one row. A change of an existing row is written
// only over the version the user saw (sql::Statement::update, DataModule::updateRow); what an
// editor declares here lets the kit's shared behaviours be checked over all of them.
class RowEditor {
public:
    virtual ~RowEditor() = default;
    // The table whose rows it writes.
    virtual const char *editedTable() const = 0;
    // False for a window that only adds rows.
    virtual bool changesRows() const = 0;
    // The row it changes (0 while adding).
    virtual qint64 editedRowId() const = 0;
    // Its text columns stored exactly as typed (not trimmed).
    virtual QStringList asTypedColumns() const { return {}; }
    // "Записать" as the user clicks it.
    virtual void saveRow() = 0;
};

// A window listing rows that opens its editor on the current one ("Изменить", double click).
class RowLister {
public:
    virtual ~RowLister() = default;
    // The list; its current row is the one "Изменить" opens.
    virtual Dataset &listedRows() = 0;
    // "Изменить" as the user clicks it.
    virtual void changeCurrentRow() = 0;
};
