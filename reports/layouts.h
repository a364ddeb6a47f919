#pragma once
#include "ui/bandedreport.h"

#include <QString>

class Dataset;

// The period reports over the shift records, as the tables the shop floor writes hold them:
// workers by id, operation types, the operation's result for the product kind (0 finished
// product, otherwise blanks), production orders by id. Every record counts: a worker, item or
// operation missing from its directory is named by its number instead of dropping the record.
// The summaries, the report by orders and the workbook go by the item (two products of one kind
// are two rows); the detailed product report groups its items by their nomenclature kind.
namespace layouts {

enum class Report { Workers = 1, Products, WorkersDetailed, ProductsDetailed, Orders };

// The query of a report (parameters data1, data2: the period, the second day excluded).
QString sql(Report r);
// The product summary for the spreadsheet: the mass not rounded.
QString exportSql();
QString title(Report r);

// The layout of a report over its open query.
report::Layout layout(Report r, const Dataset &ds, const QString &heading);

// "Готовая продукция" for kind 0, "Заготовки" otherwise.
QString kindText(int naimen);
// The paint after the operation: " (грунт)" for 1, " (RAL: n)" (printed) or " (цвет: n)"
// (spreadsheet) above 1, nothing for 0 or less.
QString paintSuffix(int color, bool printed);

}  // namespace layouts
