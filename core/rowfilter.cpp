/*
 * Parses a client-side filter expression into groups of conditions, then tests rows against them.
 * The parser walks the trimmed text left to right with one lexer cursor. Each condition is a field
 * name resolved through the lookup, an operator, and a quoted or bare value. "or" starts a new
 * group of and-ed conditions. A like value whose wildcards sit only at its ends becomes a prefix,
 * contains, suffix or exact test; any other wildcard placement becomes an anchored
 * case-insensitive regular expression. singleLike hands the simple form to callers, and Cond::test
 * judges one cell.
 */
#include "core/rowfilter.h"

#include "core/errors.h"
#include "core/values.h"

#include <algorithm>

namespace {

using values::numberOf;

// A cursor over the trimmed text. parse also reads and moves i directly when it reads operators
// and values.
struct Lexer {
    const QString &s;
    qsizetype i = 0;
    void skip()
    {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
    }
    bool atEnd()
    {
        skip();
        return i >= s.size();
    }
    QString word()
    {
        skip();
        const qsizetype b = i;
        // Takes letters, digits and underscores only, so it returns an empty string when the next
        // character is an operator, a quote or the end.
        while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_')))
            ++i;
        return s.mid(b, i - b);
    }
};


}  // namespace

RowFilter RowFilter::parse(const QString &expr, const FieldLookup &field)
{
    RowFilter f;
    const QString text = expr.trimmed();
    if (text.isEmpty())
        return f;
    auto fail = [&](const QString &why) {
        throw UserError(QStringLiteral("Неверное условие отбора «%1»: %2").arg(expr, why));
    };
    Lexer lx{text};
    // The first group is opened before the first condition and each "or" opens another, so "and"
    // binds tighter than "or".
    f.m_any.emplace_back();
    for (;;) {
        Cond c;
        const QString fname = lx.word();
        if (fname.isEmpty())
            fail(QStringLiteral("ожидалось имя поля"));
        c.field = field(fname);
        if (c.field < 0)
            fail(QStringLiteral("нет поля %1").arg(fname));
        lx.skip();
        // Two-character operators are tried before their one-character prefixes, so ">=" is never
        // read as ">" followed by the value "=...".
        static const char *const ops[] = {"<>", "!=", ">=", "<=", "=", ">", "<"};
        static const Cond::Op opv[] = {Cond::Ne, Cond::Ne, Cond::Ge, Cond::Le, Cond::Eq, Cond::Gt, Cond::Lt};
        bool found = false;
        for (int k = 0; k < 7 && !found; ++k) {
            const QLatin1String op(ops[k]);
            if (QStringView(text).mid(lx.i, op.size()) == op) {
                c.op = opv[k];
                lx.i += op.size();
                found = true;
            }
        }
        // No symbol operator was found, so the next word must be "like", in any case.
        if (!found) {
            if (lx.word().compare(QStringLiteral("like"), Qt::CaseInsensitive) != 0)
                fail(QStringLiteral("неизвестная операция"));
            c.op = Cond::Like;
        }
        lx.skip();
        if (lx.i < text.size() && text.at(lx.i) == QLatin1Char('\'')) {
            ++lx.i;
            QString v;
            for (;;) {
                if (lx.i >= text.size())
                    fail(QStringLiteral("незакрытая кавычка"));
                const QChar ch = text.at(lx.i++);
                // Inside quotes a doubled quote stands for one quote: 'it''s' gives it's.
                if (ch == QLatin1Char('\'')) {
                    if (lx.i < text.size() && text.at(lx.i) == QLatin1Char('\'')) {
                        v += ch;
                        ++lx.i;
                        continue;
                    }
                    break;
                }
                v += ch;
            }
            c.text = v;
        } else {
            // A bare value runs to the next whitespace, so it cannot hold a space.
            const qsizetype b = lx.i;
            while (lx.i < text.size() && !text.at(lx.i).isSpace())
                ++lx.i;
            c.text = text.mid(b, lx.i - b);
            if (c.text.isEmpty())
                fail(QStringLiteral("ожидалось значение"));
        }
        // Every value is also tried as a number; isNum tells test whether a numeric comparison is
        // possible.
        c.num = c.text.toDouble(&c.isNum);
        if (c.op == Cond::Like) {
            // "%" any run, "_" any one character; a backslash takes the next one as it is
            struct Piece {
                QChar ch;
                bool wild;
            };
            QList<Piece> p;
            for (qsizetype k = 0; k < c.text.size(); ++k) {
                const QChar ch = c.text.at(k);
                if (ch == QLatin1Char('\\') && k + 1 < c.text.size())
                    p.append({c.text.at(++k), false});
                else
                    p.append({ch, ch == QLatin1Char('%') || ch == QLatin1Char('_')});
            }
            const auto any = [](const Piece &x) { return x.wild && x.ch == QLatin1Char('%'); };
            // trail needs more than one piece, so a lone "%" counts only as leading. Its core is
            // then empty and it becomes a Suffix test with empty text, which every non-null cell
            // passes.
            const bool lead = !p.isEmpty() && any(p.first()), trail = p.size() > 1 && any(p.last());
            // The wildcards at the ends are dropped: 'ab%' leaves core "ab" (Prefix) and '%x%'
            // leaves "x" (Contains).
            const QList<Piece> core = p.mid(lead ? 1 : 0, p.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
            // A wildcard inside the core forces a regex over the whole pattern, ends included:
            // 'a_c' becomes "a.c".
            if (std::any_of(core.cbegin(), core.cend(), [](const Piece &x) { return x.wild; })) {
                QString re;
                for (const Piece &x : p)
                    re += !x.wild                    ? QRegularExpression::escape(QString(x.ch))
                          : x.ch == QLatin1Char('%') ? QStringLiteral(".*")
                                                     : QStringLiteral(".");
                c.like = Cond::Pattern;
                // The pattern is anchored, so the whole cell must match, as like requires.
                c.rx = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
            } else {
                // Escaped characters are plain pieces here: "50\%" leaves core "50%", an Exact
                // test.
                c.text.clear();
                for (const Piece &x : core)
                    c.text += x.ch;
                c.like = lead && trail ? Cond::Contains : lead ? Cond::Suffix : trail ? Cond::Prefix : Cond::Exact;
            }
        }
        f.m_any.back().push_back(c);
        // atEnd skips trailing whitespace. Otherwise a conjunction word must follow the condition.
        if (lx.atEnd())
            break;
        const QString conj = lx.word();
        if (conj.compare(QStringLiteral("or"), Qt::CaseInsensitive) == 0)
            f.m_any.emplace_back();
        else if (conj.compare(QStringLiteral("and"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("ожидалось and или or"));
    }
    return f;
}

bool RowFilter::singleLike(int *field, Match *how, QString *text) const
{
    // Only a filter of exactly one condition qualifies.
    if (m_any.size() != 1 || m_any[0].size() != 1)
        return false;
    const Cond &c = m_any[0][0];
    // Regex patterns are refused. The out-parameters are written only when the function returns
    // true.
    if (c.op != Cond::Like || c.like == Cond::Pattern)
        return false;
    *field = c.field;
    *text = c.text;
    *how = c.like == Cond::Prefix ? Match::Prefix : c.like == Cond::Contains ? Match::Contains
         : c.like == Cond::Suffix ? Match::Suffix : Match::Exact;
    return true;
}

bool RowFilter::Cond::test(const QVariant &v) const
{
    // A null cell passes only "<>"; every other operator, like included, fails.
    if (v.isNull())
        return op == Ne;
    const QString s = v.toString();
    if (op == Like) {
        switch (like) {
        case Prefix: return s.startsWith(text, Qt::CaseInsensitive);
        case Contains: return s.contains(text, Qt::CaseInsensitive);
        case Suffix: return s.endsWith(text, Qt::CaseInsensitive);
        case Exact: return s.compare(text, Qt::CaseInsensitive) == 0;
        default: return rx.match(s).hasMatch();
        }
    }
    int cmp;
    double d;
    // A numeric comparison is used only when both the value and the cell are numbers. Otherwise
    // the texts compare without case, so "10" sorts before "9".
    if (isNum && numberOf(v, &d))
        cmp = d < num ? -1 : d > num ? 1 : 0;
    else
        cmp = s.compare(text, Qt::CaseInsensitive);
    switch (op) {
    case Eq: return cmp == 0;
    case Ne: return cmp != 0;
    case Gt: return cmp > 0;
    case Lt: return cmp < 0;
    case Ge: return cmp >= 0;
    // The remaining operator is Le.
    default: return cmp <= 0;
    }
}
