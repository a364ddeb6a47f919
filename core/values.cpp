/*
 * Reads numbers, keys and exact decimals out of cell variants, falling back to the text form when
 * the stored type is not an integer or double.
 */
#include "core/values.h"

#include <cmath>

namespace values {

double number(const QVariant &v)
{
    double d = 0;
    numberOf(v, &d);
    return d;
}

// 0.1234567 gives round(123456.7) = 123457, so 0.123457.
double round6(double d) { return std::round(d * 1e6) / 1e6; }

bool numberOf(const QVariant &v, double *out)
{
    bool ok = false;
    switch (v.metaType().id()) {
    case QMetaType::Int: *out = v.toInt(); return true;
    case QMetaType::LongLong: *out = double(v.toLongLong()); return true;
    case QMetaType::Double: *out = v.toDouble(); return true;
    // Any other type, decimal text included, is parsed; unparsable text gives false and a value of
    // 0.
    default: *out = v.toString().toDouble(&ok); return ok;
    }
}

qint64 keyOf(const QVariant &v)
{
    if (v.isNull())
        return 0;
    bool ok;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    QString t = v.toString().trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // "15.000" fails toLongLong, is cut to "15" and gives 15; text that is no number gives 0.
    if (dot >= 0)
        t.truncate(dot);
    return t.toLongLong();
}

QString exactDecimal(const QVariant &v)
{
    if (v.isNull())
        return QString();
    QString s = v.toString();
    // Only text with a point and no exponent is trimmed, so "100" keeps its zeros and "1e10" is
    // left alone.
    if (s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

}  // namespace values
