#include "core/sortindex.h"

#include "core/errors.h"
#include "core/values.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <numeric>

namespace {

using values::numberOf;

// The first 16 case-folded UTF-16 units packed into four integers: most comparisons of two
// texts are decided by these alone.
struct TextKey {
    quint64 k[4];
    bool longer;  // more than 16 units: the prefix may not decide
};

TextKey textKey(const QString &s)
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
void SortIndex::order(const std::vector<Key> &keys, const std::vector<Column> &cols, const std::vector<Kind> &kinds,
                      int rows, std::vector<int> &out)
{
    out.resize(size_t(rows));
    std::iota(out.begin(), out.end(), 0);
    if (m_rank.size() != cols.size())
        m_rank.assign(cols.size(), {});
    std::vector<int> next(static_cast<size_t>(rows));
    std::vector<int> counts;
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
        const std::vector<int> &rank = rankOf(k->field, cols[size_t(k->field)], kinds[size_t(k->field)], rows);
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

const std::vector<int> &SortIndex::rankOf(int field, const Column &col, Kind kind, int rows)
{
    std::vector<int> &rank = m_rank[size_t(field)];
    if (!rank.empty() || rows == 0)
        return rank;
    std::vector<int> idx(static_cast<size_t>(rows));
    std::iota(idx.begin(), idx.end(), 0);
    if (kind == Kind::Number) {
        // decimals arrive as exact text: parse each once
        std::vector<double> num(static_cast<size_t>(rows));
        std::vector<char> nul(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            nul[size_t(r)] = col[size_t(r)].isNull();
            numberOf(col[size_t(r)], &num[size_t(r)]);
        }
        rankRows(idx, rank, size_t(rows),
                 [&](int a, int b) {
                     if (nul[size_t(a)] != nul[size_t(b)])
                         return bool(nul[size_t(a)]);
                     return num[size_t(a)] < num[size_t(b)];
                 },
                 [&](int a, int b) { return nul[size_t(a)] == nul[size_t(b)] && num[size_t(a)] == num[size_t(b)]; });
        return rank;
    }
    if (kind != Kind::Text) {
        auto cmp = [&](int a, int b) -> int {
            const QVariant &va = col[size_t(a)], &vb = col[size_t(b)];
            const bool na = va.isNull(), nb = vb.isNull();
            if (na || nb)
                return na == nb ? 0 : (na ? -1 : 1);
            if (kind == Kind::Date) {
                const QDateTime x = va.toDateTime(), y = vb.toDateTime();
                return x < y ? -1 : y < x ? 1 : 0;
            }
            return va.toString().compare(vb.toString(), Qt::CaseInsensitive);
        };
        rankRows(idx, rank, size_t(rows), [&](int a, int b) { return cmp(a, b) < 0; },
                 [&](int a, int b) { return cmp(a, b) == 0; });
        return rank;
    }
    // Text: keys are taken here, when the column is first sorted, not for every text column
    // while the rows arrive.
    std::vector<int> nulls;
    std::vector<std::pair<TextKey, int>> keyed;
    keyed.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const QVariant &v = col[size_t(r)];
        if (v.isNull())
            nulls.push_back(r);
        else
            keyed.emplace_back(textKey(v.toString()), r);
    }
    auto cmp = [&](const std::pair<TextKey, int> &a, const std::pair<TextKey, int> &b) -> int {
        for (int i = 0; i < 4; ++i)
            if (a.first.k[i] != b.first.k[i])
                return a.first.k[i] < b.first.k[i] ? -1 : 1;
        if (!a.first.longer && !b.first.longer)
            return 0;
        return col[size_t(a.second)].toString().compare(col[size_t(b.second)].toString(), Qt::CaseInsensitive);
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
