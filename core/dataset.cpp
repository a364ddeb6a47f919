/*
 * Reads a query's whole result into a column store and keeps a cursor over a view of it. open and
 * refresh fetch the rows, and adopt installs them and parses the saved filter, search and sort
 * texts again against the new fields. applyView then rebuilds the visible list and places the
 * cursor. m_order holds every store row in sort order, and m_visible holds those of them passing
 * the filter and search. The cursor m_cur is a position in m_visible, not a store row. Each change
 * of the visible rows is wrapped in aboutToReset and reset, and cursor moves emit currentChanged.
 */
#include "core/dataset.h"

#include "core/blockfetch.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"

#include <algorithm>

namespace {

using values::numberOf;


}  // namespace

Dataset::Dataset(DataModule *dm, const QString &name, const QString &sql, QObject *parent)
    : QObject(parent), m_dm(dm), m_name(name), m_sql(sql)
{
    setObjectName(name);
}

void Dataset::setSql(const QString &sql) { m_sql = sql::Template(sql); }

void Dataset::setParam(const QString &name, const QVariant &value)
{
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    m_params.insert(name, value);
}

QVariant Dataset::param(const QString &name) const
{
    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

// While closed, every name resolves to field 0, so an expression is accepted before any field list
// exists; adopt parses it again with fieldIndex once rows arrive.
int Dataset::lookupField(const QString &name) const { return m_open ? fieldIndex(name) : 0; }

void Dataset::open()
{
    if (m_open)
        return;
    ColumnStore rows;
    // Parameters are bound into the text at each fetch, so a setParam between opens applies to the
    // next read.
    fetchInto(*m_dm, m_sql.bind(m_params).text(), rows);
    adopt(std::move(rows));
    emit opened();
}

void Dataset::refresh()
{
    if (!m_open)
        return;
    ColumnStore rows;
    fetchInto(*m_dm, m_sql.bind(m_params).text(), rows);  // a failure leaves the list as it was

    // the current row's keys: its id, its id_ fields
    QStringList keyFields;
    QVariantList keyValues;
    const int oldRow = m_cur;
    // The old row's key values are taken before adopt replaces the store; "id" is put first so the
    // matcher can require it, and each "id_" field follows as a tie breaker.
    if (m_cur >= 0) {
        for (int f = 0; f < fieldCount(); ++f) {
            const QString &n = m_fieldNames.at(f);
            if (n.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
                keyFields.prepend(n);
                keyValues.prepend(value(m_cur, f));
            } else if (n.startsWith(QLatin1String("id_"), Qt::CaseInsensitive)) {
                keyFields << n;
                keyValues << value(m_cur, f);
            }
        }
    }
    const bool byId = !keyFields.isEmpty() && keyFields.first().compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
    // Runs inside applyView after the new visible rows are built, so recordCount and fieldIndex
    // see the new list. Example: the old row has id=5, id_a=2, id_b=3. Among new rows with id 5,
    // one also matching id_a and id_b scores 2 and ends the search; otherwise the highest scorer
    // wins.
    adopt(std::move(rows), [&]() -> int {
        const int n = recordCount();
        if (n == 0)
            return -1;
        std::vector<int> fields;
        for (const QString &k : keyFields)
            fields.push_back(fieldIndex(k));
        // When the old value reads as a number the new one must read as the same number; otherwise
        // text and nullness must both agree, keeping null apart from empty text. A key field
        // missing from the new query never matches.
        auto same = [&](int row, size_t k) {
            if (fields[k] < 0)
                return false;
            const QVariant &want = keyValues[qsizetype(k)];
            double w = 0, got = 0;
            if (numberOf(want, &w))
                return m_store.number(m_visible[size_t(row)], fields[k], &got) && got == w;
            return m_store.value(m_visible[size_t(row)], fields[k]).toString() == want.toString()
                   && m_store.value(m_visible[size_t(row)], fields[k]).isNull() == want.isNull();
        };
        int best = -1, bestScore = -1;
        for (int r = 0; r < n && !fields.empty(); ++r) {
            if (byId && !same(r, 0))
                continue;
            int score = 0;
            for (size_t k = byId ? 1 : 0; k < fields.size(); ++k)
                score += same(r, k) ? 1 : 0;
            if (!byId && score < int(fields.size()))
                continue;  // without an id only the row with every key alike is the same row
            if (score > bestScore) {
                best = r;
                bestScore = score;
                if (score == int(fields.size()) - (byId ? 1 : 0))
                    break;
            }
        }
        // With no match, or no key fields at all, an old row 7 in a list of 4 becomes row 3; an
        // old -1 is clamped to 0 by setCurrentRow.
        return best >= 0 ? best : std::min(oldRow, n - 1);
    });
}

void Dataset::adopt(ColumnStore &&rows, const std::function<int()> &current)
{
    emit aboutToReset();
    m_store = std::move(rows);
    const int nf = m_store.columns();
    m_fieldNames.clear();
    m_kinds.clear();
    for (int i = 0; i < nf; ++i) {
        const ColumnStore::Column &c = m_store.column(i);
        m_fieldNames << c.name;
        switch (c.type) {
        case ColumnStore::Type::Int:
        case ColumnStore::Type::LongLong: m_kinds.push_back(Kind::Integer); break;
        case ColumnStore::Type::Decimal: m_kinds.push_back(Kind::Decimal); break;
        case ColumnStore::Type::Date: m_kinds.push_back(Kind::Date); break;
        case ColumnStore::Type::DateTime: m_kinds.push_back(Kind::DateTime); break;
        case ColumnStore::Type::Text: m_kinds.push_back(Kind::Text); break;
        }
    }
    m_index.reset(nf);
    m_open = true;
    // Expressions set while closed apply now; one naming a field this query lacks is dropped.
    try {
        m_filter = RowFilter::parse(m_filterText, [this](const QString &n) { return fieldIndex(n); });
    } catch (const UserError &) {
        m_filterText.clear();
        m_filter = RowFilter();
        m_filtered = false;
    }
    try {
        m_search = RowFilter::parse(m_searchText, [this](const QString &n) { return fieldIndex(n); });
    } catch (const UserError &) {
        m_searchText.clear();
        m_search = RowFilter();
    }
    try {
        m_sort = SortIndex::parse(m_sortText, [this](const QString &n) { return fieldIndex(n); });
    } catch (const UserError &) {
        m_sortText.clear();
        m_sort.clear();
    }
    m_index.order(m_sort, m_store, m_order);
    // The visible list is emptied and the cursor reset before reset is emitted, so listeners never
    // see rows of the old store.
    m_visible.clear();
    m_cur = -1;
    emit reset();
    applyView(false, current);
}

void Dataset::close()
{
    if (!m_open)
        return;
    emit aboutToReset();
    m_open = false;
    m_store.clear();  // a closed list holds nothing of its rows
    std::vector<int>().swap(m_order);
    std::vector<int>().swap(m_visible);
    m_index.reset(0);
    m_cur = -1;
    // eof reads true while closed, and currentChanged(-1) is emitted even if the cursor already
    // was -1.
    m_eof = true;
    emit reset();
    emit closed();
    emit currentChanged(-1);
}

int Dataset::fieldIndex(const QString &name) const
{
    const int n = int(m_fieldNames.size());
    for (int i = 0; i < n; ++i)
        if (m_fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Dataset::setCurrentRow(int row)
{
    const int n = recordCount();
    // Clamps into the list: with 3 rows, 7 becomes 2 and -4 becomes 0; an empty list gives -1. eof
    // is recomputed here, so any move on a non-empty list clears an eof that next set.
    const int r = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    m_eof = n == 0;
    if (r != m_cur) {
        m_cur = r;
        emit currentChanged(m_cur);
    }
}

void Dataset::setRecNo(int recNo) { setCurrentRow(recNo - 1); }

bool Dataset::next()
{
    // At the last row the cursor stays put and only eof is set, so a loop of next calls ends on
    // the last row.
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
    // An unknown name's -1 field index, or the -1 cursor of an empty list, yields a null QVariant.
    if (field < 0 || field >= fieldCount() || visibleRow < 0 || visibleRow >= recordCount())
        return QVariant();
    return m_store.value(m_visible[size_t(visibleRow)], field);
}

QVariant Dataset::value(const QString &field) const { return value(m_cur, fieldIndex(field)); }

QString Dataset::asString(const QString &field) const { return value(field).toString(); }

int Dataset::asInt(const QString &field) const
{
    const QVariant v = value(field);
    bool ok;
    // A value that does not convert directly is parsed as trimmed text into a double and truncated
    // toward zero: " 12.9 " gives 12, and text that is no number gives 0.
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    return int(v.toString().trimmed().toDouble());
}

qint64 Dataset::asKey(const QString &field) const { return values::keyOf(value(field)); }

double Dataset::asDouble(const QString &field) const
{
    double d = 0;
    numberOf(value(field), &d);
    return d;
}

QString Dataset::asDecimalText(const QString &field) const { return values::exactDecimal(value(field)); }

bool Dataset::isNull(const QString &field) const { return value(field).isNull(); }

sql::RowVersion Dataset::rowVersion() const
{
    if (fieldIndex(QStringLiteral("row_version")) < 0)
        throw InternalError(QStringLiteral("Список «%1» не читает версию строки (row_version).").arg(m_name));
    return sql::RowVersion::seen(asString(QStringLiteral("row_version")));
}

bool Dataset::locate(const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    double want = 0;
    const bool wantNum = numberOf(v, &want);
    const QString wantText = v.toString();
    const int n = recordCount();
    // Scans visible rows in display order and stops at the first match, so among duplicates the
    // topmost becomes current.
    for (int r = 0; r < n; ++r) {
        const int row = m_visible[size_t(r)];
        double got;
        if (wantNum ? (m_store.number(row, f, &got) && got == want)
                    : m_store.value(row, f).toString() == wantText) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

void Dataset::setFilter(const QString &expr)
{
    // Parsing comes before any member changes, so an expression that throws UserError leaves the
    // previous filter and its text in place.
    RowFilter parsed = RowFilter::parse(expr, [this](const QString &n) { return lookupField(n); });
    m_filterText = expr.trimmed();
    m_filter = std::move(parsed);
    if (m_open && m_filtered)
        applyView(true);
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (m_open)
        applyView(true);
}

void Dataset::setSearch(const QString &expr)
{
    RowFilter parsed = RowFilter::parse(expr, [this](const QString &n) { return lookupField(n); });
    m_searchText = expr.trimmed();
    m_search = std::move(parsed);
    if (m_open)
        applyView(true);
}

void Dataset::setSort(const QString &expr)
{
    std::vector<SortIndex::Key> keys = SortIndex::parse(expr, [this](const QString &n) { return lookupField(n); });
    m_sortText = expr.trimmed();
    m_sort = std::move(keys);
    if (!m_open)
        return;
    m_index.order(m_sort, m_store, m_order);
    applyView(true);
}

std::vector<int> Dataset::passing(const RowFilter &filter, const std::vector<int> &rows) const
{
    std::vector<int> out;
    int field;
    RowFilter::Match how;
    QString text;
    // The fast path applies only to a single pattern on a Text column; null cells never match and
    // comparisons ignore case.
    if (filter.singleLike(&field, &how, &text) && m_store.column(field).type == ColumnStore::Type::Text) {
        // the search box's case: one text column read in place, no value built per row
        const auto &nulls = m_store.column(field).nulls;
        for (int r : rows) {
            if (nulls[size_t(r)])
                continue;
            const QStringView v = m_store.text(r, field);
            const bool hit = how == RowFilter::Match::Prefix     ? v.startsWith(text, Qt::CaseInsensitive)
                             : how == RowFilter::Match::Contains ? v.contains(text, Qt::CaseInsensitive)
                             : how == RowFilter::Match::Suffix   ? v.endsWith(text, Qt::CaseInsensitive)
                                                                 : v.compare(text, Qt::CaseInsensitive) == 0;
            if (hit)
                out.push_back(r);
        }
    } else {
        for (int r : rows)
            if (filter.matches([&](int f) { return m_store.value(r, f); }))
                out.push_back(r);
    }
    return out;
}

void Dataset::applyView(bool keepCurrent, const std::function<int()> &current)
{
    // The current row is remembered as its store row, not its position. Example: the cursor on
    // position 2 holds store row 40, and after a sort that puts row 40 fifth the cursor moves to
    // position 4. If row 40 no longer passes, the first row is taken.
    const int keepRow = (keepCurrent && m_cur >= 0 && m_cur < recordCount()) ? m_visible[size_t(m_cur)] : -1;
    emit aboutToReset();
    const bool own = m_filtered && !m_filter.isEmpty();
    if (own && !m_search.isEmpty())
        m_visible = passing(m_search, passing(m_filter, m_order));
    else if (own)
        m_visible = passing(m_filter, m_order);
    else if (!m_search.isEmpty())
        m_visible = passing(m_search, m_order);
    else
        m_visible = m_order;
    emit reset();
    int cur = m_visible.empty() ? -1 : 0;
    if (keepRow >= 0) {
        auto it = std::find(m_visible.begin(), m_visible.end(), keepRow);
        if (it != m_visible.end())
            cur = int(it - m_visible.begin());
    }
    if (current)
        cur = current();
    m_cur = -2;  // force the signal: the row under the cursor may have changed
    setCurrentRow(cur);
}
