/*
 * Holds a query's result in memory as a table model. open() binds the named parameters, runs the
 * SQL through the data module and copies every row into per-column vectors. It also records each
 * field's kind and, for text columns, a packed case-folded prefix key. Sorting builds a per-field
 * rank on first use (rankOf) and orders the rows with counting-sort passes (sortRows) into
 * m_order. A filter is parsed into an or of and-conditions, and applyView derives m_visible from
 * m_order and places the cursor. The filter and sort text survive close() and are applied again by
 * the next open(). Cursor, value and model access all go through m_visible, so outside row numbers
 * are visible positions, not stored rows.
 */
#include "app/dataset.h"

#include "app/datamodule.h"
#include "app/errors.h"
#include "app/sqltext.h"

#include <QLocale>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <numeric>

namespace {

// Numeric value of a cell for comparisons; false when it has none.
bool numberOf(const QVariant &v, double *out)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: *out = v.toInt(); return true;
    case QMetaType::LongLong: *out = double(v.toLongLong()); return true;
    case QMetaType::Double: *out = v.toDouble(); return true;
    // Reads the held QString in place through constData instead of copying it out of the variant.
    case QMetaType::QString: {
        bool ok;
        *out = static_cast<const QString *>(v.constData())->toDouble(&ok);
        return ok;
    }
    default: {
        bool ok;
        *out = v.toDouble(&ok);
        return ok;
    }
    }
}

// Returns the variant's own string without a copy when it holds a QString; otherwise converts into
// tmp, so the reference is only valid while both tmp and v live.
const QString &stringRef(const QVariant &v, QString &tmp)
{
    if (v.metaType().id() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    tmp = v.toString();
    return tmp;
}

}  // namespace


Dataset::Dataset(TDataModule6 *dm, const QString &name, const QString &sql, QObject *parent)
    : QAbstractTableModel(parent), m_dm(dm), m_name(name)
{
    // setSql runs here so the parameter list is built from the initial text as well.
    setObjectName(name);
    setSql(sql);
}

void Dataset::setSql(const QString &sql)
{
    m_sql = sql;
    m_paramNames.clear();
    // Matches a colon followed by a name, but not one preceded by a word character or another
    // colon: "id=:id and d>:d0" gives id and d0, while "x::int" and "a:b" give nothing.
    static const QRegularExpression rx(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    bool inQuote = false;
    QString unquoted;
    // Quoted characters become spaces in a copy of the same length, so ":name" inside a string
    // literal is never taken as a parameter.
    for (QChar c : sql) {  // parameters are never inside quoted text
        if (c == QLatin1Char('\''))
            inQuote = !inQuote;
        unquoted += inQuote ? QLatin1Char(' ') : c;
    }
    auto it = rx.globalMatch(unquoted);
    while (it.hasNext()) {
        const QString p = it.next().captured(1);
        // Names are kept once, in first spelling, compared case-insensitively.
        if (!m_paramNames.contains(p, Qt::CaseInsensitive))
            m_paramNames << p;
    }
}

void Dataset::setParam(const QString &name, const QVariant &value) { m_params[name] = value; }

QVariant Dataset::param(const QString &name) const { return m_params.value(name); }

void Dataset::open()
{
    // Opening an open dataset does nothing; reopen() closes first to re-read the data.
    if (m_open)
        return;
    QVariantMap params;
    // Each parameter in the SQL takes the stored value whose key matches case-insensitively (the
    // last such key in map order wins); a parameter never set is passed as a null QVariant.
    for (const QString &p : m_paramNames) {
        QVariant v;
        for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
            if (it.key().compare(p, Qt::CaseInsensitive) == 0)
                v = it.value();
        params.insert(p, v);
    }
    // runQuery throws SqlError; a throw here leaves the dataset closed and the model untouched,
    // because the reset has not begun yet.
    QSqlQuery q = m_dm->runQuery(sqltext::bindParams(m_sql, params));

    beginResetModel();
    const QSqlRecord rec = q.record();
    const int nf = rec.count();
    m_fieldNames.clear();
    m_kinds.clear();
    for (int i = 0; i < nf; ++i) {
        const QSqlField f = rec.field(i);
        m_fieldNames << f.name();
        Kind k;
        // The kind comes from the field's declared type, not from the values; it decides how
        // rankOf orders the column and how displayText shows it.
        switch (f.metaType().id()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short:
        case QMetaType::UInt: case QMetaType::ULongLong:
            k = Kind::Integer; break;
        case QMetaType::Double: case QMetaType::Float:
            k = Kind::Decimal; break;
        case QMetaType::QDate: k = Kind::Date; break;
        case QMetaType::QDateTime: k = Kind::DateTime; break;
        case QMetaType::QString: k = Kind::Text; break;
        default: k = Kind::Other; break;
        }
        m_kinds.push_back(k);
    }
    // Storage is column-major, and text keys are computed while each row's value is at hand.
    m_cols.assign(size_t(nf), {});
    m_textKeys.assign(size_t(nf), {});
    m_rows = 0;
    // A result with no fields reads no rows, so m_rows stays 0.
    if (nf > 0) {
        while (q.next()) {
            for (int i = 0; i < nf; ++i) {
                m_cols[size_t(i)].push_back(q.value(i));
                if (m_kinds[size_t(i)] == Kind::Text) {
                    const QVariant &v = m_cols[size_t(i)].back();
                    QString tmp;
                    // Null text cells get a placeholder key that is never compared, since rankOf
                    // sets nulls aside before comparing keys.
                    m_textKeys[size_t(i)].push_back(v.isNull() ? TextKey{{0, 0, 0, 0}, false} : textKey(stringRef(v, tmp)));
                }
            }
            ++m_rows;
        }
    }
    // Releases the spare capacity left by push_back growth.
    for (auto &c : m_cols)
        c.shrink_to_fit();
    for (auto &k : m_textKeys)
        k.shrink_to_fit();
    // One empty rank per field, so ranks for the new data are built only when a sort first needs
    // them.
    m_rank.assign(size_t(nf), {});
    m_open = true;
    // Expressions set while closed apply now; one naming a field this query lacks is dropped.
    m_loading = true;
    try {
        if (!m_filterText.isEmpty()) setFilter(m_filterText);
    } catch (const UserError &) { m_filterText.clear(); m_filter.clear(); m_filtered = false; }
    try {
        if (!m_sortText.isEmpty()) setSort(m_sortText);
    } catch (const UserError &) { m_sortText.clear(); m_sort.clear(); }
    m_loading = false;
    sortRows();
    // The view is emptied inside the reset; applyView then rebuilds it, puts the cursor on the
    // first visible row and emits currentChanged.
    m_visible.clear();
    m_cur = -1;
    endResetModel();
    applyView(false);
    emit opened();
}

void Dataset::close()
{
    // Closing keeps the filter, sort, field names and kinds; only the rows, orders, ranks and keys
    // are freed.
    if (!m_open)
        return;
    beginResetModel();
    m_open = false;
    m_cols.clear();
    m_cols.shrink_to_fit();
    m_rows = 0;
    m_order.clear();
    m_visible.clear();
    m_rank.clear();
    m_textKeys.clear();
    m_cur = -1;
    m_eof = true;
    endResetModel();
    emit closed();
    // currentChanged(-1) is emitted even when the cursor was already off the list.
    emit currentChanged(-1);
}

int Dataset::fieldIndex(const QString &name) const
{
    // Linear, case-insensitive search; with duplicated field names the first one wins.
    const int n = int(m_fieldNames.size());
    for (int i = 0; i < n; ++i)
        if (m_fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Dataset::setCurrentRow(int row)
{
    // With 5 rows, 9 clamps to 4 and -3 to 0; an empty list gives -1 with eof set. Any move on a
    // non-empty list clears eof, and the signal fires only when the row changes.
    const int n = recordCount();
    int r = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    m_eof = n == 0;
    if (r != m_cur) {
        m_cur = r;
        emit currentChanged(m_cur);
    }
}

// Record numbers count from 1, so setRecNo(0) on a non-empty list lands on the first row.
void Dataset::setRecNo(int recNo) { setCurrentRow(recNo - 1); }

bool Dataset::next()
{
    // At the last row (or on an empty list) the cursor stays where it is and eof becomes true.
    if (m_cur + 1 >= recordCount()) {
        m_eof = true;
        return false;
    }
    setCurrentRow(m_cur + 1);
    return true;
}

bool Dataset::prior()
{
    if (m_cur <= 0)
        return false;
    setCurrentRow(m_cur - 1);
    return true;
}

QVariant Dataset::value(int visibleRow, int field) const
{
    // Only negative fields are caught here; cell() indexes the column vector directly, so callers
    // pass a field below fieldCount().
    if (field < 0 || visibleRow < 0 || visibleRow >= recordCount())
        return QVariant();
    // Maps the visible position to the stored row through m_visible.
    return cell(m_visible[size_t(visibleRow)], field);
}

QVariant Dataset::value(const QString &field) const { return value(m_cur, fieldIndex(field)); }

QString Dataset::asString(const QString &field) const { return value(field).toString(); }

int Dataset::asInt(const QString &field) const
{
    const QVariant v = value(field);
    bool ok;
    const int i = v.toInt(&ok);
    // Text that is not an integer falls back to a double truncated toward zero: "12.50" gives 12,
    // and non-numeric text gives 0.
    if (ok)
        return i;
    return int(v.toString().trimmed().toDouble());
}

double Dataset::asDouble(const QString &field) const
{
    // Null or non-numeric cells give 0.
    double d = 0;
    numberOf(value(field), &d);
    return d;
}

QString Dataset::asDecimalText(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return QString();
    QString s = v.toString();
    // Trailing zeros are dropped only after a point and without an exponent: "12.500" gives
    // "12.5", "3.000" gives "3", while "100" and "1e10" stay as they are.
    if (s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

bool Dataset::isNull(const QString &field) const { return value(field).isNull(); }

bool Dataset::locate(const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    double want = 0;
    // When the wanted value reads as a number, cells compare numerically, so "5" finds 5 and
    // "5.0". Otherwise text compares exactly, case-sensitively. Only visible rows are searched,
    // and the first match wins.
    const bool wantNum = numberOf(v, &want);
    const QString wantText = v.toString();
    const int n = recordCount();
    for (int r = 0; r < n; ++r) {
        const QVariant &c = cell(m_visible[size_t(r)], f);
        double got;
        if (wantNum ? (numberOf(c, &got) && got == want) : c.toString() == wantText) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

// --- filter -----------------------------------------------------------------------------------

namespace {

// Holds a reference to the text; word() skips spaces and reads letters, digits and underscores,
// returning an empty string at an operator or the end.
struct Lexer {
    const QString &s;
    qsizetype i = 0;
    void skip() { while (i < s.size() && s.at(i).isSpace()) ++i; }
    bool atEnd() { skip(); return i >= s.size(); }
    QString word()
    {
        skip();
        const qsizetype b = i;
        while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_')))
            ++i;
        return s.mid(b, i - b);
    }
};

}  // namespace

void Dataset::setFilter(const QString &expr)
{
    // Parsing goes into a local and is assigned only at the end, so a thrown UserError leaves the
    // previous filter in force.
    std::vector<std::vector<Cond>> parsed;
    const QString text = expr.trimmed();
    if (!text.isEmpty()) {
        auto fail = [&](const QString &why) {
            throw UserError(QStringLiteral("Неверное условие отбора «%1»: %2").arg(expr, why));
        };
        Lexer lx{text};
        // "or" starts a new conjunction, so "and" binds tighter: "a=1 and b=2 or c=3" becomes
        // [[a=1, b=2], [c=3]]; parentheses are not read.
        parsed.emplace_back();
        for (;;) {
            Cond c;
            const QString fname = lx.word();
            if (fname.isEmpty())
                fail(QStringLiteral("ожидалось имя поля"));
            // While closed, names cannot be resolved, so field 0 is stored; open() re-parses the
            // text against the real fields.
            c.field = m_open ? fieldIndex(fname) : 0;
            if (c.field < 0)
                fail(QStringLiteral("нет поля %1").arg(fname));
            lx.skip();
            // Two-character operators are tried first, so ">=" is not read as ">" followed by a
            // value "=...".
            static const char *const ops[] = {"<>", "!=", ">=", "<=", "=", ">", "<"};
            static const Cond::Op opv[] = {Cond::Ne, Cond::Ne, Cond::Ge, Cond::Le, Cond::Eq, Cond::Gt, Cond::Lt};
            bool found = false;
            for (int k = 0; k < 7 && !found; ++k) {
                const QLatin1String op(ops[k]);
                if (text.mid(lx.i, op.size()) == op) {
                    c.op = opv[k];
                    lx.i += op.size();
                    found = true;
                }
            }
            if (!found) {
                // Without a symbol operator the next word must be "like" in any case; a value
                // written straight after the field name fails here.
                const QString w = lx.word();
                if (w.compare(QStringLiteral("like"), Qt::CaseInsensitive) != 0)
                    fail(QStringLiteral("неизвестная операция"));
                c.op = Cond::Like;
            }
            lx.skip();
            // A quoted value turns '' into one quote ('O''Neil' gives O'Neil); an unquoted value
            // runs to the next space, so it cannot contain spaces.
            if (lx.i < text.size() && text.at(lx.i) == QLatin1Char('\'')) {
                ++lx.i;
                QString v;
                for (;;) {
                    if (lx.i >= text.size())
                        fail(QStringLiteral("незакрытая кавычка"));
                    const QChar ch = text.at(lx.i++);
                    if (ch == QLatin1Char('\'')) {
                        if (lx.i < text.size() && text.at(lx.i) == QLatin1Char('\'')) { v += ch; ++lx.i; continue; }
                        break;
                    }
                    v += ch;
                }
                c.text = v;
            } else {
                const qsizetype b = lx.i;
                while (lx.i < text.size() && !text.at(lx.i).isSpace())
                    ++lx.i;
                c.text = text.mid(b, lx.i - b);
                if (c.text.isEmpty())
                    fail(QStringLiteral("ожидалось значение"));
            }
            // Every value is also tried as a number; matches() compares numerically only when both
            // the condition and the cell are numeric.
            c.num = c.text.toDouble(&c.isNum);
            // 'ab%' becomes Prefix "ab", '%ab%' Contains, '%ab' Suffix and 'ab' Exact. A wildcard
            // inside the core, as in 'a_c%', builds an anchored case-insensitive regex from the
            // whole text ("a.c.*"). A lone '%' leaves an empty core, giving Contains "", which
            // every non-null cell passes.
            if (c.op == Cond::Like) {
                const QString &t = c.text;
                const bool lead = t.startsWith(QLatin1Char('%')), trail = t.endsWith(QLatin1Char('%'));
                QString core = t.mid(lead ? 1 : 0);
                if (trail && !core.isEmpty()) core.chop(1);
                if (core.contains(QLatin1Char('%')) || core.contains(QLatin1Char('_'))) {
                    QString re;
                    // Every character other than the two wildcards is escaped, so dots or brackets
                    // in the value match literally.
                    for (QChar ch : t)
                        re += ch == QLatin1Char('%') ? QStringLiteral(".*")
                            : ch == QLatin1Char('_') ? QStringLiteral(".")
                            : QRegularExpression::escape(QString(ch));
                    c.like = Cond::Pattern;
                    c.rx = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
                } else {
                    c.text = core;
                    c.like = lead && trail ? Cond::Contains : lead ? Cond::Suffix : trail ? Cond::Prefix : Cond::Exact;
                }
            }
            parsed.back().push_back(c);
            if (lx.atEnd())
                break;
            const QString conj = lx.word();
            if (conj.compare(QStringLiteral("or"), Qt::CaseInsensitive) == 0)
                parsed.emplace_back();
            else if (conj.compare(QStringLiteral("and"), Qt::CaseInsensitive) != 0)
                fail(QStringLiteral("ожидалось and или or"));
        }
    }
    m_filterText = text;
    m_filter = std::move(parsed);
    // The view is rebuilt only when filtering is on; a filter set while off is just stored for
    // setFiltered(true), and during open() the rebuild is left to open().
    if (m_open && m_filtered && !m_loading)
        applyView(true);
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    // The rebuild keeps the cursor on the same stored row when that row stays visible.
    if (m_open)
        applyView(true);
}

bool Dataset::matches(int row) const
{
    QString tmp;
    for (const auto &conj : m_filter) {
        bool all = true;
        for (const Cond &c : conj) {
            const QVariant &v = cell(row, c.field);
            bool ok;
            if (v.isNull()) {
                // A null cell passes only "<>", so "x<>5" keeps nulls while every other operation,
                // like included, drops them.
                ok = c.op == Cond::Ne;
            } else if (c.op == Cond::Like) {
                const QString &s = stringRef(v, tmp);
                switch (c.like) {
                case Cond::Prefix: ok = s.startsWith(c.text, Qt::CaseInsensitive); break;
                case Cond::Contains: ok = s.contains(c.text, Qt::CaseInsensitive); break;
                case Cond::Suffix: ok = s.endsWith(c.text, Qt::CaseInsensitive); break;
                case Cond::Exact: ok = s.compare(c.text, Qt::CaseInsensitive) == 0; break;
                default: ok = c.rx.match(s).hasMatch(); break;
                }
            } else {
                int cmp;
                double d;
                // With "qty>10", a cell "9.5" compares as 9.5 against 10 and fails, while a cell
                // "abc" compares as text against "10", case-insensitively.
                if (c.isNum && numberOf(v, &d))
                    cmp = d < c.num ? -1 : d > c.num ? 1 : 0;
                else
                    cmp = stringRef(v, tmp).compare(c.text, Qt::CaseInsensitive);
                switch (c.op) {
                case Cond::Eq: ok = cmp == 0; break;
                case Cond::Ne: ok = cmp != 0; break;
                case Cond::Gt: ok = cmp > 0; break;
                case Cond::Lt: ok = cmp < 0; break;
                case Cond::Ge: ok = cmp >= 0; break;
                // The only operation left at this point is Le.
                default: ok = cmp <= 0; break;
                }
            }
            if (!ok) { all = false; break; }
        }
        if (all)
            return true;
    }
    return false;
}

// --- sort ---------------------------------------------------------------------------------------

void Dataset::setSort(const QString &expr)
{
    std::vector<SortKey> keys;
    // Each comma-separated part is a field, optionally followed by ASC or DESC in any case. Empty
    // parts are skipped, so "" clears the sort and rows keep the order read. Keys are parsed
    // locally, so a throw keeps the old sort.
    const QStringList parts = expr.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList w = part.simplified().split(QLatin1Char(' '));
        if (w.isEmpty() || w.size() > 2)
            throw UserError(QStringLiteral("Неверный порядок сортировки «%1»").arg(expr));
        // As in setFilter, a closed dataset stores field 0 until open() resolves the name.
        SortKey k{m_open ? fieldIndex(w.at(0)) : 0, false};
        if (k.field < 0)
            throw UserError(QStringLiteral("Неверный порядок сортировки «%1»: нет поля %2").arg(expr, w.at(0)));
        if (w.size() == 2) {
            if (w.at(1).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0) k.desc = true;
            else if (w.at(1).compare(QStringLiteral("ASC"), Qt::CaseInsensitive) != 0)
                throw UserError(QStringLiteral("Неверный порядок сортировки «%1»").arg(expr));
        }
        keys.push_back(k);
    }
    m_sortText = expr.trimmed();
    m_sort = std::move(keys);
    if (!m_open || m_loading)
        return;
    // A successful change while open re-sorts and rebuilds the view, keeping the cursor on the
    // same record when it stays visible.
    sortRows();
    applyView(true);
}

// Stable LSD sort of the rows by the ranks of the sort keys, last key first: each pass is a
// counting sort over integers, so a click that toggles a direction costs a few passes over the
// rows once the ranks exist.
void Dataset::sortRows()
{
    // For "a, b DESC", the pass over b runs first, then the pass over a; because each pass is
    // stable, rows with equal a keep their b order.
    m_order.resize(size_t(m_rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    std::vector<int> next(static_cast<size_t>(m_rows));
    std::vector<int> counts;
    for (auto k = m_sort.rbegin(); k != m_sort.rend(); ++k) {
        const std::vector<int> &rank = rankOf(k->field);
        // A rank is empty only when there are no rows.
        if (rank.empty())
            continue;
        // Ranks are dense from 0, so top is the number of distinct values; DESC maps rank r to
        // top-1-r.
        const int top = *std::max_element(rank.begin(), rank.end()) + 1;
        counts.assign(size_t(top) + 1, 0);
        for (int r : m_order) {
            const int key = k->desc ? top - 1 - rank[size_t(r)] : rank[size_t(r)];
            // Counting at key+1 and then taking prefix sums turns counts[key] into the first
            // output slot for that key.
            ++counts[size_t(key) + 1];
        }
        for (size_t i = 1; i < counts.size(); ++i)
            counts[i] += counts[i - 1];
        for (int r : m_order) {
            const int key = k->desc ? top - 1 - rank[size_t(r)] : rank[size_t(r)];
            next[size_t(counts[size_t(key)]++)] = r;
        }
        m_order.swap(next);
    }
}

// Rank of every row by one field (equal values share a rank). Built once per open and field, so
// a title click that toggles the direction or adds a second key sorts integers only.
namespace {

// Orders the row numbers with less, then gives neighbours that compare equal one rank.
template <class Less, class Same>
void rankRows(std::vector<int> &rows, std::vector<int> &rank, Less less, Same same)
{
    // Values 7, 3, 7 in rows 0 to 2 sort to rows 1, 0, 2 and get ranks row1=0, row0=1, row2=1.
    std::sort(rows.begin(), rows.end(), less);
    rank.resize(rows.size());
    int rk = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && !same(rows[i - 1], rows[i]))
            ++rk;
        rank[size_t(rows[i])] = rk;
    }
}

}  // namespace

const std::vector<int> &Dataset::rankOf(int field) const
{
    // Ranks are cached in the mutable m_rank until the next open() clears them; with no rows the
    // empty vector is returned, and sortRows skips it.
    std::vector<int> &rank = m_rank[size_t(field)];
    if (!rank.empty() || m_rows == 0)
        return rank;
    const Kind kind = m_kinds[size_t(field)];
    // Nulls form one group ahead of the rest. Text in a numeric column that does not parse ranks
    // as 0.
    if (kind == Kind::Integer || kind == Kind::Decimal) {
        // Decimals arrive as exact text: parse each once. Nulls first.
        std::vector<int> rows(static_cast<size_t>(m_rows));
        std::iota(rows.begin(), rows.end(), 0);
        std::vector<double> num(static_cast<size_t>(m_rows));
        std::vector<char> nul(static_cast<size_t>(m_rows));
        for (int r = 0; r < m_rows; ++r) {
            const QVariant &v = cell(r, field);
            nul[size_t(r)] = v.isNull();
            numberOf(v, &num[size_t(r)]);
        }
        rankRows(rows, rank,
                 [&](int a, int b) {
                     if (nul[size_t(a)] != nul[size_t(b)]) return bool(nul[size_t(a)]);
                     return num[size_t(a)] < num[size_t(b)];
                 },
                 [&](int a, int b) { return nul[size_t(a)] == nul[size_t(b)] && num[size_t(a)] == num[size_t(b)]; });
        return rank;
    }
    if (kind != Kind::Text) {
        // Dates by date and time, anything else by its text; nulls first.
        auto cmp = [&](int a, int b) -> int {
            const QVariant &va = cell(a, field), &vb = cell(b, field);
            const bool na = va.isNull(), nb = vb.isNull();
            if (na || nb)
                return na == nb ? 0 : (na ? -1 : 1);
            if (kind == Kind::Date || kind == Kind::DateTime) {
                const QDateTime x = va.toDateTime(), y = vb.toDateTime();
                return x < y ? -1 : y < x ? 1 : 0;
            }
            return va.toString().compare(vb.toString(), Qt::CaseInsensitive);
        };
        std::vector<int> rows(static_cast<size_t>(m_rows));
        std::iota(rows.begin(), rows.end(), 0);
        rankRows(rows, rank, [&](int a, int b) { return cmp(a, b) < 0; }, [&](int a, int b) { return cmp(a, b) == 0; });
        return rank;
    }
    // Text: nulls first, then case-insensitively (QString::compare with Qt::CaseInsensitive).
    // The packed prefixes decide most comparisons; strings sharing 16 units compare in full.
    const std::vector<QVariant> &col = m_cols[size_t(field)];
    const std::vector<TextKey> &keys = m_textKeys[size_t(field)];
    // Nulls are set aside with rank 0, and the rest are numbered from 1 when any nulls exist,
    // otherwise from 0, so the ranks stay dense for sortRows.
    std::vector<int> nulls;
    std::vector<std::pair<TextKey, int>> keyed;
    keyed.reserve(size_t(m_rows));
    for (int r = 0; r < m_rows; ++r) {
        if (col[size_t(r)].isNull())
            nulls.push_back(r);
        else
            keyed.emplace_back(keys[size_t(r)], r);
    }
    // Each word packs four units with the first in the high bits, so comparing the words in order
    // compares the first 16 folded units in order; only when both strings run past 16 units or one
    // does is the full text compared.
    auto cmp = [&](const std::pair<TextKey, int> &a, const std::pair<TextKey, int> &b) -> int {
        for (int i = 0; i < 4; ++i)
            if (a.first.k[i] != b.first.k[i])
                return a.first.k[i] < b.first.k[i] ? -1 : 1;
        if (!a.first.longer && !b.first.longer)
            return 0;
        QString ta, tb;
        return stringRef(col[size_t(a.second)], ta).compare(stringRef(col[size_t(b.second)], tb), Qt::CaseInsensitive);
    };
    std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return cmp(a, b) < 0; });
    rank.resize(size_t(m_rows));
    for (int r : nulls)
        rank[size_t(r)] = 0;
    int rk = nulls.empty() ? -1 : 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || cmp(keyed[i - 1], keyed[i]) != 0)
            ++rk;
        rank[size_t(keyed[i].second)] = rk;
    }
    return rank;
}

// "Ab" puts folded 'a' (0x61) at bit 48 of k[0] and 'b' at bit 32, leaving zeros after, so "ab"
// orders before "abc".
Dataset::TextKey Dataset::textKey(const QString &s)
{
    TextKey key{{0, 0, 0, 0}, s.size() > 16};
    const qsizetype n = qMin<qsizetype>(s.size(), 16);
    const QChar *d = s.constData();
    for (qsizetype i = 0; i < n; ++i)
        key.k[i / 4] |= quint64(d[i].toCaseFolded().unicode()) << (48 - 16 * (i % 4));
    return key;
}

void Dataset::applyView(bool keepCurrent)
{
    // The stored row under the cursor is captured before the rebuild, and only when asked to keep
    // it.
    const int keepRow = (keepCurrent && m_cur >= 0 && m_cur < recordCount()) ? m_visible[size_t(m_cur)] : -1;
    beginResetModel();
    if (m_filtered && !m_filter.empty()) {
        m_visible.clear();
        // Gives the same result as matches() for a lone prefix "like", without the general
        // per-condition loop.
        const bool prefixOnly = m_filter.size() == 1 && m_filter[0].size() == 1
                                && m_filter[0][0].op == Cond::Like && m_filter[0][0].like == Cond::Prefix;
        if (prefixOnly) {  // the search box's case: one column, one prefix
            const Cond &c = m_filter[0][0];
            const std::vector<QVariant> &col = m_cols[size_t(c.field)];
            QString tmp;
            for (int r : m_order) {
                const QVariant &v = col[size_t(r)];
                if (!v.isNull() && stringRef(v, tmp).startsWith(c.text, Qt::CaseInsensitive))
                    m_visible.push_back(r);
            }
        } else {
            for (int r : m_order)
                if (matches(r))
                    m_visible.push_back(r);
        }
    } else {
        m_visible = m_order;
    }
    endResetModel();
    // The cursor returns to the kept row when it is still visible, otherwise to the first row, or
    // -1 when nothing is visible.
    int cur = m_visible.empty() ? -1 : 0;
    if (keepRow >= 0) {
        auto it = std::find(m_visible.begin(), m_visible.end(), keepRow);
        if (it != m_visible.end())
            cur = int(it - m_visible.begin());
    }
    // -2 differs from every reachable cursor value, so setCurrentRow always emits currentChanged,
    // even when the position number is unchanged.
    m_cur = -2;  // force the signal: the row under the cursor may have changed
    setCurrentRow(cur);
}

// --- model --------------------------------------------------------------------------------------

int Dataset::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : recordCount(); }

// A flat table: any valid parent has no children.
int Dataset::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : fieldCount(); }

QVariant Dataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QVariant v = value(index.row(), index.column());
    // The display role is formatted by the column's kind, the edit role returns the raw value and
    // other roles return null.
    if (role == Qt::DisplayRole)
        return displayText(v, m_kinds[size_t(index.column())]);
    if (role == Qt::EditRole)
        return v;
    return QVariant();
}

QVariant Dataset::headerData(int section, Qt::Orientation o, int role) const
{
    // Horizontal headers show field names; everything else falls back to the base class.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < fieldCount())
        return m_fieldNames.at(section);
    return QAbstractTableModel::headerData(section, o, role);
}

QString Dataset::displayText(const QVariant &v, Kind kind)
{
    if (v.isNull())
        return QString();
    switch (kind) {
    // "12.500" shows as "12,5" under a locale whose decimal point is a comma; integers, text and
    // other kinds show plain toString().
    case Kind::Decimal: {
        QString s = v.toString();
        if (s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            while (s.endsWith(QLatin1Char('0'))) s.chop(1);
            if (s.endsWith(QLatin1Char('.'))) s.chop(1);
            s.replace(QLatin1Char('.'), QLocale().decimalPoint());
        }
        return s;
    }
    case Kind::Date:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case Kind::DateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    default:
        return v.toString();
    }
}
