#pragma once
#include <QString>
#include <QVariant>

// Reading cell values the way every layer needs them.
namespace values {

// The numeric value of a cell (decimals arrive as exact text); false when it has none.
bool numberOf(const QVariant &v, double *out);

// A key exactly: integers as they are, numeric(15,0) text up to its point; 0 for null or text
// that is no number.
qint64 keyOf(const QVariant &v);

// An exact decimal as text with the trailing zeros of its fraction dropped ("12.500" -> "12.5",
// "7.000" -> "7"); null gives an empty text.
QString exactDecimal(const QVariant &v);

}  // namespace values
