#pragma once
#include <QString>
#include <QVariant>

// Reading cell values the way every layer needs them.
namespace values {

// The numeric value of a cell (decimals arrive as exact text); false when it has none.
bool numberOf(const QVariant &v, double *out);

// The numeric value of a cell, 0 when it has none.
double number(const QVariant &v);

// Cut to the 6 decimals quantities are stored with (numeric(…, 6)), so that the parts of a split
// add up to the whole.
double round6(double d);

// A key exactly: integers as they are, numeric(15,0) text up to its point; 0 for null or text
// that is no number.
qint64 keyOf(const QVariant &v);

// An exact decimal as text with the trailing zeros of its fraction dropped ("12.500" -> "12.5",
// "7.000" -> "7"); null gives an empty text.
QString exactDecimal(const QVariant &v);

}  // namespace values
