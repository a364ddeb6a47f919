#include "core/dataset.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/values.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {

using values::numberOf;

SortIndex::Kind sortKind(Dataset::Kind k)
{
    switch (k) {
    case Dataset::Kind::Integer:
    case Dataset::Kind::Decimal: return SortIndex::Kind::Number;
    case Dataset::Kind::Text: return SortIndex::Kind::Text;
    case Dataset::Kind::Date:
    case Dataset::Kind::DateTime: return SortIndex::Kind::Date;
    default: return SortIndex::Kind::Other;
    }
}

}  // namespace

Dataset::Dataset(TDataModule6 *dm, const QString &name, const QString &sql, QObject *parent)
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

int Dataset::lookupField(const QString &name) const { return m_open ? fieldIndex(name) : 0; }

void Dataset::open()
{
    if (m_open)
        return;
    QSqlQuery q = m_dm->select(m_sql.bind(m_params));

    emit aboutToReset();
    const QSqlRecord rec = q.record();
    const int nf = rec.count();
    m_fieldNames.clear();
    m_kinds.clear();
    for (int i = 0; i < nf; ++i) {
        const QSqlField f = rec.field(i);
        m_fieldNames << f.name();
        Kind k;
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
    m_cols.assign(size_t(nf), {});
    m_rows = 0;
    if (nf > 0) {
        while (q.next()) {
            for (int i = 0; i < nf; ++i)
                m_cols[size_t(i)].push_back(q.value(i));
            ++m_rows;
        }
    }
    for (auto &c : m_cols)
        c.shrink_to_fit();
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
        m_sort = SortIndex::parse(m_sortText, [this](const QString &n) { return fieldIndex(n); });
    } catch (const UserError &) {
        m_sortText.clear();
        m_sort.clear();
    }
    std::vector<SortIndex::Kind> kinds;
    for (Kind k : m_kinds)
        kinds.push_back(sortKind(k));
    m_index.order(m_sort, m_cols, kinds, m_rows, m_order);
    m_visible.clear();
    m_cur = -1;
    emit reset();
    applyView(false);
    emit opened();
}

void Dataset::close()
{
    if (!m_open)
        return;
    emit aboutToReset();
    m_open = false;
    m_cols.clear();
    m_cols.shrink_to_fit();
    m_rows = 0;
    m_order.clear();
    m_visible.clear();
    m_index.reset(0);
    m_cur = -1;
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
    if (field < 0 || field >= fieldCount() || visibleRow < 0 || visibleRow >= recordCount())
        return QVariant();
    return cell(m_visible[size_t(visibleRow)], field);
}

QVariant Dataset::value(const QString &field) const { return value(m_cur, fieldIndex(field)); }

QString Dataset::asString(const QString &field) const { return value(field).toString(); }

int Dataset::asInt(const QString &field) const
{
    const QVariant v = value(field);
    bool ok;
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

bool Dataset::locate(const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    double want = 0;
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

void Dataset::setFilter(const QString &expr)
{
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

void Dataset::setSort(const QString &expr)
{
    std::vector<SortIndex::Key> keys = SortIndex::parse(expr, [this](const QString &n) { return lookupField(n); });
    m_sortText = expr.trimmed();
    m_sort = std::move(keys);
    if (!m_open)
        return;
    std::vector<SortIndex::Kind> kinds;
    for (Kind k : m_kinds)
        kinds.push_back(sortKind(k));
    m_index.order(m_sort, m_cols, kinds, m_rows, m_order);
    applyView(true);
}

void Dataset::applyView(bool keepCurrent)
{
    const int keepRow = (keepCurrent && m_cur >= 0 && m_cur < recordCount()) ? m_visible[size_t(m_cur)] : -1;
    emit aboutToReset();
    if (m_filtered && !m_filter.isEmpty()) {
        m_visible.clear();
        int field;
        QString prefix;
        if (m_filter.singlePrefix(&field, &prefix)) {  // the search box's case: one column, one prefix
            const std::vector<QVariant> &col = m_cols[size_t(field)];
            for (int r : m_order) {
                const QVariant &v = col[size_t(r)];
                if (!v.isNull() && v.toString().startsWith(prefix, Qt::CaseInsensitive))
                    m_visible.push_back(r);
            }
        } else {
            for (int r : m_order)
                if (m_filter.matches([&](int f) -> const QVariant & { return cell(r, f); }))
                    m_visible.push_back(r);
        }
    } else {
        m_visible = m_order;
    }
    emit reset();
    int cur = m_visible.empty() ? -1 : 0;
    if (keepRow >= 0) {
        auto it = std::find(m_visible.begin(), m_visible.end(), keepRow);
        if (it != m_visible.end())
            cur = int(it - m_visible.begin());
    }
    m_cur = -2;  // force the signal: the row under the cursor may have changed
    setCurrentRow(cur);
}
