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
Value identifier(const QString &name);
// A dataset parameter's value by its type: numbers plain, text quoted, dates as date(), null NULL.
Value literal(const QVariant &v);

// The decimal text of a typed number in the form decimal() writes (for callers that keep it).
QString decimalText(const QString &typed);

// A column's numeric type, numeric(digits, scale): what a typed number must fit to be stored as
// typed. The domains: t_float quantities and masses, t_money prices.
struct Numeric {
    int digits;
    int scale;
};
inline constexpr Numeric tFloat{28, 6};
inline constexpr Numeric tMoney{15, 4};

// A number the user typed into a field stored as `column`: empty reads 0, "-0" is 0. A sign, a
// second separator or anything else that is no plain number, more decimals than the column keeps
// (they would be rounded away: "0,0000001" stored as 0) or more whole digits than it holds are
// refused with a UserError naming the field. Returns the shortest decimal text with a point
// ("007,50" -> "7.5", "0,000" -> "0").
QString typedNumber(const QString &typed, Numeric column, const QString &field);
// Whether such a text (as typedNumber returns it) is above 0.
inline bool isPositive(const QString &number) { return number != QLatin1String("0"); }

// The version of a row as the user saw it: its xmin, read with the row as row_version. An update
// of an existing row is written only over it (Statement::update), so a colleague's save in
// between is never silently reverted.
class RowVersion {
public:
    // No version: enough for adding, refused by an update.
    RowVersion() = default;
    // The version read with the row; an empty one is a fault of the program (the list does not
    // read row_version).
    static RowVersion seen(const QString &xmin);
    // An update written without the check. `why` says in the code why that is sound.
    template <std::size_t N>
    static RowVersion unchecked(const char (&why)[N])
    {
        static_assert(N > 8, "say why the row is written without its version");
        (void)why;
        RowVersion v;
        v.m_state = State::Unchecked;
        return v;
    }
    bool isNone() const { return m_state == State::None; }
    bool isChecked() const { return m_state == State::Seen; }
    const QString &text() const { return m_text; }

private:
    enum class State { None, Seen, Unchecked };
    State m_state = State::None;
    QString m_text;
};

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
//   Statement::write(adding, "cmn_contractor.jur_person", id, seen).text("s_caption", ...)...
// An update changes one existing row, and only over the version the user saw: there is no
// update without a RowVersion (DataModule::updateRow sends it and tells a conflict).
class Statement {
public:
    static Statement insert(const char *table);
    // The row `id` of `table`, written only while its version is still `seen`; a None version
    // is a fault of the program (InternalError).
    static Statement update(const char *table, qint64 id, const RowVersion &seen);
    // Insert when adding (the version is not needed), otherwise update the row whose id is given.
    static Statement write(bool adding, const char *table, qint64 id, const RowVersion &seen = RowVersion());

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
    const QString &table() const { return m_table; }
    qint64 rowId() const { return m_id; }
    Sql sql() const;

private:
    Statement(bool insert, const char *table) : m_insert(insert), m_table(QString::fromUtf8(table)) {}
    bool m_insert;
    QString m_table;
    qint64 m_id = 0;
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
