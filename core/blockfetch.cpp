#include "core/blockfetch.h"

#include "core/columns.h"
#include "core/datamodule.h"

#include <sql.h>
#include <sqlext.h>

#include <QDate>
#include <memory>
#include <vector>

namespace {

// Rows per fetch: about a thousand, fewer when the rows are wide, so a block stays near 8 MiB.
constexpr SQLULEN kMaxBlock = 1000;
constexpr size_t kBlockBytes = 8u << 20;
// Texts of unbounded columns are bound at this many characters; a longer one is read whole
// with SQLGetData.
constexpr SQLULEN kMaxBoundChars = 8191;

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

}  // namespace

void fetchInto(DataModule &dm, const QString &sql, ColumnStore &store)
{
    auto *hdbc = static_cast<SQLHDBC>(dm.odbcConnection());
    Stmt st;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &st.h)))
        dm.raiseOdbcFailure(SQL_HANDLE_DBC, hdbc, sql);
    SQLSetStmtAttr(st.h, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), SQL_IS_UINTEGER);
    const SQLRETURN exec = SQLExecDirectW(st.h, const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(sql.utf16())),
                                          SQLINTEGER(sql.size()));
    if (!ok(exec) && exec != SQL_NO_DATA)
        dm.raiseOdbcFailure(SQL_HANDLE_STMT, st.h, sql);

    SQLSMALLINT ncols = 0;
    SQLNumResultCols(st.h, &ncols);
    std::vector<ColumnStore::Column> cols(size_t(std::max<SQLSMALLINT>(ncols, 0)));
    std::vector<Bound> bound(cols.size());
    size_t rowBytes = 0;
    for (SQLSMALLINT i = 0; i < ncols; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(st.h, SQLUSMALLINT(i + 1), name, 256, &nameLen, &type, &size, &digits, &nullable);
        ColumnStore::Column &c = cols[size_t(i)];
        c.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), std::min<SQLSMALLINT>(nameLen, 255));
        c.type = typeOf(type);
        Bound &b = bound[size_t(i)];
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
    store.reset(std::move(cols));
    if (ncols <= 0)
        return;

    const SQLULEN block = std::max<SQLULEN>(1, std::min<SQLULEN>(kMaxBlock, kBlockBytes / std::max<size_t>(rowBytes, 1)));
    SQLULEN fetched = 0;
    SQLSetStmtAttr(st.h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), SQL_IS_UINTEGER);
    SQLSetStmtAttr(st.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), SQL_IS_UINTEGER);
    SQLSetStmtAttr(st.h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    for (SQLSMALLINT i = 0; i < ncols; ++i) {
        Bound &b = bound[size_t(i)];
        b.buffer.resize(size_t(b.width) * block);
        b.ind.resize(block);
        if (!ok(SQLBindCol(st.h, SQLUSMALLINT(i + 1), b.cType, b.buffer.data(), b.width, b.ind.data())))
            dm.raiseOdbcFailure(SQL_HANDLE_STMT, st.h, sql);
    }

    std::vector<char16_t> longText;
    for (;;) {
        const SQLRETURN r = SQLFetch(st.h);
        if (r == SQL_NO_DATA)
            break;
        if (!ok(r))
            dm.raiseOdbcFailure(SQL_HANDLE_STMT, st.h, sql);
        for (SQLULEN row = 0; row < fetched; ++row) {
            for (SQLSMALLINT i = 0; i < ncols; ++i) {
                const Bound &b = bound[size_t(i)];
                const SQLLEN ind = b.ind[row];
                if (ind == SQL_NULL_DATA) {
                    store.appendNull(i);
                    continue;
                }
                const char *cell = b.buffer.data() + size_t(b.width) * row;
                switch (b.type) {
                case ColumnStore::Type::Int:
                case ColumnStore::Type::LongLong:
                    store.appendInt(i, *reinterpret_cast<const qint64 *>(cell));
                    break;
                case ColumnStore::Type::Decimal:
                    store.appendDecimal(i, cell, qsizetype(std::min<SQLLEN>(ind, b.width - 1)));
                    break;
                case ColumnStore::Type::Date: {
                    const auto *d = reinterpret_cast<const SQL_DATE_STRUCT *>(cell);
                    store.appendInt(i, QDate(d->year, d->month, d->day).toJulianDay());
                    break;
                }
                case ColumnStore::Type::DateTime: {
                    const auto *t = reinterpret_cast<const SQL_TIMESTAMP_STRUCT *>(cell);
                    const int msecs = ((t->hour * 60 + t->minute) * 60 + t->second) * 1000 + int(t->fraction / 1000000);
                    store.appendInt(i, ColumnStore::dateTimeKey(int(QDate(t->year, t->month, t->day).toJulianDay()), msecs));
                    break;
                }
                case ColumnStore::Type::Text: {
                    const auto *w = reinterpret_cast<const char16_t *>(cell);
                    const SQLLEN room = b.width - SQLLEN(sizeof(SQLWCHAR));
                    if (ind != SQL_NO_TOTAL && ind <= room) {
                        store.appendText(i, w, qsizetype(ind / SQLLEN(sizeof(SQLWCHAR))));
                        break;
                    }
                    // longer than the bound buffer: the rest of this cell, read on its own
                    longText.assign(w, w + room / SQLLEN(sizeof(SQLWCHAR)));
                    bool whole = false;
                    if (ok(SQLSetPos(st.h, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
                        std::vector<char16_t> part(4096);
                        longText.clear();
                        for (;;) {
                            SQLLEN got = 0;
                            const SQLRETURN g = SQLGetData(st.h, SQLUSMALLINT(i + 1), SQL_C_WCHAR, part.data(),
                                                           SQLLEN(part.size() * sizeof(char16_t)), &got);
                            if (g == SQL_NO_DATA) {
                                whole = true;
                                break;
                            }
                            if (!ok(g))
                                break;
                            const SQLLEN room2 = SQLLEN((part.size() - 1) * sizeof(char16_t));
                            const SQLLEN n = (got == SQL_NO_TOTAL || got > room2) ? room2 : got;
                            longText.insert(longText.end(), part.data(), part.data() + n / SQLLEN(sizeof(char16_t)));
                            if (g == SQL_SUCCESS) {
                                whole = true;
                                break;
                            }
                        }
                    }
                    if (!whole)
                        dm.raiseOdbcFailure(SQL_HANDLE_STMT, st.h, sql);
                    store.appendText(i, longText.data(), qsizetype(longText.size()));
                    break;
                }
                }
            }
            store.endRow();
        }
    }
    store.squeeze();
}
