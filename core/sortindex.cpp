#include "core/sortindex.h"

#include "core/columns.h"
#include "core/errors.h"

#include <QHash>
#include <QStringList>
#include <cstring>
#include <algorithm>
#include <numeric>

namespace {

// The first 16 case-folded UTF-16 units packed into four integers: most comparisons of two
// texts are decided by these alone.
struct TextKey {
    quint64 k[4];
    bool longer;  // more than 16 units: the prefix may not decide
};

TextKey textKey(QStringView s)
{
    TextKey key{{0, 0, 0, 0}, s.size() > 16};
    const qsizetype n = qMin<qsizetype>(s.size(), 16);
    const QChar *d = s.constData();
    for (qsizetype i = 0; i < n; ++i)
        key.k[i / 4] |= quint64(d[i].toCaseFolded().unicode()) << (48 - 16 * (i % 4));
    return key;
}

// The one comparison of two texts every sort uses: the packed keys, then the whole texts when a
// key may not decide.
int compareTexts(const TextKey &a, QStringView at, const TextKey &b, QStringView bt)
{
    for (int i = 0; i < 4; ++i)
        if (a.k[i] != b.k[i])
            return a.k[i] < b.k[i] ? -1 : 1;
    if (!a.longer && !b.longer)
        return 0;
    return at.compare(bt, Qt::CaseInsensitive);
}

// The value of a numeric, date or timestamp cell as ranks compare it.
double numberOf(const ColumnStore &store, const ColumnStore::Column &col, int field, int row)
{
    double v = 0;
    if (col.type == ColumnStore::Type::Decimal)
        store.number(row, field, &v);
    else
        v = double(col.ints[size_t(row)]);
    return v;
}

// Compares the cells of one field in two rows as the ranks order them (nulls first, texts
// without regard to case). Keeps the text key of the row passed as b for the next call, so a
// walk down the rows takes each key once.
class CellOrder {
public:
    CellOrder(const ColumnStore &store, int field) : m_store(store), m_col(store.column(field)), m_field(field) {}

    int compare(int a, int b)
    {
        const bool na = m_col.nulls[size_t(a)] != 0, nb = m_col.nulls[size_t(b)] != 0;
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        if (m_col.type != ColumnStore::Type::Text) {
            const double x = numberOf(m_store, m_col, m_field, a), y = numberOf(m_store, m_col, m_field, b);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        const QStringView at = m_store.text(a, m_field), bt = m_store.text(b, m_field);
        const TextKey ka = m_keyRow == a ? m_key : textKey(at);
        m_key = textKey(bt);
        m_keyRow = b;
        return compareTexts(ka, at, m_key, bt);
    }

private:
    const ColumnStore &m_store;
    const ColumnStore::Column &m_col;
    int m_field;
    TextKey m_key{{0, 0, 0, 0}, false};
    int m_keyRow = -1;
};



// A double's bits as an unsigned integer that orders as the number does (equal numbers, equal
// keys: zero has one sign).
quint64 orderedBits(double v)
{
    if (v == 0)
        v = 0;
    quint64 u;
    std::memcpy(&u, &v, sizeof u);
    return (u >> 63) ? ~u : (u | (quint64(1) << 63));
}

// Sorts the keys and the rows beside them: a radix sort by 16-bit digits, lowest first, each
// pass a counting sort; a digit all keys share is passed over. Small lists go through std::sort.
void sortByKey(std::vector<quint64> &keys, std::vector<int> &rows)
{
    const size_t n = keys.size();
    if (n < 4096) {
        std::vector<std::pair<quint64, int>> pairs(n);
        for (size_t i = 0; i < n; ++i)
            pairs[i] = {keys[i], rows[i]};
        std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i < n; ++i) {
            keys[i] = pairs[i].first;
            rows[i] = pairs[i].second;
        }
        return;
    }
    std::vector<quint64> keys2(n);
    std::vector<int> rows2(n);
    std::vector<quint32> counts(65537);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (quint64 k : keys)
            ++counts[size_t((k >> shift) & 0xffff) + 1];
        if (counts[size_t((keys[0] >> shift) & 0xffff) + 1] == n)
            continue;
        for (size_t d = 1; d < counts.size(); ++d)
            counts[d] += counts[d - 1];
        for (size_t i = 0; i < n; ++i) {
            const size_t at = counts[size_t((keys[i] >> shift) & 0xffff)]++;
            keys2[at] = keys[i];
            rows2[at] = rows[i];
        }
        keys.swap(keys2);
        rows.swap(rows2);
    }
}

}  // namespace

std::vector<SortIndex::Key> SortIndex::parse(const QString &expr, const std::function<int(const QString &)> &field)
{
    std::vector<Key> keys;
    const QStringList parts = expr.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList w = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty() || w.size() > 2)
            throw UserError(QStringLiteral("Неверный порядок сортировки «%1»").arg(expr));
        Key k{field(w.at(0)), false};
        if (k.field < 0)
            throw UserError(QStringLiteral("Неверный порядок сортировки «%1»: нет поля %2").arg(expr, w.at(0)));
        if (w.size() == 2) {
            if (w.at(1).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0)
                k.desc = true;
            else if (w.at(1).compare(QStringLiteral("ASC"), Qt::CaseInsensitive) != 0)
                throw UserError(QStringLiteral("Неверный порядок сортировки «%1»").arg(expr));
        }
        keys.push_back(k);
    }
    return keys;
}

// Stable LSD sort by the ranks of the keys, last key first: each pass a counting sort. Rows that
// arrive in the order asked for (the query's ORDER BY is the list's sort, and the server's
// collation agrees with ours on these rows) are kept as they are after one walk that proves it.
void SortIndex::order(const std::vector<Key> &keys, const ColumnStore &store, std::vector<int> &out)
{
    const int rows = store.rows();
    out.resize(size_t(rows));
    std::iota(out.begin(), out.end(), 0);
    if (m_rank.size() != size_t(store.columns()))
        m_rank.assign(size_t(store.columns()), {});
    if (keys.empty() || inReadOrder(keys, store))
        return;
    std::vector<int> next(static_cast<size_t>(rows));
    std::vector<int> counts;
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
        const std::vector<int> &rank = rankOf(k->field, store);
        if (rank.empty())
            continue;
        const int top = *std::max_element(rank.begin(), rank.end()) + 1;
        counts.assign(size_t(top) + 1, 0);
        for (int r : out)
            ++counts[size_t(k->desc ? top - 1 - rank[size_t(r)] : rank[size_t(r)]) + 1];
        for (size_t i = 1; i < counts.size(); ++i)
            counts[i] += counts[i - 1];
        for (int r : out)
            next[size_t(counts[size_t(k->desc ? top - 1 - rank[size_t(r)] : rank[size_t(r)])]++)] = r;
        out.swap(next);
    }
}

// Whether the rows as read already stand in the order of the keys, ties included: a stable sort
// would then leave them as they are. The walk stops at the first pair out of order. On success
// the first key's ranks come from the same walk, so a later sort by it (the other direction)
// costs a counting pass.
bool SortIndex::inReadOrder(const std::vector<Key> &keys, const ColumnStore &store)
{
    const int rows = store.rows();
    if (rows < 2)
        return true;
    std::vector<CellOrder> cells;
    cells.reserve(keys.size());
    for (const Key &k : keys)
        cells.emplace_back(store, k.field);
    std::vector<int> firstRank(size_t(rows), 0);
    int rk = 0;
    for (int r = 1; r < rows; ++r) {
        int c = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            c = cells[i].compare(r - 1, r);
            if (keys[i].desc)
                c = -c;
            if (c != 0) {
                if (i == 0)
                    ++rk;
                break;
            }
        }
        if (c > 0)
            return false;
        firstRank[size_t(r)] = rk;
    }
    std::vector<int> &rank = m_rank[size_t(keys.front().field)];
    if (rank.empty()) {
        if (keys.front().desc)  // ranks count up the values: the walk went down them
            for (int &x : firstRank)
                x = rk - x;
        rank = std::move(firstRank);
    }
    return true;
}

const std::vector<int> &SortIndex::rankOf(int field, const ColumnStore &store)
{
    std::vector<int> &rank = m_rank[size_t(field)];
    const int rows = store.rows();
    if (!rank.empty() || rows == 0)
        return rank;
    const ColumnStore::Column &col = store.column(field);
    rank.resize(size_t(rows));
    if (col.type != ColumnStore::Type::Text) {
        // numbers (decimals parsed once from their exact text), dates and timestamps as integers;
        // nulls first
        std::vector<quint64> keys;
        std::vector<int> order;
        keys.reserve(size_t(rows));
        order.reserve(size_t(rows));
        bool nulls = false;
        for (int r = 0; r < rows; ++r) {
            if (col.nulls[size_t(r)]) {
                rank[size_t(r)] = 0;
                nulls = true;
            } else {
                keys.push_back(orderedBits(numberOf(store, col, field, r)));
                order.push_back(r);
            }
        }
        sortByKey(keys, order);
        int rk = nulls ? 0 : -1;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i == 0 || keys[i - 1] != keys[i])
                ++rk;
            rank[size_t(order[i])] = rk;
        }
        return rank;
    }
    // Text: keys are taken here, when the column is first sorted, not for every text column
    // while the rows arrive. Nulls first, then without regard to case.
    // A list's texts mostly repeat (a customer, a worker, a kind on many rows): each distinct text
    // is sorted once, its rows take its rank. When most texts differ, the rows are sorted whole.
    std::vector<int> nulls;
    std::vector<int> texts;  // per row: the number of its distinct text (-1: null)
    texts.reserve(size_t(rows));
    QHash<QStringView, int> seen;
    seen.reserve(1024);
    std::vector<int> distinct;
    bool repeating = true;
    bool anyNull = false;
    for (int r = 0; r < rows && repeating; ++r) {
        if (col.nulls[size_t(r)]) {
            texts.push_back(-1);
            anyNull = true;
            continue;
        }
        const QStringView text = store.text(r, field);
        const auto it = seen.constFind(text);
        if (it == seen.constEnd()) {
            texts.push_back(int(distinct.size()));
            seen.insert(text, int(distinct.size()));
            distinct.push_back(r);
        } else {
            texts.push_back(it.value());
        }
        repeating = r < 4096 || distinct.size() * 8 <= size_t(r);
    }
    if (!repeating)
        distinct.clear();
    std::vector<std::pair<TextKey, int>> keyed;
    if (repeating) {
        keyed.reserve(distinct.size());
        for (int r : distinct)
            keyed.emplace_back(textKey(store.text(r, field)), r);
    } else {
        keyed.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            if (col.nulls[size_t(r)])
                nulls.push_back(r);
            else
                keyed.emplace_back(textKey(store.text(r, field)), r);
        }
    }
    auto cmp = [&](const std::pair<TextKey, int> &a, const std::pair<TextKey, int> &b) -> int {
        return compareTexts(a.first, store.text(a.second, field), b.first, store.text(b.second, field));
    };
    std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return cmp(a, b) < 0; });
    if (!repeating)
        anyNull = !nulls.empty();
    int rk = anyNull ? 0 : -1;
    if (repeating) {
        std::vector<int> rankOfText(distinct.size());
        for (size_t i = 0; i < keyed.size(); ++i) {
            if (i == 0 || cmp(keyed[i - 1], keyed[i]) != 0)
                ++rk;
            rankOfText[size_t(texts[size_t(keyed[i].second)])] = rk;
        }
        for (int r = 0; r < rows; ++r)
            rank[size_t(r)] = texts[size_t(r)] < 0 ? 0 : rankOfText[size_t(texts[size_t(r)])];
        return rank;
    }
    for (int r : nulls)
        rank[size_t(r)] = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || cmp(keyed[i - 1], keyed[i]) != 0)
            ++rk;
        rank[size_t(keyed[i].second)] = rk;
    }
    return rank;
}
