#pragma once
#include <QDate>
#include <QString>
#include <QVariant>

// Composing SQL text. Every value that enters a statement goes through one of these.
namespace sqltext {

// Text value between single quotes, apostrophes doubled. The connection runs with
// standard_conforming_strings on, so backslashes need nothing.
QString quote(const QString &text);

// The same, trimmed of leading and trailing blanks first (how most windows write text).
QString quoteTrimmed(const QString &text);

// Decimal number typed by the user or read from a field, ready for SQL text: empty gives "0";
// the first comma, or else the first point, becomes delim (an empty delim counts as ".").
// Anything that is not a plain decimal number is refused with a UserError.
QString decimal(const QString &text, const QString &delim);

// Whole number for SQL text; anything else is refused with a UserError.
QString integer(const QString &text);

// Date as 'DD.MM.YYYY' between quotes; an invalid date gives NULL.
QString date(const QDate &d);

// A parameter value as SQL literal: numbers plain, text quoted, dates as date(), null as NULL.
QString literal(const QVariant &v);

// Replaces :name parameters (outside quoted text and :: casts) by their literals.
QString bindParams(const QString &sql, const QVariantMap &params);

}  // namespace sqltext
