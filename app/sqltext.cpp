/*
 * Builds SQL text by hand from user input and parameter values. quote doubles apostrophes; decimal
 * and integer check typed numbers and throw UserError on anything else; date and literal turn
 * values into SQL text. bindParams walks a statement and puts literal() of each value in place of
 * every :name outside quoted text. It is all string work, with no connection involved.
 */
#include "app/sqltext.h"

#include "app/errors.h"

#include <QDateTime>

namespace sqltext {

QString quote(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString quoteTrimmed(const QString &text) { return quote(text.trimmed()); }

// An empty range (from == to) counts as digits, which lets decimal accept "5," and ",5". Digits of
// other scripts pass QChar::isDigit but are refused by the code-point test.
static bool isDigits(const QString &s, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (!s.at(i).isDigit() || s.at(i).unicode() > 127)
            return false;
    return true;
}

QString decimal(const QString &text, const QString &delim)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    // A comma takes precedence over a point. In "1,2.3" the comma is the separator, and the later
    // point then fails the digit check.
    qsizetype pos = t.indexOf(QLatin1Char(','));
    if (pos < 0)
        pos = t.indexOf(QLatin1Char('.'));
    const qsizetype signLen = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    bool ok;
    if (pos < 0)
        ok = t.size() > signLen && isDigits(t, signLen, t.size());
    else
        ok = isDigits(t, signLen, pos) && isDigits(t, pos + 1, t.size()) && t.size() - signLen > 1;
    if (!ok)
        throw UserError(QStringLiteral("«%1» не является числом.").arg(text));
    if (pos < 0)
        return t;
    QString out = t;
    out.replace(pos, 1, delim.isEmpty() ? QStringLiteral(".") : delim);
    return out;
}

QString integer(const QString &text)
{
    const QString t = text.trimmed();
    // Unlike decimal, this accepts only a minus sign, so "+5" is refused; leading zeros come back
    // as typed.
    const qsizetype signLen = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (t.size() <= signLen || !isDigits(t, signLen, t.size()))
        throw UserError(QStringLiteral("«%1» не является целым числом.").arg(text));
    return t;
}

QString date(const QDate &d)
{
    if (!d.isValid())
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\'');
}

QString literal(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("NULL");
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits in 'g' form, so very large or very small values come out in
        // exponent notation, such as 1e+20.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDate:
        return date(v.toDate());
    case QMetaType::QDateTime:
        return quote(v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    default:
        return quote(v.toString());
    }
}

QString bindParams(const QString &sql, const QVariantMap &params)
{
    if (params.isEmpty())
        return sql;
    QString out;
    out.reserve(sql.size() + 32);
    const qsizetype n = sql.size();
    bool inQuote = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // Each apostrophe flips the state, so a doubled '' inside text flips it twice and the
            // scan stays in quoted text.
            inQuote = !inQuote;
            out += c;
            continue;
        }
        if (!inQuote && c == QLatin1Char(':')) {
            // "::" is copied whole, so the name after a cast, as in x::date, is never taken for a
            // parameter.
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {  // a cast
                out += QStringLiteral("::");
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            if (j > i + 1) {
                const QString name = sql.mid(i + 1, j - i - 1);
                auto it = params.constFind(name);
                // An exact name match wins. Otherwise the first key equal to the name ignoring
                // case is used, in the map's key order.
                if (it == params.constEnd()) {
                    for (auto k = params.constBegin(); k != params.constEnd(); ++k)
                        if (k.key().compare(name, Qt::CaseInsensitive) == 0) { it = k; break; }
                }
                // An unknown name falls through: the colon and then the name's characters are
                // copied unchanged. Example: "id=:id and d::date" with {id: 5} gives "id=5 and
                // d::date".
                if (it != params.constEnd()) {
                    out += literal(it.value());
                    i = j - 1;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

}  // namespace sqltext
