#pragma once
#include <QAbstractTableModel>
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <vector>

class TDataModule6;

// A query read whole into memory with a static cursor, as the windows expect of their lists:
// named parameters, open / close / reopen, field access by name, a client-side filter and sort
// expression, a current row number, locate by key. It serves grids as a table model whose
// rows are the visible (filtered, sorted) rows.
class Dataset : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Integer, Decimal, Text, Date, DateTime, Other };

    Dataset(TDataModule6 *dm, const QString &name, const QString &sql = QString(),
            QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    TDataModule6 *dataModule() const { return m_dm; }

    // Stored SQL with :name parameters.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    // Reads every row; throws SqlError. Keeps filter and sort expressions across reopens.
    void open();
    void close();
    void reopen() { close(); open(); }
    bool isOpen() const { return m_open; }

    // Fields.
    int fieldCount() const { return int(m_fieldNames.size()); }
    QString fieldName(int i) const { return m_fieldNames.at(i); }
    int fieldIndex(const QString &name) const;  // -1 when missing
    Kind fieldKind(int i) const { return m_kinds.at(i); }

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
    int asInt(const QString &field) const;           // booleans arrive as "1"/"0" text
    double asDouble(const QString &field) const;
    QString asDecimalText(const QString &field) const;  // exact value, "." as separator
    bool isNull(const QString &field) const;

    bool locate(const QString &field, const QVariant &value);  // moves the cursor on success

    // Client-side filter: conditions like "s_caption like 'ab%'", "id_nom=5", "tp_cnt>0",
    // joined by "and" / "or". Throws UserError on an expression it cannot read.
    void setFilter(const QString &expr);
    const QString &filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Client-side sort: "marka, s_nom ASC", "d_date DESC, s_person_caption ASC"; empty = as read.
    void setSort(const QString &expr);
    const QString &sort() const { return m_sortText; }

    // Model.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // How a cell reads on screen: decimals exactly with trailing zeros dropped and the locale's
    // separator, dates as dd.MM.yyyy.
    static QString displayText(const QVariant &v, Kind kind);

signals:
    void currentChanged(int row);
    void opened();
    void closed();

private:
    struct Cond {
        enum Op { Like, Eq, Ne, Gt, Lt, Ge, Le } op = Eq;
        enum LikeKind { Prefix, Contains, Suffix, Exact, Pattern } like = Exact;
        int field = -1;
        QString text;
        double num = 0;
        bool isNum = false;
        QRegularExpression rx;
    };
    struct SortKey { int field; bool desc; };

    void applyView(bool keepCurrent);
    bool matches(int row) const;
    const std::vector<int> &rankOf(int field) const;
    const QVariant &cell(int row, int field) const { return m_cols[size_t(field)][size_t(row)]; }
    void sortRows();

    TDataModule6 *m_dm;
    QString m_name;
    QString m_sql;
    QStringList m_paramNames;
    QVariantMap m_params;
    bool m_open = false;
    bool m_loading = false;  // open() is applying stored expressions

    QStringList m_fieldNames;
    std::vector<Kind> m_kinds;
    std::vector<std::vector<QVariant>> m_cols;  // column-major: a filter or sort scans one column
    // Sort keys of text columns, taken while the rows arrive (their text is still in cache):
    // the first 16 case-folded UTF-16 units packed into four integers.
    struct TextKey {
        quint64 k[4];
        bool longer;  // more than 16 units: the prefix may not decide
    };
    static TextKey textKey(const QString &s);
    std::vector<std::vector<TextKey>> m_textKeys;  // per field; empty for other kinds
    int m_rows = 0;

    std::vector<int> m_order;    // all rows in sort order
    std::vector<int> m_visible;  // rows passing the filter, in sort order
    int m_cur = -1;
    bool m_eof = true;

    QString m_filterText;
    bool m_filtered = false;
    std::vector<std::vector<Cond>> m_filter;  // or of ands

    QString m_sortText;
    std::vector<SortKey> m_sort;
    mutable std::vector<std::vector<int>> m_rank;  // per field, built on first sort by it
};
