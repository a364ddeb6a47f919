#pragma once
#include "ui/widgets.h"

class Dataset;
class DataModule;

// A lookup box over a whole directory table of its own (sorted by s_caption, showing s_caption,
// key id), opened for each showing of its edit window and closed with it.
class TableLookup : public LookupCombo {
    Q_OBJECT
public:
    // listField: the column shown (s_caption unless given); where: a fixed condition of the
    // program's ("id < 2").
    TableLookup(DataModule *dm, const QString &table, QWidget *parent = nullptr,
                const QString &listField = QStringLiteral("s_caption"), const QString &where = QString());
    // Reads the table afresh, keeping the current choice.
    void openTable();
    void closeTable();
    Dataset *table() const { return m_table; }

private:
    Dataset *m_table;
    QString m_listField;
};
