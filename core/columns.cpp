/*
 * Holds a query result column by column. Rows are built by calling one append per column and then
 * endRow(). Every append pushes one entry into nulls and one per-row entry: an integer for Int,
 * LongLong, Date and DateTime, or an end offset into the pool for Text and Decimal. A null cell
 * still pushes a zero integer or an end equal to the current pool size, so row r of a pooled
 * column always spans ends[r-1] to ends[r]. Readers use that rule to produce views, doubles or
 * QVariants on demand.
 */
#include "core/columns.h"

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QTime>
#include <charconv>

// Takes the new column definitions and sets the row count back to zero.
void ColumnStore::reset(std::vector<Column> columns)
{
    m_cols = std::move(columns);
    m_rows = 0;
}

void ColumnStore::clear()
{
    m_cols.clear();
    // Unlike reset, this also frees the capacity the columns held.
    m_cols.shrink_to_fit();
    m_rows = 0;
}

void ColumnStore::appendNull(int c)
{
    Column &col = m_cols[size_t(c)];
    col.nulls.push_back(1);
    // A null text or decimal cell gets an empty slice, ending where the previous cell ended, and
    // any other type gets an integer 0. Either way every per-row array stays one entry per row.
    switch (col.type) {
    case Type::Text:
        col.ends.push_back(quint32(col.chars.size()));
        break;
    case Type::Decimal:
        col.ends.push_back(quint32(col.bytes.size()));
        break;
    default:
        col.ints.push_back(0);
        break;
    }
}

// Used for Int and LongLong values, Date Julian days and dateTimeKey values alike.
void ColumnStore::appendInt(int c, qint64 v)
{
    Column &col = m_cols[size_t(c)];
    col.nulls.push_back(0);
    col.ints.push_back(v);
}

void ColumnStore::appendText(int c, const char16_t *s, qsizetype n)
{
    Column &col = m_cols[size_t(c)];
    col.nulls.push_back(0);
    col.chars.insert(col.chars.end(), s, s + n);
    col.ends.push_back(quint32(col.chars.size()));
}

void ColumnStore::appendUtf8(int c, const char *s, qsizetype n)
{
    Column &col = m_cols[size_t(c)];
    col.nulls.push_back(0);
    const size_t at = col.chars.size();
    // The pool grows by n first, and the decoder writes straight into that space. Example: "Añb"
    // is 4 bytes; 'A' is copied directly, the decoder writes 'ñ' and 'b', units is 3, and the pool
    // shrinks back by 1.
    col.chars.resize(at + size_t(n));  // never more UTF-16 units than UTF-8 bytes
    char16_t *out = col.chars.data() + at;
    qsizetype i = 0;
    // A leading run of ASCII bytes is copied unit for unit without calling the decoder.
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80) {
        out[i] = char16_t(s[i]);
        ++i;
    }
    qsizetype units = i;
    if (i < n) {
        // a text's own U+FEFF is a character, not a byte order mark to drop
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QChar *end = utf8.appendToBuffer(reinterpret_cast<QChar *>(out + i), QByteArrayView(s + i, n - i));
        // units counts from the start of the cell, so it includes the ASCII run already copied.
        units = qsizetype(reinterpret_cast<char16_t *>(end) - out);
    }
    col.chars.resize(at + size_t(units));
    col.ends.push_back(quint32(col.chars.size()));
}

void ColumnStore::appendDecimal(int c, const char *s, qsizetype n)
{
    Column &col = m_cols[size_t(c)];
    col.nulls.push_back(0);
    col.bytes.insert(col.bytes.end(), s, s + n);
    col.ends.push_back(quint32(col.bytes.size()));
}

// Meant for after the last row: drops the spare capacity that the growing vectors reserved.
void ColumnStore::squeeze()
{
    for (Column &c : m_cols) {
        c.ints.shrink_to_fit();
        c.chars.shrink_to_fit();
        c.bytes.shrink_to_fit();
        c.ends.shrink_to_fit();
        c.nulls.shrink_to_fit();
    }
}

QStringView ColumnStore::text(int row, int c) const
{
    const Column &col = m_cols[size_t(c)];
    if (col.type != Type::Text)
        return QStringView();
    // Example: with ends {3, 3, 8}, row 0 is chars 0 to 3, row 1 is empty (a null or empty text),
    // and row 2 is chars 3 to 8.
    const quint32 begin = row == 0 ? 0 : col.ends[size_t(row) - 1];
    return QStringView(col.chars.data() + begin, qsizetype(col.ends[size_t(row)] - begin));
}

bool ColumnStore::number(int row, int c, double *out) const
{
    const Column &col = m_cols[size_t(c)];
    if (col.nulls[size_t(row)])
        return false;
    switch (col.type) {
    case Type::Int:
    case Type::LongLong:
        *out = double(col.ints[size_t(row)]);
        return true;
    case Type::Decimal: {
        const quint32 begin = row == 0 ? 0 : col.ends[size_t(row) - 1];
        const char *b = col.bytes.data() + begin;
        const char *e = col.bytes.data() + col.ends[size_t(row)];
        // std::from_chars does not accept a leading '+', so it is skipped first. Date and DateTime
        // cells fall to the default case and are not numbers.
        if (b != e && *b == '+')
            ++b;
        return std::from_chars(b, e, *out).ec == std::errc();
    }
    case Type::Text: {
        bool ok = false;
        *out = text(row, c).toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

QVariant ColumnStore::value(int row, int c) const
{
    const Column &col = m_cols[size_t(c)];
    const bool null = col.nulls[size_t(row)] != 0;
    switch (col.type) {
    case Type::Int:
        // A null cell gives a null QVariant that still carries the column's type.
        return null ? QVariant(QMetaType::fromType<int>()) : QVariant(int(col.ints[size_t(row)]));
    case Type::LongLong:
        return null ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(col.ints[size_t(row)]));
    case Type::Decimal: {
        if (null)
            return QVariant(QMetaType::fromType<QString>());
        const quint32 begin = row == 0 ? 0 : col.ends[size_t(row) - 1];
        // A decimal comes back as its stored text, so its digits never pass through a double.
        return QString::fromLatin1(col.bytes.data() + begin, qsizetype(col.ends[size_t(row)] - begin));
    }
    case Type::Text:
        return null ? QVariant(QMetaType::fromType<QString>()) : QVariant(text(row, c).toString());
    case Type::Date:
        return null ? QVariant(QMetaType::fromType<QDate>()) : QVariant(QDate::fromJulianDay(col.ints[size_t(row)]));
    case Type::DateTime: {
        if (null)
            return QVariant(QMetaType::fromType<QDateTime>());
        const qint64 k = col.ints[size_t(row)];
        // This splits the key back apart. Example: dateTimeKey(2451545, 3600000) divides to day
        // 2451545, and the remainder of 3600000 ms is 01:00:00.
        return QDateTime(QDate::fromJulianDay(k / 86400000), QTime::fromMSecsSinceStartOfDay(int(k % 86400000)));
    }
    }
    // Reached only for a type value outside the six enum values.
    return QVariant();
}
