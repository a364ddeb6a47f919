#pragma once
#include "core/columns.h"
#include "core/rowfilter.h"
#include "core/sortindex.h"
#include "core/sql.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

class DataModule;

// A query read whole into memory with a static cursor, as the windows expect of their lists:
// named parameters, open / close / reopen, field access by name, a client-side filter and sort
// expression, a current row number, locate by key. Grids show its visible (filtered, sorted)
// rows through a model of the widget kit.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class Kind { Integer, Decimal, Text, Date, DateTime, Other };

    Dataset(DataModule *dm, const QString &name, const QString &sql = QString(),
            QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    DataModule *dataModule() const { return m_dm; }

    // Stored SQL with :name parameters.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql.text(); }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    // Reads every row; throws SqlError (InternalError when a parameter has no value). Keeps the
    // filter and sort expressions across reopens.
    void open();
    void close();
    void reopen()
    {
        close();
        open();
    }
    bool isOpen() const { return m_open; }
    // Reads the rows again as they are now and keeps the user's place: the filter, search and
    // sort, and the current row by its id (among rows of one id, the one whose other id_ fields
    // match; without an id field, by all its id_ fields), else the row at the same position or
    // the last one. A failed read changes nothing and is thrown. A closed dataset stays closed.
    void refresh();

    // Tables the query reads that its text does not name (those a server function reads),
    // schema-qualified; the live lists read the others from the text.
    void alsoReads(const QStringList &tables) { m_alsoReads = tables; }
    const QStringList &declaredTables() const { return m_alsoReads; }

    // Fields.
    int fieldCount() const { return int(m_fieldNames.size()); }
    QString fieldName(int i) const { return m_fieldNames.at(i); }
    int fieldIndex(const QString &name) const;  // -1 when missing
    Kind fieldKind(int i) const { return m_kinds.at(size_t(i)); }

    // Visible rows and the cursor (record numbers count from 1; 0 when the list is empty).
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    int recNo() const { return m_cur < 0 ? 0 : m_cur + 1; }
    void setRecNo(int recNo);  // clamps into the list
    int currentRow() const { return m_cur; }
    void setCurrentRow(int row);
    void first() { setCurrentRow(0); }
    void last() { setCurrentRow(recordCount() - 1); }
    bool next();   // false at the end (cursor stays on the last row)
    bool prior();  // false at the start
    bool eof() const { return m_eof; }

    // Values of the current row; a missing field or an empty list gives a null value.
    QVariant value(const QString &field) const;
    QVariant value(int visibleRow, int field) const;
    QString asString(const QString &field) const;
    int asInt(const QString &field) const;  // booleans arrive as "1"/"0" text
    // A key exactly (numeric(15,0) keys arrive as text); 0 when null or not a whole number.
    qint64 asKey(const QString &field) const;
    double asDouble(const QString &field) const;
    QString asDecimalText(const QString &field) const;  // exact value, "." as separator
    bool isNull(const QString &field) const;
    // The current row's version as read with it (its row_version field): what a change of the
    // row is written over. A list without that field is a fault of the program.
    sql::RowVersion rowVersion() const;

    bool locate(const QString &field, const QVariant &value);  // moves the cursor on success

    // Client-side filter (see RowFilter); throws UserError on an expression it cannot read.
    void setFilter(const QString &expr);
    const QString &filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // The user's search (a search box), apart from the list's own filter above: a row is shown
    // when it passes both, so clearing the search never drops the list's own condition. Empty:
    // no search. Throws UserError as setFilter does.
    void setSearch(const QString &expr);
    const QString &search() const { return m_searchText; }

    // Client-side sort: "marka, s_nom ASC", "d_date DESC, s_person_caption ASC"; empty = as read.
    void setSort(const QString &expr);
    const QString &sort() const { return m_sortText; }

signals:
    // Around every change of the visible rows (open, close, filter, sort).
    void aboutToReset();
    void reset();
    void currentChanged(int row);
    void opened();
    void closed();

private:
    // Puts the fetched rows in place (the expressions set apply to them) and makes `current`
    // (which sees the new visible rows) or else the first row the current one.
    void adopt(ColumnStore &&rows, const std::function<int()> &current = {});
    void applyView(bool keepCurrent, const std::function<int()> &current = {});
    // The rows of `rows` (in their order) that pass the filter.
    std::vector<int> passing(const RowFilter &filter, const std::vector<int> &rows) const;
    int lookupField(const QString &name) const;

    DataModule *m_dm;
    QString m_name;
    sql::Template m_sql;
    QVariantMap m_params;
    bool m_open = false;

    QStringList m_fieldNames;
    std::vector<Kind> m_kinds;
    ColumnStore m_store;  // column-major, packed: a filter or sort scans one column

    std::vector<int> m_order;    // all rows in sort order
    std::vector<int> m_visible;  // rows passing the filter, in sort order
    int m_cur = -1;
    bool m_eof = true;

    QString m_filterText;
    bool m_filtered = false;
    RowFilter m_filter;
    QString m_searchText;
    RowFilter m_search;

    QStringList m_alsoReads;

    QString m_sortText;
    std::vector<SortIndex::Key> m_sort;
    SortIndex m_index;
};

// Closes a dataset when the scope ends, however it ends: a query read for one showing or one
// report.
class DatasetCloser {
public:
    explicit DatasetCloser(Dataset &ds) : m_ds(ds) {}
    ~DatasetCloser() { m_ds.close(); }
    DatasetCloser(const DatasetCloser &) = delete;
    DatasetCloser &operator=(const DatasetCloser &) = delete;

private:
    Dataset &m_ds;
};
