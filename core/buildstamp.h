#pragma once
#include <QString>

// The client's build stamp, from the compiler's build date and time text (taken anew on every
// build): date as YYYYMMDD, time as seconds since midnight.
namespace buildstamp {

// "Dec 12 2026" (day padded with a blank) -> 20261212; 0 for a text it cannot read.
int dateFromText(const QString &text);
// "17:04:09" -> 61449; 0 for a text it cannot read.
int timeFromText(const QString &text);

int buildDate();
int buildTime();

}  // namespace buildstamp
