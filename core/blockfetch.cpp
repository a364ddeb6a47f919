#include "core/blockfetch.h"

#include "core/columns.h"
#include "core/datamodule.h"

#include <sql.h>
#include <sqlext.h>

#include <QDate>
#include <atomic>
#include <vector>

namespace {

// Rows per SQLFetch: about a thousand, fewer when the rows are wide, so the bound buffers stay
// near 8 MiB.
constexpr SQLULEN kMaxBlock = 1000;
constexpr size_t kBlockBytes = 8u << 20;
// Texts of unbounded columns are bound at this many characters; a longer one is read whole
// with SQLGetData.
constexpr SQLULEN kMaxBoundChars = 8191;
// Rows per FETCH from the cursor. The driver copies a whole result into memory of its own before
// the first row reaches us and frees it cell by cell afterwards: a list read in one result held
// twice its size at once (the driver's copy beside libpq's) and ended with a long free of memory
// long gone from the caches. Through a cursor the driver holds one block at a time, and its
// memory is reused warm for the next.
constexpr int kCursorRows = 5000;

struct Bound {
    ColumnStore::Type type;
    SQLSMALLINT cType;
    SQLLEN width;               // bytes per row in the buffer
    std::vector<char> buffer;   // column-wise: width * block bytes
    std::vector<SQLLEN> ind;    // length or SQL_NULL_DATA per row
};

struct Stmt {
    SQLHSTMT h = nullptr;
    ~Stmt()
    {
        if (h)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

const SQLWCHAR *wide(const QString &s) { return reinterpret_cast<const SQLWCHAR *>(s.utf16()); }

ColumnStore::Type typeOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
        return ColumnStore::Type::Int;
    case SQL_BIGINT:
        return ColumnStore::Type::LongLong;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
        return ColumnStore::Type::Decimal;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return ColumnStore::Type::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return ColumnStore::Type::DateTime;
    default:
        return ColumnStore::Type::Text;
    }
}

// The query a cursor can hold: one SELECT statement, its closing semicolon dropped. Anything
// else (several statements, a command, a WITH that may write) gives an empty string and is read
// as one result.
QString cursorQuery(const QString &sql)
{
    const QString text = sql.trimmed();
    if (QStringView(text).left(6).compare(QLatin1String("select"), Qt::CaseInsensitive) != 0
        || (text.size() > 6 && !text.at(6).isSpace() && text.at(6) != QLatin1Char('*')))
        return QString();
    // a semicolon outside quotes and comments ends the statement: only blanks may follow it
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(c, i + 1);
            if (close < 0)
                return QString();
            i = close;  // a doubled quote is two quoted stretches side by side
        } else if (c == QLatin1Char('-') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('-')) {
            const qsizetype nl = text.indexOf(QLatin1Char('\n'), i);
            i = nl < 0 ? text.size() : nl;
        } else if (c == QLatin1Char('/') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return QString();
            i = close + 1;
        } else if (c == QLatin1Char('$')) {
            return QString();  // dollar quoting: not worth reading here
        } else if (c == QLatin1Char(';')) {
            if (!QStringView(text).mid(i + 1).trimmed().isEmpty())
                return QString();
            end = i;
            break;
        }
    }
    return text.left(end);
}

// Reads the results of one statement handle into the store: the columns are described and
// bound with the first result, each result's rows appended.
class Reader {
public:
    Reader(DataModule &dm, SQLHSTMT h, const QString &sql, ColumnStore &store) : m_dm(dm), m_h(h), m_sql(sql), m_store(store) {}

    // After each execution: its rows appended; returns how many.
    qsizetype readResult()
    {
        if (!m_described && !describe())
            return 0;
        const int ncols = int(m_bound.size());
        const int before = m_store.rows();
        for (;;) {
            const SQLRETURN r = SQLFetch(m_h);
            if (r == SQL_NO_DATA)
                break;
            if (!ok(r))
                m_dm.raiseOdbcFailure(SQL_HANDLE_STMT, m_h, m_sql);
            for (SQLULEN row = 0; row < m_fetched; ++row) {
                for (int i = 0; i < ncols; ++i)
                    appendCell(i, row);
                m_store.endRow();
            }
        }
        return m_store.rows() - before;
    }

private:
    // False when the statement gives no rows at all (a command).
    bool describe()
    {
        m_described = true;
        SQLSMALLINT ncols = 0;
        SQLNumResultCols(m_h, &ncols);
        std::vector<ColumnStore::Column> cols(size_t(std::max<SQLSMALLINT>(ncols, 0)));
        m_bound.resize(cols.size());
        size_t rowBytes = 0;
        for (SQLSMALLINT i = 0; i < ncols; ++i) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(m_h, SQLUSMALLINT(i + 1), name, 256, &nameLen, &type, &size, &digits, &nullable);
            ColumnStore::Column &c = cols[size_t(i)];
            c.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), std::min<SQLSMALLINT>(nameLen, 255));
            c.type = typeOf(type);
            Bound &b = m_bound[size_t(i)];
            b.type = c.type;
            switch (c.type) {
            case ColumnStore::Type::Int:
            case ColumnStore::Type::LongLong:
                b.cType = SQL_C_SBIGINT;
                b.width = sizeof(qint64);
                break;
            case ColumnStore::Type::Decimal:
                b.cType = SQL_C_CHAR;
                b.width = 80;
                break;
            case ColumnStore::Type::Date:
                b.cType = SQL_C_TYPE_DATE;
                b.width = sizeof(SQL_DATE_STRUCT);
                break;
            case ColumnStore::Type::DateTime:
                b.cType = SQL_C_TYPE_TIMESTAMP;
                b.width = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            case ColumnStore::Type::Text: {
                const SQLULEN chars = size == 0 || size > kMaxBoundChars ? kMaxBoundChars : size;
                b.cType = SQL_C_WCHAR;
                b.width = SQLLEN((chars + 1) * sizeof(SQLWCHAR));
                break;
            }
            }
            rowBytes += size_t(b.width) + sizeof(SQLLEN);
        }
        m_store.reset(std::move(cols));
        if (ncols <= 0)
            return false;
        const SQLULEN block = std::max<SQLULEN>(1, std::min<SQLULEN>(kMaxBlock, kBlockBytes / std::max<size_t>(rowBytes, 1)));
        SQLSetStmtAttr(m_h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), SQL_IS_UINTEGER);
        SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), SQL_IS_UINTEGER);
        SQLSetStmtAttr(m_h, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
        for (SQLSMALLINT i = 0; i < ncols; ++i) {
            Bound &b = m_bound[size_t(i)];
            b.buffer.resize(size_t(b.width) * block);
            b.ind.resize(block);
            if (!ok(SQLBindCol(m_h, SQLUSMALLINT(i + 1), b.cType, b.buffer.data(), b.width, b.ind.data())))
                m_dm.raiseOdbcFailure(SQL_HANDLE_STMT, m_h, m_sql);
        }
        return true;
    }

    void appendCell(int i, SQLULEN row)
    {
        const Bound &b = m_bound[size_t(i)];
        const SQLLEN ind = b.ind[row];
        if (ind == SQL_NULL_DATA) {
            m_store.appendNull(i);
            return;
        }
        const char *cell = b.buffer.data() + size_t(b.width) * row;
        switch (b.type) {
        case ColumnStore::Type::Int:
        case ColumnStore::Type::LongLong:
            m_store.appendInt(i, *reinterpret_cast<const qint64 *>(cell));
            break;
        case ColumnStore::Type::Decimal:
            m_store.appendDecimal(i, cell, qsizetype(std::min<SQLLEN>(ind, b.width - 1)));
            break;
        case ColumnStore::Type::Date: {
            const auto *d = reinterpret_cast<const SQL_DATE_STRUCT *>(cell);
            m_store.appendInt(i, QDate(d->year, d->month, d->day).toJulianDay());
            break;
        }
        case ColumnStore::Type::DateTime: {
            const auto *t = reinterpret_cast<const SQL_TIMESTAMP_STRUCT *>(cell);
            const int msecs = ((t->hour * 60 + t->minute) * 60 + t->second) * 1000 + int(t->fraction / 1000000);
            m_store.appendInt(i, ColumnStore::dateTimeKey(int(QDate(t->year, t->month, t->day).toJulianDay()), msecs));
            break;
        }
        case ColumnStore::Type::Text: {
            const auto *w = reinterpret_cast<const char16_t *>(cell);
            const SQLLEN room = b.width - SQLLEN(sizeof(SQLWCHAR));
            if (ind != SQL_NO_TOTAL && ind <= room) {
                m_store.appendText(i, w, qsizetype(ind / SQLLEN(sizeof(SQLWCHAR))));
                break;
            }
            readLongText(i, row);
            m_store.appendText(i, m_longText.data(), qsizetype(m_longText.size()));
            break;
        }
        }
    }

    // A text longer than the bound buffer: the whole cell, read on its own.
    void readLongText(int i, SQLULEN row)
    {
        bool whole = false;
        if (ok(SQLSetPos(m_h, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
            std::vector<char16_t> part(4096);
            m_longText.clear();
            for (;;) {
                SQLLEN got = 0;
                const SQLRETURN g = SQLGetData(m_h, SQLUSMALLINT(i + 1), SQL_C_WCHAR, part.data(),
                                               SQLLEN(part.size() * sizeof(char16_t)), &got);
                if (g == SQL_NO_DATA) {
                    whole = true;
                    break;
                }
                if (!ok(g))
                    break;
                const SQLLEN room = SQLLEN((part.size() - 1) * sizeof(char16_t));
                const SQLLEN n = (got == SQL_NO_TOTAL || got > room) ? room : got;
                m_longText.insert(m_longText.end(), part.data(), part.data() + n / SQLLEN(sizeof(char16_t)));
                if (g == SQL_SUCCESS) {
                    whole = true;
                    break;
                }
            }
        }
        if (!whole)
            m_dm.raiseOdbcFailure(SQL_HANDLE_STMT, m_h, m_sql);
    }

    DataModule &m_dm;
    SQLHSTMT m_h;
    const QString &m_sql;
    ColumnStore &m_store;
    bool m_described = false;
    std::vector<Bound> m_bound;
    SQLULEN m_fetched = 0;
    std::vector<char16_t> m_longText;
};

SQLHSTMT newStatement(DataModule &dm, SQLHDBC hdbc, const QString &sql)
{
    SQLHSTMT h = nullptr;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &h)))
        dm.raiseOdbcFailure(SQL_HANDLE_DBC, hdbc, sql);
    SQLSetStmtAttr(h, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), SQL_IS_UINTEGER);
    return h;
}

void execute(DataModule &dm, SQLHSTMT h, const QString &text, const QString &sql)
{
    dm.statementSent(text);
    const SQLRETURN r = SQLExecDirectW(h, const_cast<SQLWCHAR *>(wide(text)), SQLINTEGER(text.size()));
    if (!ok(r) && r != SQL_NO_DATA)
        dm.raiseOdbcFailure(SQL_HANDLE_STMT, h, sql);
}

// A statement without rows (BEGIN, DECLARE, CLOSE, COMMIT); a failure names the list's query.
void command(DataModule &dm, SQLHDBC hdbc, const QString &text, const QString &sql)
{
    Stmt st;
    st.h = newStatement(dm, hdbc, sql);
    execute(dm, st.h, text, sql);
}

// Best effort while a failure is on its way out: nothing thrown, nothing reported.
void quietly(SQLHDBC hdbc, const QString &text) noexcept
{
    SQLHSTMT h = nullptr;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &h)))
        return;
    SQLExecDirectW(h, const_cast<SQLWCHAR *>(wide(text)), SQLINTEGER(text.size()));
    SQLFreeHandle(SQL_HANDLE_STMT, h);
}

std::atomic<int> g_cursors{0};

}  // namespace

void fetchInto(DataModule &dm, const QString &sql, ColumnStore &store)
{
    auto *hdbc = static_cast<SQLHDBC>(dm.odbcConnection());
    const QString query = cursorQuery(sql);
    if (query.isEmpty()) {  // not one query: one result, read whole
        Stmt st;
        st.h = newStatement(dm, hdbc, sql);
        execute(dm, st.h, sql, sql);
        Reader(dm, st.h, sql, store).readResult();
        store.squeeze();
        return;
    }

    // A cursor lives in a transaction: the user's action when one is open, else one of its own,
    // committed when the rows are read (the query's snapshot holds for every block). The
    // connection plans cursors for all of their rows (cursor_tuple_fraction, set when it opens),
    // so the plan is the one the query gets on its own.
    const bool own = !dm.inTransaction();
    const QString name = QStringLiteral("plenor_rows_%1").arg(++g_cursors);
    struct Cleanup {  // a failure part-way: the cursor closed, a transaction of our own rolled back
        SQLHDBC hdbc;
        const QString &name;
        bool declared = false, begun = false;
        ~Cleanup()
        {
            if (declared)
                quietly(hdbc, QStringLiteral("CLOSE ") + name);
            if (begun)
                quietly(hdbc, QStringLiteral("ROLLBACK"));
        }
    } cleanup{hdbc, name};
    if (own) {
        command(dm, hdbc, QStringLiteral("BEGIN"), sql);
        cleanup.begun = true;
    }
    command(dm, hdbc, QStringLiteral("DECLARE ") + name + QStringLiteral(" NO SCROLL CURSOR FOR ") + query, sql);
    cleanup.declared = true;
    {
        Stmt st;
        st.h = newStatement(dm, hdbc, sql);
        Reader reader(dm, st.h, sql, store);
        const QString fetch = QStringLiteral("FETCH %1 FROM ").arg(kCursorRows) + name;
        for (;;) {
            execute(dm, st.h, fetch, sql);
            const qsizetype got = reader.readResult();
            SQLCloseCursor(st.h);  // the driver's copy of this block goes now
            if (got < kCursorRows)
                break;
        }
    }
    command(dm, hdbc, QStringLiteral("CLOSE ") + name, sql);
    cleanup.declared = false;
    if (own) {
        command(dm, hdbc, QStringLiteral("COMMIT"), sql);
        cleanup.begun = false;
    }
    store.squeeze();
}
