#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

// Client-side sort of a dataset's rows. Each field sorted by gets an integer rank per row, built
// the first time the field is sorted by (equal values share a rank; nulls first; text without
// regard to case); an order is then a few counting-sort passes over ranks, so a title click that
// toggles the direction or adds a key costs linear passes only.
class SortIndex {
public:
    enum class Kind { Number, Text, Date, Other };
    struct Key {
        int field;
        bool desc;
    };
    using Column = std::vector<QVariant>;

    // "marka, s_nom ASC", "d_date DESC"; throws UserError on anything else.
    static std::vector<Key> parse(const QString &expr, const std::function<int(const QString &)> &field);

    // Forget every rank (the rows changed).
    void reset(int fields) { m_rank.assign(size_t(fields), {}); }
    // All rows 0..rows-1 in the order of the keys (stable: rows keep their read order on ties).
    void order(const std::vector<Key> &keys, const std::vector<Column> &cols, const std::vector<Kind> &kinds,
               int rows, std::vector<int> &out);

private:
    const std::vector<int> &rankOf(int field, const Column &col, Kind kind, int rows);
    std::vector<std::vector<int>> m_rank;
};
