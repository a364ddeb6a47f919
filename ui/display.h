#pragma once
#include "core/dataset.h"

#include <QString>
#include <QVariant>

// How a cell reads on screen: decimals exactly with trailing zeros dropped and the locale's
// separator, dates as dd.MM.yyyy.
QString displayText(const QVariant &v, Dataset::Kind kind);
