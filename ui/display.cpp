/*
 * Turns stored values and computed numbers into the text the lists show: decimals with the
 * locale's separator, dates in the day.month.year form.
 */
#include "ui/display.h"

#include "core/values.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

QString displayText(const QVariant &v, Dataset::Kind kind)
{
    // A null value reads as empty, whatever its kind.
    if (v.isNull())
        return QString();
    switch (kind) {
    case Dataset::Kind::Decimal: {
        QString s = values::exactDecimal(v);
        // Only plain decimals get the locale's separator; a value in exponent form is left as it
        // is.
        if (!s.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            s.replace(QLatin1Char('.'), QLocale().decimalPoint());
        return s;
    }
    case Dataset::Kind::Date:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case Dataset::Kind::DateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    default:
        return v.toString();
    }
}

QString displayNumber(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    // Drops the sign from a zero that rounded negative. With 2 decimals, "-0.00" has 5 characters
    // and 3 zeros, 5 − 2 = 3, so it becomes "0.00"; with 0 decimals, "-0" becomes "0".
    if (s.startsWith(QLatin1Char('-')) && s.count(QLatin1Char('0')) == s.size() - (decimals > 0 ? 2 : 1))
        s.remove(0, 1);  // -0.0000
    return displayText(s, Dataset::Kind::Decimal);
}
