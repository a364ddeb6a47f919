#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstddef>
#include <vector>

// Composing SQL text. A statement is fixed fragments written in the program (string literals)
// joined with values, and a value gets into SQL text only through one of the typed formatters
// below: there is no way to append an arbitrary QString to a statement.
namespace sql {

class Value;
struct Formatter;

// A value ready for SQL text. Only the formatters make one.
class Value {
public:
    const QString &text() const { return m_text; }

private:
    explicit Value(QString t) : m_text(std::move(t)) {}
    QString m_text;
    friend struct Formatter;
};

// Text between single quotes, apostrophes doubled (the connection runs with
// standard_conforming_strings on, so backslashes need nothing). As typed.
Value text(const QString &s);
// The same, trimmed of leading and trailing blanks first (how most windows write text).
Value trimmed(const QString &s);
// A row key or reference. Negative keys do not exist: refused.
Value key(qint64 id);
// A key read from a field or a lookup: an exact whole number (numeric(15,0) arrives as text),
// null as NULL; anything else is refused.
Value key(const QVariant &v);
// A whole number typed by the user; anything else is refused with a UserError.
Value integer(const QString &typed);
Value integer(qint64 n);
// A decimal number typed by the user or read from a field: empty gives 0; one comma or point
// as the separator. Always written with a point, the one form PostgreSQL reads as one number.
// Anything that is not a plain decimal number is refused with a UserError.
Value decimal(const QString &typed);
// A computed number, exactly as the double holds it.
Value number(double d);
// 'DD.MM.YYYY'; an invalid date gives NULL.
Value date(const QDate &d);
// 'DD.MM.YYYY HH24:MI:SS'; an invalid one gives NULL.
Value timestamp(const QDateTime &dt);
// true / false.
Value flag(bool on);
Value null();
// A fixed SQL expression written in the program ("now()::t_date").
template <std::size_t N>
Value expr(const char (&fixed)[N]);
// A table or column name the program holds ("cmn_contractor.person"); only lower-case letters,
// digits, "_" and "." pass.
Value identifier(const char *name);
// A dataset parameter's value by its type: numbers plain, text quoted, dates as date(), null NULL.
Value literal(const QVariant &v);

// The decimal text of a typed number in the form decimal() writes (for callers that keep it).
QString decimalText(const QString &typed);

struct Formatter {
    static Value make(QString t) { return Value(std::move(t)); }
};

template <std::size_t N>
Value expr(const char (&fixed)[N])
{
    return Formatter::make(QString::fromUtf8(fixed, qsizetype(N - 1)));
}

// SQL text: fixed fragments and formatted values, in statement order.
class Sql {
public:
    Sql() = default;
    template <std::size_t N>
    Sql(const char (&fixed)[N]) : m_text(QString::fromUtf8(fixed, qsizetype(N - 1))) {}

    template <std::size_t N>
    Sql &operator<<(const char (&fixed)[N])
    {
        m_text += QString::fromUtf8(fixed, qsizetype(N - 1));
        return *this;
    }
    Sql &operator<<(const Value &v)
    {
        m_text += v.text();
        return *this;
    }
    Sql &operator<<(const Sql &s)
    {
        m_text += s.m_text;
        return *this;
    }

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The client's own stored query texts (dataset texts composed in the program).
    static Sql stored(const QString &text)
    {
        Sql s;
        s.m_text = text;
        return s;
    }

private:
    QString m_text;
};

// INSERT or UPDATE of one table, each column listed once for both:
//   Statement::write(adding, "cmn_contractor.jur_person", id).text("s_caption", ...)...
class Statement {
public:
    static Statement insert(const char *table);
    static Statement update(const char *table);
    // Insert when adding, otherwise update the row whose id is given.
    static Statement write(bool adding, const char *table, qint64 id);

    Statement &set(const char *column, const Value &v);
    Statement &text(const char *column, const QString &v) { return set(column, sql::text(v)); }
    Statement &trimmed(const char *column, const QString &v) { return set(column, sql::trimmed(v)); }
    Statement &key(const char *column, qint64 id) { return set(column, sql::key(id)); }
    Statement &decimal(const char *column, const QString &typed) { return set(column, sql::decimal(typed)); }
    Statement &date(const char *column, const QDate &d) { return set(column, sql::date(d)); }
    Statement &flag(const char *column, bool on) { return set(column, sql::flag(on)); }
    // Conditions of an update, joined with "and".
    Statement &where(const char *column, const Value &v);
    // Insert: the column whose new value the statement returns ("id").
    Statement &returning(const char *column);

    bool isInsert() const { return m_insert; }
    Sql sql() const;

private:
    Statement(bool insert, const char *table) : m_insert(insert), m_table(QString::fromUtf8(table)) {}
    bool m_insert;
    QString m_table;
    QStringList m_columns;
    QStringList m_values;
    QStringList m_where;
    QString m_returning;
};

// A stored query with :name parameters, scanned once. Parameters are never inside quoted text or
// quoted identifiers, and "::" is a cast.
class Template {
public:
    explicit Template(const QString &text = QString());
    const QString &text() const { return m_text; }
    // Parameter names in order of first use.
    const QStringList &params() const { return m_params; }
    // The text with every parameter replaced by the literal of its value (names match without
    // regard to case). A parameter without a value is a fault of the program: InternalError.
    Sql bind(const QVariantMap &values) const;

private:
    struct Piece {
        QString text;
        int param = -1;  // index into m_params, or -1 for plain text
    };
    QString m_text;
    QStringList m_params;
    std::vector<Piece> m_pieces;
};

}  // namespace sql
