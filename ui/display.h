#pragma once
#include "core/dataset.h"

#include <QString>
#include <QVariant>

// How a cell reads on screen: decimals exactly with trailing zeros dropped and the locale's
// separator, dates as dd.MM.yyyy.
QString displayText(const QVariant &v, Dataset::Kind kind);

// A computed number as the lists show decimals: rounded to `decimals`, no needless zeros, the
// locale's separator ("45.0000" reads "45", 12.5 reads "12,5").
QString displayNumber(double v, int decimals);
