#include "core/sortindex.h"

#include "core/columns.h"
#include "core/errors.h"

#include <QStringList>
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


// Orders the row numbers with less, then gives neighbours that compare equal one rank.
template <class Less, class Same>
void rankRows(std::vector<int> &rows, std::vector<int> &rank, size_t total, Less less, Same same)
{
    std::sort(rows.begin(), rows.end(), less);
    rank.resize(total);
    int rk = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && !same(rows[i - 1], rows[i]))
            ++rk;
        rank[size_t(rows[i])] = rk;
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

// Stable LSD sort by the ranks of the keys, last key first: each pass a counting sort.
void SortIndex::order(const std::vector<Key> &keys, const ColumnStore &store, std::vector<int> &out)
{
    const int rows = store.rows();
    out.resize(size_t(rows));
    std::iota(out.begin(), out.end(), 0);
    if (m_rank.size() != size_t(store.columns()))
        m_rank.assign(size_t(store.columns()), {});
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

const std::vector<int> &SortIndex::rankOf(int field, const ColumnStore &store)
{
    std::vector<int> &rank = m_rank[size_t(field)];
    const int rows = store.rows();
    if (!rank.empty() || rows == 0)
        return rank;
    const ColumnStore::Column &col = store.column(field);
    std::vector<int> idx(static_cast<size_t>(rows));
    std::iota(idx.begin(), idx.end(), 0);
    if (col.type != ColumnStore::Type::Text) {
        // numbers (decimals parsed once from their exact text), dates and timestamps as integers;
        // nulls first
        std::vector<double> num(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            if (col.nulls[size_t(r)])
                continue;
            if (col.type == ColumnStore::Type::Decimal)
                store.number(r, field, &num[size_t(r)]);
            else
                num[size_t(r)] = double(col.ints[size_t(r)]);
        }
        const auto &nul = col.nulls;
        rankRows(idx, rank, size_t(rows),
                 [&](int a, int b) {
                     if (nul[size_t(a)] != nul[size_t(b)])
                         return nul[size_t(a)] > nul[size_t(b)];
                     return num[size_t(a)] < num[size_t(b)];
                 },
                 [&](int a, int b) { return nul[size_t(a)] == nul[size_t(b)] && num[size_t(a)] == num[size_t(b)]; });
        return rank;
    }
    // Text: keys are taken here, when the column is first sorted, not for every text column
    // while the rows arrive. Nulls first, then without regard to case.
    std::vector<int> nulls;
    std::vector<std::pair<TextKey, int>> keyed;
    keyed.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        if (col.nulls[size_t(r)])
            nulls.push_back(r);
        else
            keyed.emplace_back(textKey(store.text(r, field)), r);
    }
    auto cmp = [&](const std::pair<TextKey, int> &a, const std::pair<TextKey, int> &b) -> int {
        for (int i = 0; i < 4; ++i)
            if (a.first.k[i] != b.first.k[i])
                return a.first.k[i] < b.first.k[i] ? -1 : 1;
        if (!a.first.longer && !b.first.longer)
            return 0;
        return store.text(a.second, field).compare(store.text(b.second, field), Qt::CaseInsensitive);
    };
    std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return cmp(a, b) < 0; });
    rank.resize(size_t(rows));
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
