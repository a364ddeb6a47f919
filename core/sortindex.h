#pragma once
#include <QString>
#include <functional>
#include <vector>

class ColumnStore;

// Client-side sort of a dataset's rows. Each field sorted by gets an integer rank per row, built
// the first time the field is sorted by (equal values share a rank; nulls first; text without
// regard to case); an order is then a few counting-sort passes over ranks, so a title click that
// toggles the direction or adds a key costs linear passes only. Rows that already stand in the
// order asked for (a list whose query sorts as the window does) are kept as read after one walk.
class SortIndex {
public:
    struct Key {
        int field;
        bool desc;
    };

    // "marka, s_nom ASC", "d_date DESC"; throws UserError on anything else.
    static std::vector<Key> parse(const QString &expr, const std::function<int(const QString &)> &field);

    // Forget every rank (the rows changed).
    void reset(int fields) { m_rank.assign(size_t(fields), {}); }
    // All rows 0..rows-1 in the order of the keys (stable: rows keep their read order on ties).
    void order(const std::vector<Key> &keys, const ColumnStore &store, std::vector<int> &out);

private:
    bool inReadOrder(const std::vector<Key> &keys, const ColumnStore &store);
    const std::vector<int> &rankOf(int field, const ColumnStore &store);
    std::vector<std::vector<int>> m_rank;
};
