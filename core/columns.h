#pragma once
#include <QString>
#include <QStringView>
#include <QVariant>
#include <vector>

// A result held column by column in packed typed arrays: whole numbers as 64-bit integers,
// texts in one UTF-16 pool per column, exact decimals as their ASCII text in one byte pool,
// dates and timestamps as integers; a null flag per cell. Cells become QVariants only when
// asked for, so a list of 100,000 rows costs about what its values weigh.
class ColumnStore {
public:
    enum class Type { Int, LongLong, Decimal, Text, Date, DateTime };

    struct Column {
        QString name;
        Type type = Type::Text;
        std::vector<qint64> ints;     // Int, LongLong; Date: Julian day; DateTime: see dateTimeKey
        std::vector<char16_t> chars;  // Text
        std::vector<char> bytes;      // Decimal
        std::vector<quint32> ends;    // Text, Decimal: end offset of each cell in its pool
        std::vector<quint8> nulls;
    };

    void reset(std::vector<Column> columns);
    void clear();
    int rows() const { return m_rows; }
    int columns() const { return int(m_cols.size()); }
    const Column &column(int c) const { return m_cols[size_t(c)]; }

    // Appending, one row at a time, every column in turn.
    void appendNull(int c);
    void appendInt(int c, qint64 v);
    void appendText(int c, const char16_t *s, qsizetype n);
    void appendUtf8(int c, const char *s, qsizetype n);
    void appendDecimal(int c, const char *s, qsizetype n);
    void endRow() { ++m_rows; }
    void squeeze();

    bool isNull(int row, int c) const { return m_cols[size_t(c)].nulls[size_t(row)] != 0; }
    // Text of a text cell (empty for other types).
    QStringView text(int row, int c) const;
    // The number of a numeric cell; false when null or not numeric.
    bool number(int row, int c, double *out) const;
    // The cell as the rest of the client sees it: int / qlonglong, exact decimal text, QString,
    // QDate, QDateTime; a null cell gives a null QVariant of the column's type.
    QVariant value(int row, int c) const;

    static qint64 dateTimeKey(int julianDay, int msecsOfDay) { return qint64(julianDay) * 86400000 + msecsOfDay; }

private:
    std::vector<Column> m_cols;
    int m_rows = 0;
};
