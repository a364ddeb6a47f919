/*
 * Turns the compiler's build date and time texts into numbers, a date as YYYYMMDD and a time as
 * seconds since midnight, with 0 for any text that does not have the expected shape.
 */
#include "core/buildstamp.h"

#include <QStringList>

extern const char *const plenorBuildDate;
extern const char *const plenorBuildTime;

namespace buildstamp {

int dateFromText(const QString &text)
{
    static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // simplified() folds the blank that pads a one-digit day, so "Dec  2 2026" splits into three
    // parts and ends up as 20261202.
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    if (parts.size() != 3)
        return 0;
    // A month name that is not in the list gives -1 + 1 = 0, and the check below rejects it.
    const int month = int(months.indexOf(parts.at(0))) + 1;
    bool okDay, okYear;
    const int day = parts.at(1).toInt(&okDay);
    const int year = parts.at(2).toInt(&okYear);
    if (month < 1 || !okDay || !okYear || parts.at(2).size() != 4)
        return 0;
    // year, month and day written with four, two and two digits, read back as one number
    return QStringLiteral("%1%2%3").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0')).toInt();
}

int timeFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return 0;
    // The hours, minutes and seconds are weighted 3600, 60 and 1, so "17:04:09" gives 61200 + 240
    // + 9 = 61449.
    return parts.at(0).toInt() * 3600 + parts.at(1).toInt() * 60 + parts.at(2).toInt();
}

int buildDate() { return dateFromText(QString::fromLatin1(plenorBuildDate)); }
int buildTime() { return timeFromText(QString::fromLatin1(plenorBuildTime)); }

}  // namespace buildstamp
