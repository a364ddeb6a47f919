#include "core/sql.h"

#include "core/errors.h"

#include <cmath>
#include <limits>

namespace sql {

namespace {

// Whether every character in [from, to) is an ASCII 0-9; an empty range counts as digits, so
// callers guard empty whole or fraction parts themselves.
bool isDigits(const QString &s, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (s.at(i).unicode() < '0' || s.at(i).unicode() > '9')
            return false;
    return true;
}

// Wraps s in single quotes and doubles each apostrophe: O'Brien becomes 'O''Brien'. The reserve
// covers only the two outer quotes; doubled apostrophes grow the string past it.
QString quoted(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : s) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

}  // namespace

// A NUL would end the statement text early in the driver: refused, not truncated.
static void refuseNul(const QString &s)
{
    if (s.contains(QChar(0)))
        throw UserError(QStringLiteral("Текст содержит недопустимый символ (код 0). Удалите его."));
}

// Quotes s exactly as given, blanks included; a NUL throws UserError before anything is built.
Value text(const QString &s)
{
    refuseNul(s);
    return Formatter::make(quoted(s));
}

// Trims before quoting, so "  ab " becomes 'ab'; the NUL check runs on the untrimmed text.
Value trimmed(const QString &s)
{
    refuseNul(s);
    return Formatter::make(quoted(s.trimmed()));
}

// Zero passes; only negative ids are refused.
Value key(qint64 id)
{
    if (id < 0)
        throw UserError(QStringLiteral("Неверная ссылка на запись: %1.").arg(id));
    return Formatter::make(QString::number(id));
}

Value key(const QVariant &v)
{
    // Null and invalid variants give NULL rather than an error; every other refusal falls through
    // the switch to the single throw at the end.
    if (v.isNull() || !v.isValid())
        return null();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return key(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // An unsigned value above the qint64 maximum cannot be a key; the break leads to the
        // refusal.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            break;
        return key(qint64(v.toULongLong()));
    default: {
        // numeric(15,0) keys arrive as exact text, at most with a zero fraction
        QString t = v.toString().trimmed();
        // "15.000": dot at 2, fraction "000" is all zeros, so the text is cut to "15"; "15.5" or
        // "15.0a" is refused.
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            // The digit check rejects non-digits in the fraction, and the zero count then requires
            // every fraction character to be '0'.
            if (!isDigits(t, dot + 1, t.size()) || t.mid(dot + 1).count(QLatin1Char('0')) != t.size() - dot - 1)
                break;
            t.truncate(dot);
        }
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        // The digit check rejects any sign, so "-3" reaches the generic refusal rather than the
        // negative-key message; an empty text, from "" or ".0", is refused too.
        if (ok && !t.isEmpty() && isDigits(t, 0, t.size()))
            return key(n);
        break;
    }
    }
    throw UserError(QStringLiteral("«%1» не является ссылкой на запись.").arg(v.toString()));
}

// Accepts an optional leading '-' followed by ASCII digits only; "+5", "1 000" and "" are refused.
Value integer(const QString &typed)
{
    const QString t = typed.trimmed();
    const qsizetype sign = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    bool ok = false;
    // toLongLong reports overflow through ok, so "99999999999999999999" is refused although it is
    // all digits.
    t.toLongLong(&ok);
    // t.size() <= sign catches both "" and a lone "-".
    if (t.size() <= sign || !isDigits(t, sign, t.size()) || !ok)
        throw UserError(QStringLiteral("«%1» не является целым числом.").arg(typed));
    // The trimmed text is written as typed, leading zeros included.
    return Formatter::make(t);
}

Value integer(qint64 n) { return Formatter::make(QString::number(n)); }

QString decimalText(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    qsizetype pos = t.indexOf(QLatin1Char(','));
    if (pos < 0)
        pos = t.indexOf(QLatin1Char('.'));
    // One leading '-' or '+' is allowed; the comma is looked for first, then the point.
    const qsizetype sign = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    bool ok;
    // Without a separator at least one digit must follow the sign. With one, both sides must be
    // digits (either may be empty) and something besides the sign must remain, so "," and "-," are
    // refused while ",5" and "5," pass; a second separator, as in "1,2.3", fails the fraction
    // check.
    if (pos < 0)
        ok = t.size() > sign && isDigits(t, sign, t.size());
    else
        ok = isDigits(t, sign, pos) && isDigits(t, pos + 1, t.size()) && t.size() - sign > 1;
    if (!ok)
        throw UserError(QStringLiteral("«%1» не является числом.").arg(typed));
    // "+1,5" becomes "+1.5" here and "1.5" after the plus is dropped.
    QString out = t;
    if (pos >= 0)
        out[pos] = QLatin1Char('.');
    // ".5" and "5." are numbers to PostgreSQL too, but a leading "+" is an operator: drop it
    if (out.startsWith(QLatin1Char('+')))
        out.remove(0, 1);
    return out;
}

Value decimal(const QString &typed) { return Formatter::make(decimalText(typed)); }

// Checks a typed number against numeric(digits, scale) and normalizes it; unlike decimalText it
// refuses '+' and any nonzero negative.
QString typedNumber(const QString &typed, Numeric column, const QString &field)
{
    QString t = typed.trimmed();
    // The minus is taken off before splitting, so the digit checks below see only digits and a
    // separator.
    const bool minus = t.startsWith(QLatin1Char('-'));
    if (minus)
        t.remove(0, 1);
    qsizetype pos = t.indexOf(QLatin1Char(','));
    if (pos < 0)
        pos = t.indexOf(QLatin1Char('.'));
    QString whole = pos < 0 ? t : t.left(pos);
    QString fraction = pos < 0 ? QString() : t.mid(pos + 1);
    // Because empty parts pass isDigits, the extra tests refuse a lone separator and a lone "-"; a
    // wholly empty input passes and ends as "0".
    if (!isDigits(whole, 0, whole.size()) || !isDigits(fraction, 0, fraction.size())
        || (pos >= 0 && whole.isEmpty() && fraction.isEmpty()) || (minus && t.isEmpty()))
        throw UserError(QStringLiteral("Поле «%1»: «%2» не является числом.").arg(field, typed.trimmed()));
    // "007" becomes "7"; the size floor of 1 keeps "000" as "0".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // "50" becomes "5"; "000" becomes empty, so "0,000" reads as zero.
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    // "-0" and "-0,00" are zero and come back as "0" without a sign.
    if (minus && !zero)
        throw UserError(QStringLiteral("Поле «%1» не может быть отрицательным.").arg(field));
    // Checked after trailing zeros are dropped, so "1,5000000" fits tMoney's scale 4 while
    // "0,00001" does not.
    if (fraction.size() > column.scale)
        throw UserError(QStringLiteral("Поле «%1»: не больше %2 знаков после запятой — так число хранится.")
                            .arg(field).arg(column.scale));
    // For tMoney (15,4) at most 11 whole digits; leading zeros were already removed and do not
    // count.
    if (whole.size() > column.digits - column.scale)
        throw UserError(QStringLiteral("Поле «%1»: число слишком велико (не больше %2 цифр до запятой).")
                            .arg(field).arg(column.digits - column.scale));
    return fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
}

RowVersion RowVersion::seen(const QString &xmin)
{
    // Keeps the trimmed xmin text, which update() compares against xmin::text.
    if (xmin.trimmed().isEmpty())
        throw InternalError(QStringLiteral("Версия строки не прочитана (нет row_version в списке)."));
    RowVersion v;
    v.m_state = State::Seen;
    v.m_text = xmin.trimmed();
    return v;
}

Value number(double d)
{
    // NaN and infinities have no SQL literal and are refused.
    if (!std::isfinite(d))
        throw UserError(QStringLiteral("Число вне допустимого диапазона."));
    // 17 significant digits give back the double exactly, so 0.1 is written as
    // 0.10000000000000001, and large magnitudes come out in exponent form such as 1e+20.
    return Formatter::make(QString::number(d, 'g', 17));
}

Value date(const QDate &d)
{
    // An invalid or default-constructed QDate gives NULL, not an error.
    if (!d.isValid())
        return null();
    return Formatter::make(QLatin1Char('\'') + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\''));
}

Value timestamp(const QDateTime &dt)
{
    if (!dt.isValid())
        return null();
    return Formatter::make(QLatin1Char('\'') + dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QLatin1Char('\''));
}

Value flag(bool on) { return Formatter::make(on ? QStringLiteral("true") : QStringLiteral("false")); }

Value null() { return Formatter::make(QStringLiteral("NULL")); }

Value identifier(const char *name) { return identifier(QString::fromUtf8(name)); }

Value identifier(const QString &n)
{
    // Every character must be a lower-case ASCII letter, a digit as QChar::isDigit judges it, '_'
    // or '.'; anything else, upper case included, throws. An empty name passes this loop and is
    // caught by the check after it.
    for (QChar c : n)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() || c == QLatin1Char('_')
              || c == QLatin1Char('.')))
            throw InternalError(QStringLiteral("Недопустимое имя «%1».").arg(n));
    if (n.isEmpty())
        throw InternalError(QStringLiteral("Пустое имя."));
    return Formatter::make(n);
}

Value literal(const QVariant &v)
{
    // The formatter is chosen by the variant's stored type; any type not listed, QString included,
    // is written as quoted text through text().
    if (v.isNull() || !v.isValid())
        return null();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        // Integer types are written as their decimal text, unquoted.
        return Formatter::make(v.toString());
    case QMetaType::Double:
    case QMetaType::Float:
        // Floating values go through number(), so a NaN parameter throws UserError.
        return number(v.toDouble());
    case QMetaType::Bool:
        return flag(v.toBool());
    case QMetaType::QDate:
        return date(v.toDate());
    case QMetaType::QDateTime:
        return timestamp(v.toDateTime());
    default:
        return text(v.toString());
    }
}

// --- Statement ------------------------------------------------------------------------------

Statement Statement::insert(const char *table) { return Statement(true, table); }

Statement Statement::update(const char *table, qint64 id, const RowVersion &seen)
{
    // A None version is refused. An Unchecked one gets only the id condition; a Seen one also
    // requires xmin::text to equal the text read with the row, so the update matches no row once
    // someone else has written it.
    if (seen.isNone())
        throw InternalError(QStringLiteral("Изменение строки %1 без версии, которую видел пользователь.")
                                .arg(QString::fromUtf8(table)));
    Statement s(false, table);
    s.m_id = id;
    // key(id) throws on a negative id before the statement is returned.
    s.where("id", sql::key(id));
    if (seen.isChecked())
        s.where("xmin::text", sql::text(seen.text()));
    return s;
}

Statement Statement::write(bool adding, const char *table, qint64 id, const RowVersion &seen)
{
    // For an insert the id and the version are not used.
    return adding ? insert(table) : update(table, id, seen);
}

Statement &Statement::set(const char *column, const Value &v)
{
    // Columns and values go into two lists kept at equal length; sql() pairs them by position.
    m_columns << QString::fromUtf8(column);
    m_values << v.text();
    return *this;
}

Statement &Statement::where(const char *column, const Value &v)
{
    // The condition is rendered at once as "column=value"; conditions keep their call order.
    m_where << QString::fromUtf8(column) + QLatin1Char('=') + v.text();
    return *this;
}

Statement &Statement::returning(const char *column)
{
    // Only the insert branch of sql() reads it; a later call replaces an earlier one.
    m_returning = QString::fromUtf8(column);
    return *this;
}

Sql Statement::sql() const
{
    // Both forms need at least one column. Insert: "INSERT INTO t(a, b) VALUES (1, 'x') RETURNING
    // id"; update: "UPDATE t SET a=1, b='x' WHERE id=5 and xmin::text='123'".
    if (m_columns.isEmpty())
        throw InternalError(QStringLiteral("Пустая запись в %1.").arg(m_table));
    QString t;
    if (m_insert) {
        t = QStringLiteral("INSERT INTO ") + m_table + QLatin1Char('(') + m_columns.join(QStringLiteral(", "))
            + QStringLiteral(") VALUES (") + m_values.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (!m_returning.isEmpty())
            t += QStringLiteral(" RETURNING ") + m_returning;
    } else {
        // an update without a condition would rewrite every row
        if (m_where.isEmpty())
            throw InternalError(QStringLiteral("Изменение %1 без условия.").arg(m_table));
        t = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ");
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (i)
                t += QStringLiteral(", ");
            t += m_columns.at(i) + QLatin1Char('=') + m_values.at(i);
        }
        t += QStringLiteral(" WHERE ") + m_where.join(QStringLiteral(" and "));
    }
    return Sql::stored(t);
}

// --- Template -------------------------------------------------------------------------------

Template::Template(const QString &text) : m_text(text)
{
    // Splits the text in one pass into plain runs and parameter slots; m_text keeps the original
    // for bind() when there are no parameters.
    const qsizetype n = text.size();
    QString plain;
    QChar quote;  // the quote we are inside of, if any
    auto isNameStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isName = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Inside quotes everything is copied until the same quote character; a doubled '' closes
        // and reopens at once, so escaped apostrophes stay inside the text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            plain += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            plain += c;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // In "x::int" both colons are copied and skipped, so the second is never read as a
            // parameter start.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char(':')) {  // a cast
                plain += QStringLiteral("::");
                ++i;
                continue;
            }
            // A parameter needs a letter or '_' after the colon and no name character before it,
            // so "a:b" stays plain text.
            if (i + 1 < n && isNameStart(text.at(i + 1)) && !(i > 0 && isName(text.at(i - 1)))) {
                qsizetype j = i + 1;
                while (j < n && isName(text.at(j)))
                    ++j;
                const QString name = text.mid(i + 1, j - i - 1);
                // Names that differ only in case share one slot: ":Id" and ":id" both map to index
                // 0.
                qsizetype idx = -1;
                for (qsizetype k = 0; k < m_params.size(); ++k)
                    if (m_params.at(k).compare(name, Qt::CaseInsensitive) == 0)
                        idx = k;
                if (idx < 0) {
                    idx = m_params.size();
                    m_params << name;
                }
                if (!plain.isEmpty())
                    m_pieces.push_back({plain, -1});
                plain.clear();
                m_pieces.push_back({QString(), int(idx)});
                // The loop's ++i then lands on j, the first character after the name.
                i = j - 1;
                continue;
            }
        }
        plain += c;
    }
    if (!plain.isEmpty())
        m_pieces.push_back({plain, -1});
}

Sql Template::bind(const QVariantMap &values) const
{
    // Without parameters the original text is returned, and the map is not consulted.
    if (m_params.isEmpty())
        return Sql::stored(m_text);
    std::vector<QString> lit(size_t(m_params.size()));
    for (qsizetype k = 0; k < m_params.size(); ++k) {
        const QString &name = m_params.at(k);
        // An exact key is tried first, then the first key equal without regard to case.
        auto it = values.constFind(name);
        if (it == values.constEnd())
            for (auto j = values.constBegin(); j != values.constEnd(); ++j)
                if (j.key().compare(name, Qt::CaseInsensitive) == 0) {
                    it = j;
                    break;
                }
        if (it == values.constEnd())
            throw InternalError(QStringLiteral("Параметр :%1 запроса не задан.").arg(name));
        // Each parameter's literal is built once and reused for every occurrence of it.
        lit[size_t(k)] = literal(it.value()).text();
    }
    QString out;
    out.reserve(m_text.size() + 32);
    for (const Piece &p : m_pieces)
        out += p.param < 0 ? p.text : lit[size_t(p.param)];
    return Sql::stored(out);
}

}  // namespace sql
