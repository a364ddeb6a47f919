#pragma once
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

// A client-side filter expression as the windows write them: conditions such as
// "s_caption like 'ab%'", "id_nom=5", "tp_cnt>0", "marka like '%x%'", joined with "and" and
// "or" ("and" binding tighter). Values compare as numbers when both sides are numbers, else as
// text without regard to case; a null cell matches only "<>". In a like pattern "%" and "_" are
// wildcards and a backslash takes the next character as it is ("50\%" is the text "50%").
class RowFilter {
public:
    // Field index by name, -1 when there is none.
    using FieldLookup = std::function<int(const QString &name)>;

    RowFilter() = default;
    // Throws UserError on an expression it cannot read or a field it does not know.
    static RowFilter parse(const QString &expr, const FieldLookup &field);

    bool isEmpty() const { return m_any.empty(); }
    // The search box's case and the catalogue's: one like condition on one field, beginning,
    // contained or ending (no pattern characters inside), readable straight off a text column.
    enum class Match { Prefix, Contains, Suffix, Exact };
    bool singleLike(int *field, Match *how, QString *text) const;

    // cell(field) gives the row's value of a field.
    template <class Cell>
    bool matches(Cell cell) const
    {
        for (const auto &all : m_any) {
            bool ok = true;
            for (const Cond &c : all)
                if (!c.test(cell(c.field))) {
                    ok = false;
                    break;
                }
            if (ok)
                return true;
        }
        return false;
    }

private:
    struct Cond {
        enum Op { Like, Eq, Ne, Gt, Lt, Ge, Le } op = Eq;
        enum LikeKind { Prefix, Contains, Suffix, Exact, Pattern } like = Exact;
        int field = -1;
        QString text;
        double num = 0;
        bool isNum = false;
        QRegularExpression rx;
        bool test(const QVariant &v) const;
    };
    std::vector<std::vector<Cond>> m_any;  // or of ands
};
