#include "core/blockfetch.h"

#include "core/columns.h"
#include "core/datamodule.h"

#include <sql.h>
#include <sqlext.h>

#include <QDate>
#include <QRegularExpression>
#include <QVariant>
#include <utility>
#include <charconv>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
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
constexpr int kCursorRows = 2000;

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

// The query a cursor can hold: one SELECT statement, or one WITH that only reads, its closing
// semicolon dropped. Anything else (several statements, a command, a WITH that writes) gives an
// empty string and is read as one result.
QString cursorQuery(const QString &sql)
{
    const QString text = sql.trimmed();
    const auto startsWith = [&](QLatin1String word) {
        return QStringView(text).left(word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (text.size() == word.size() || text.at(word.size()).isSpace() || text.at(word.size()) == QLatin1Char('*'));
    };
    const bool with = startsWith(QLatin1String("with"));
    if (!with && !startsWith(QLatin1String("select")))
        return QString();
    // a semicolon outside quotes and comments ends the statement: only blanks may follow it;
    // the words outside them tell whether a WITH writes
    QString words;
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(c, i + 1);
            if (close < 0)
                return QString();
            i = close;  // a doubled quote is two quoted stretches side by side
            words += QLatin1Char(' ');
        } else if (c == QLatin1Char('-') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('-')) {
            const qsizetype nl = text.indexOf(QLatin1Char('\n'), i);
            i = nl < 0 ? text.size() : nl;
            words += QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return QString();
            i = close + 1;
            words += QLatin1Char(' ');
        } else if (c == QLatin1Char('$')) {
            return QString();  // dollar quoting: not worth reading here
        } else if (c == QLatin1Char(';')) {
            if (!QStringView(text).mid(i + 1).trimmed().isEmpty())
                return QString();
            end = i;
            break;
        } else {
            words += c;
        }
    }
    if (with) {
        static const QRegularExpression writes(QStringLiteral("\\b(insert|update|delete|merge)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (words.contains(writes))
            return QString();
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

// A record whose text the reader below does not take apart (a value of a form it does not know):
// the list is read again cell by cell through the driver.
struct Unreadable {};

// Reads a query's rows as one text each, the row's record text ("(1,\"a b\",,2026-12-13)"), and
// takes it apart here. The driver's work is per cell, a copy and a conversion each, and on a list
// of 100,000 rows it was most of the open; one cell per row leaves it a tenth of that. The columns
// are those of the query itself, described from a read of none of its rows.
class RecordReader {
public:
    RecordReader(DataModule &dm, const QString &sql, ColumnStore &store) : m_dm(dm), m_sql(sql), m_store(store) {}

    void describe(SQLHDBC hdbc, const QString &query)
    {
        Stmt st;
        st.h = newStatement(m_dm, hdbc, m_sql);
        execute(m_dm, st.h, QStringLiteral("SELECT * FROM (") + query + QStringLiteral("\n) plenor_q LIMIT 0"), m_sql);
        SQLSMALLINT ncols = 0;
        SQLNumResultCols(st.h, &ncols);
        std::vector<ColumnStore::Column> cols(size_t(std::max<SQLSMALLINT>(ncols, 0)));
        m_kinds.resize(cols.size());
        for (SQLSMALLINT i = 0; i < ncols; ++i) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(st.h, SQLUSMALLINT(i + 1), name, 256, &nameLen, &type, &size, &digits, &nullable);
            ColumnStore::Column &c = cols[size_t(i)];
            c.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), std::min<SQLSMALLINT>(nameLen, 255));
            c.type = typeOf(type);
            SQLWCHAR typeName[64];
            SQLSMALLINT typeNameLen = 0;
            SQLColAttributeW(st.h, SQLUSMALLINT(i + 1), SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameLen, nullptr);
            const QString pgType = QString::fromUtf16(reinterpret_cast<const char16_t *>(typeName),
                                                      std::min<SQLSMALLINT>(typeNameLen / 2, 63));
            m_kinds[size_t(i)] = pgType == QLatin1String("bool") ? Kind::Bool : Kind::Plain;
        }
        m_store.reset(std::move(cols));
    }

    ~RecordReader() { stopParsing(); }

    // The statement's rows, block by block, handed on to be parsed.
    void readResult(SQLHSTMT h)
    {
        SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), SQL_IS_UINTEGER);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRecordBlock), SQL_IS_UINTEGER);
        for (;;) {
            Block *b = freeBlock();
            if (!b)
                return;  // the parser gave up: nothing more is wanted
            if (!ok(SQLBindCol(h, 1, SQL_C_BINARY, b->data.data(), kRecordWidth, b->ind.data()))
                || !ok(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &b->rows, 0))) {
                giveBack(b);
                m_dm.raiseOdbcFailure(SQL_HANDLE_STMT, h, m_sql);
            }
            const SQLRETURN r = SQLFetch(h);
            if (r == SQL_NO_DATA) {
                giveBack(b);
                return;
            }
            if (!ok(r)) {
                giveBack(b);
                m_dm.raiseOdbcFailure(SQL_HANDLE_STMT, h, m_sql);
            }
            b->longRows.clear();
            for (SQLULEN row = 0; row < b->rows; ++row) {
                const SQLLEN ind = b->ind[row];
                if (ind == SQL_NULL_DATA || ind == SQL_NO_TOTAL || ind > kRecordWidth) {
                    b->longRows.emplace_back(row, std::vector<char>());
                    readLong(h, row, ind, b->longRows.back().second);
                }
            }
            handOn(b);
        }
    }

    // Waits for the parsing to end (a list of one block is parsed here); throws Unreadable when a
    // record did not read.
    void finish()
    {
        if (m_first) {
            if (!parseBlock(*m_first))
                m_failed = true;
            m_first = nullptr;
        }
        if (m_parser.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_noMore = true;
            }
            m_wake.notify_all();
            m_parser.join();
        }
        if (m_failed)
            throw Unreadable();
    }

private:
    enum class Kind : quint8 { Plain, Bool };
    // Rows per SQLFetch and bytes bound per row: a record text longer than that is read on its
    // own. Three blocks in turn: one filled by the driver while another is parsed.
    static constexpr SQLULEN kRecordBlock = 1000;
    static constexpr SQLLEN kRecordWidth = 1024;
    static constexpr int kBlocks = 3;

    struct Block {
        std::vector<char> data = std::vector<char>(size_t(kRecordWidth) * kRecordBlock);
        std::vector<SQLLEN> ind = std::vector<SQLLEN>(kRecordBlock);
        SQLULEN rows = 0;
        std::vector<std::pair<SQLULEN, std::vector<char>>> longRows;
    };

    // A block to fill: a fresh one while fewer than three exist, else the next the parser
    // has done with; none once the parser failed.
    Block *freeBlock()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_blocks.size() < size_t(kBlocks) && m_free.empty()) {
            m_blocks.push_back(std::make_unique<Block>());
            return m_blocks.back().get();
        }
        m_wake.wait(lock, [&] { return !m_free.empty() || m_failed; });
        if (m_failed)
            return nullptr;
        Block *b = m_free.back();
        m_free.pop_back();
        return b;
    }

    void giveBack(Block *b)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(b);
    }

    // A filled block to the parser, started with the second block: a list of one block is
    // parsed here, on the reading thread.
    void handOn(Block *b)
    {
        if (!m_parser.joinable() && m_first == nullptr) {
            m_first = b;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_first) {
                m_full.push_back(m_first);
                m_first = nullptr;
            }
            m_full.push_back(b);
        }
        if (!m_parser.joinable())
            m_parser = std::thread([this] { parseBlocks(); });
        m_wake.notify_all();
    }

    void parseBlocks()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_full.empty() || m_noMore || m_stop; });
            if (m_stop || (m_full.empty() && m_noMore))
                return;
            Block *b = m_full.front();
            m_full.pop_front();
            lock.unlock();
            const bool parsed = parseBlock(*b);
            lock.lock();
            m_free.push_back(b);
            if (!parsed) {
                m_failed = true;
                m_wake.notify_all();
                return;
            }
            m_wake.notify_all();
        }
    }

    bool parseBlock(const Block &b)
    {
        size_t nextLong = 0;
        for (SQLULEN row = 0; row < b.rows; ++row) {
            const char *text = b.data.data() + size_t(kRecordWidth) * row;
            qsizetype n = b.ind[row];
            if (nextLong < b.longRows.size() && b.longRows[nextLong].first == row) {
                text = b.longRows[nextLong].second.data();
                n = qsizetype(b.longRows[nextLong].second.size());
                ++nextLong;
            }
            if (!parse(text, n))
                return false;
            m_store.endRow();
        }
        return true;
    }

    // A failure on the reading side: the parser is told to stop and waited for.
    void stopParsing()
    {
        if (!m_parser.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_parser.join();
    }

    // A record text longer than its room, read whole on its own, in one piece of the length the
    // block gave: the driver ends the last of several pieces of a text read as bytes with a
    // terminator in place of its last byte. A text of any other length is not taken apart.
    void readLong(SQLHSTMT h, SQLULEN row, SQLLEN length, std::vector<char> &text)
    {
        if (length <= kRecordWidth)  // null or of unknown length: no record text to read
            throw Unreadable();
        if (!ok(SQLSetPos(h, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            m_dm.raiseOdbcFailure(SQL_HANDLE_STMT, h, m_sql);
        text.resize(size_t(length) + 1);
        SQLLEN got = 0;
        const SQLRETURN g = SQLGetData(h, 1, SQL_C_BINARY, text.data(), SQLLEN(text.size()), &got);
        if (!ok(g))
            m_dm.raiseOdbcFailure(SQL_HANDLE_STMT, h, m_sql);
        if (g != SQL_SUCCESS || got != length)
            throw Unreadable();
        text.resize(size_t(length));
    }

    // One record's text into the store; false when it does not read as one.
    bool parse(const char *s, qsizetype n)
    {
        const int ncols = m_store.columns();
        if (n < 2 || s[0] != '(' || s[n - 1] != ')')
            return false;
        qsizetype p = 1;
        const qsizetype end = n - 1;
        for (int c = 0; c < ncols; ++c) {
            if (c > 0) {
                if (p >= end || s[p] != ',')
                    return false;
                ++p;
            }
            if (p >= end || s[p] == ',') {  // nothing between the commas: null
                m_store.appendNull(c);
                continue;
            }
            const char *value;
            qsizetype len;
            if (s[p] == '"') {
                m_field.clear();
                ++p;
                for (;;) {
                    if (p >= end)
                        return false;
                    const char ch = s[p++];
                    if (ch == '\\') {
                        if (p >= end)
                            return false;
                        m_field.push_back(s[p++]);
                    } else if (ch == '"') {
                        if (p < end && s[p] == '"') {
                            m_field.push_back('"');
                            ++p;
                        } else {
                            break;
                        }
                    } else {
                        m_field.push_back(ch);
                    }
                }
                value = m_field.data();
                len = qsizetype(m_field.size());
            } else {
                const qsizetype from = p;
                while (p < end && s[p] != ',')
                    ++p;
                value = s + from;
                len = p - from;
            }
            if (!appendValue(c, value, len))
                return false;
        }
        return p == end;
    }

    bool appendValue(int c, const char *v, qsizetype n)
    {
        const ColumnStore::Type type = m_store.column(c).type;
        if (m_kinds[size_t(c)] == Kind::Bool) {  // the driver's reading of a boolean: 1 or 0
            const bool yes = n > 0 && v[0] == 't';
            if (type == ColumnStore::Type::Text) {
                const char16_t digit = yes ? u'1' : u'0';
                m_store.appendText(c, &digit, 1);
            } else {
                m_store.appendInt(c, yes ? 1 : 0);
            }
            return true;
        }
        switch (type) {
        case ColumnStore::Type::Int:
        case ColumnStore::Type::LongLong: {
            qint64 x = 0;
            const auto r = std::from_chars(v, v + n, x);
            if (r.ec != std::errc() || r.ptr != v + n)
                return false;
            m_store.appendInt(c, x);
            return true;
        }
        case ColumnStore::Type::Decimal:
            m_store.appendDecimal(c, v, n);
            return true;
        case ColumnStore::Type::Date: {
            int jd = 0;
            if (!julianDay(v, n, &jd))
                return false;
            m_store.appendInt(c, jd);
            return true;
        }
        case ColumnStore::Type::DateTime: {
            int jd = 0;
            if (n < 19 || !julianDay(v, 10, &jd) || v[10] != ' ')
                return false;
            const int h = digits(v + 11, 2), mi = digits(v + 14, 2), sec = digits(v + 17, 2);
            if (h < 0 || mi < 0 || sec < 0)
                return false;
            int ms = 0;
            qsizetype p = 19;
            if (p < n && v[p] == '.') {
                int scale = 100;
                for (++p; p < n && v[p] >= '0' && v[p] <= '9'; ++p) {
                    ms += (v[p] - '0') * scale;
                    scale /= 10;
                }
            }
            // an instant's offset ("+05", "-03:30", "+04:02:33") is left as the driver leaves it;
            // anything else ("… BC") is not taken apart
            if (p < n && (v[p] == '+' || v[p] == '-')) {
                for (++p; p + 2 <= n && digits(v + p, 2) >= 0;) {
                    p += 2;
                    if (p + 3 > n || v[p] != ':')
                        break;
                    ++p;
                }
            }
            if (p != n || v[13] != ':' || v[16] != ':')
                return false;
            m_store.appendInt(c, ColumnStore::dateTimeKey(jd, ((h * 60 + mi) * 60 + sec) * 1000 + ms));
            return true;
        }
        case ColumnStore::Type::Text:
            m_store.appendUtf8(c, v, n);
            return true;
        }
        return false;
    }

    static int digits(const char *v, int n)
    {
        int x = 0;
        for (int i = 0; i < n; ++i) {
            if (v[i] < '0' || v[i] > '9')
                return -1;
            x = x * 10 + (v[i] - '0');
        }
        return x;
    }

    // "YYYY-MM-DD" as a Julian day.
    static bool julianDay(const char *v, qsizetype n, int *out)
    {
        if (n != 10 || v[4] != '-' || v[7] != '-')
            return false;
        const int y = digits(v, 4), m = digits(v + 5, 2), d = digits(v + 8, 2);
        if (y < 0 || m < 0 || d < 0)
            return false;
        const QDate date(y, m, d);
        if (!date.isValid())
            return false;
        *out = int(date.toJulianDay());
        return true;
    }

    DataModule &m_dm;
    const QString &m_sql;
    ColumnStore &m_store;
    std::vector<Kind> m_kinds;
    std::vector<char> m_field;  // a quoted value taken out of its quotes (parser's own)

    std::vector<std::unique_ptr<Block>> m_blocks;
    Block *m_first = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Block *> m_full;
    std::vector<Block *> m_free;
    bool m_noMore = false, m_stop = false, m_failed = false;
    std::thread m_parser;
};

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

bool g_checked = false;
QStringList g_differences;
int g_fallbacks = 0;

QString describeCell(const ColumnStore &s, int row, int c)
{
    const QVariant v = s.value(row, c);
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(v.metaType().name()), v.isNull() ? QStringLiteral("<null>") : v.toString());
}

// The first cell, name or type in which two reads of the same rows differ; empty when none.
QString firstDifference(const ColumnStore &a, const ColumnStore &b)
{
    if (a.columns() != b.columns() || a.rows() != b.rows())
        return QStringLiteral("%1×%2 against %3×%4").arg(a.rows()).arg(a.columns()).arg(b.rows()).arg(b.columns());
    for (int c = 0; c < a.columns(); ++c)
        if (a.column(c).name != b.column(c).name || a.column(c).type != b.column(c).type)
            return QStringLiteral("column %1 (%2) against (%3)").arg(c).arg(a.column(c).name, b.column(c).name);
    for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < a.columns(); ++c) {
            const QVariant x = a.value(r, c), y = b.value(r, c);
            if (x.isNull() != y.isNull() || x.metaType() != y.metaType() || x != y)
                return QStringLiteral("row %1, %2: %3 against %4").arg(r).arg(a.column(c).name, describeCell(a, r, c), describeCell(b, r, c));
        }
    return QString();
}

}  // namespace

namespace {

// The rows of one SELECT as record texts, in one statement: the server may plan it in parallel
// (a cursor's query never is) and sends the rows while the driver takes them in; the driver holds
// one text per row, about what the rows weigh as text.
void readRecords(DataModule &dm, SQLHDBC hdbc, const QString &sql, const QString &query, ColumnStore &store)
{
    RecordReader reader(dm, sql, store);
    reader.describe(hdbc, query);
    Stmt st;
    st.h = newStatement(dm, hdbc, sql);
    execute(dm, st.h, QStringLiteral("SELECT plenor_q::text FROM (") + query + QStringLiteral("\n) plenor_q"), sql);
    reader.readResult(st.h);
    SQLCloseCursor(st.h);
    reader.finish();
}

// The rows of one SELECT cell by cell, through a cursor: the driver holds one block at a time.
void readCursor(DataModule &dm, SQLHDBC hdbc, const QString &sql, const QString &query, ColumnStore &store)
{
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
        Reader cellReader(dm, st.h, sql, store);
        const QString fetch = QStringLiteral("FETCH %1 FROM ").arg(kCursorRows) + name;
        for (;;) {
            execute(dm, st.h, fetch, sql);
            const qsizetype got = cellReader.readResult();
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
}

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
    try {
        readRecords(dm, hdbc, sql, query, store);
    } catch (const Unreadable &) {
        ++g_fallbacks;
        readCursor(dm, hdbc, sql, query, store);
        store.squeeze();
        return;
    }
    store.squeeze();
    if (g_checked) {
        ColumnStore cells;
        readCursor(dm, hdbc, sql, query, cells);
        const QString difference = firstDifference(store, cells);
        if (!difference.isEmpty())
            g_differences << difference + QStringLiteral(" in: ") + sql.simplified().left(160);
    }
}

namespace rowreading {
void setChecked(bool on) { g_checked = on; }
QStringList differences() { return std::exchange(g_differences, QStringList()); }
int fallbacks() { return std::exchange(g_fallbacks, 0); }
}  // namespace rowreading
