#include "ui/display.h"

#include "core/values.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

QString displayText(const QVariant &v, Dataset::Kind kind)
{
    if (v.isNull())
        return QString();
    switch (kind) {
    case Dataset::Kind::Decimal: {
        QString s = values::exactDecimal(v);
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
