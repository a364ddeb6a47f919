#pragma once
#include "ui/widgets.h"

class Dataset;
class TDataModule6;

// A lookup box over a whole directory table of its own (sorted by s_caption, showing s_caption,
// key id), opened for each showing of its edit window and closed with it.
class TableLookup : public LookupCombo {
    Q_OBJECT
public:
    TableLookup(TDataModule6 *dm, const QString &table, QWidget *parent = nullptr);
    // Reads the table afresh, keeping the current choice.
    void openTable();
    void closeTable();
    Dataset *table() const { return m_table; }

private:
    Dataset *m_table;
};
