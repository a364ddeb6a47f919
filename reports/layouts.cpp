/*
 * Builds the queries and the banded layouts of the five period reports over the shift records
 * (accounts_dep.smena). sql gives each report a query grouped and sorted so that its group keys
 * lead the sort. layout turns the opened dataset into columns, group levels (key, header, summed
 * values, footer lines), one detail line per row and the grand totals. Fields reads the dataset by
 * column name with a shared cache of indexes, and the lambdas capture it, so the dataset must
 * outlive the layout. Names of workers, items and operations fall back to their numbers.
 */
#include "reports/layouts.h"

#include "core/dataset.h"

#include <QHash>
#include <memory>

namespace layouts {

namespace {

// Begins and ends with a space so it can sit between a select list and the following group by.
#define FROM_SMENA                                                                                            \
    " from accounts_dep.smena s left join cmn_contractor.person p on p.id = s.w_id left join "              \
    "cmn_inventory_items.inventory_items ii on ii.id = s.i_id left join cmn_inventory_items.nomenclature n " \
    "on n.id = ii.id_nom left join mnf_operation.operation o on o.id = s.o_id left join "                    \
    "mnf_operation.operation_type ot on ot.id = o.id_type where s.data < :data2 and s.data >= :data1 "
// || with a NULL gives NULL, so a missing person falls through to the number text.
#define FIO "coalesce(p.s_caption, 'Работник № ' || s.w_id)"
// an item without a nomenclature kind stands for its own kind
#define KIND "coalesce(n.s_caption, ii.marka, 'ТМЦ № ' || s.i_id)"
#define MARKA "coalesce(ii.marka, 'ТМЦ № ' || s.i_id)"
#define VID "coalesce(ot.s_caption, 'операция № ' || s.o_id)"
// A missing state counts as 0, which kindText shows as finished product.
#define NAIMEN "coalesce(o.id_state, 0)::int"
// Color 0 means no paint, so paintSuffix adds nothing.
#define COLOR "coalesce(s.color, 0)"
#define MASSA "coalesce(ii.massa, 0)"

// The query and label literals hold Cyrillic, so they are read as UTF-8.
QString L(const char *s) { return QString::fromUtf8(s); }

using report::Cell;
using report::Column;
using report::Line;
using Sums = QVector<double>;

constexpr Qt::Alignment R = Qt::AlignRight;

// Field reads by name, the index looked up once per name.
struct Fields {
    const Dataset &ds;
    std::shared_ptr<QHash<const char *, int>> index = std::make_shared<QHash<const char *, int>>();
    int at(const char *f) const
    {
        auto it = index->constFind(f);
        if (it == index->cend())
            it = index->insert(f, ds.fieldIndex(L(f)));
        return it.value();
    }
    // Goes through text, so a NULL reads as 0.
    double num(int row, const char *f) const { return ds.value(row, at(f)).toString().toDouble(); }
    // Truncates: 2.9 gives 2.
    int integer(int row, const char *f) const { return int(num(row, f)); }
    QString text(int row, const char *f) const { return ds.value(row, at(f)).toString().trimmed(); }
    // The column index is resolved now; the returned function holds only the dataset pointer and
    // that index.
    std::function<double(int)> of(const char *f) const
    {
        const Dataset *d = &ds;
        const int i = at(f);
        return [d, i](int row) { return d->value(row, i).toString().toDouble(); };
    }
    // The group key is the raw text, not trimmed, so rows compare by the exact field value.
    std::function<QString(int)> key(const char *f) const
    {
        const Dataset *d = &ds;
        const int i = at(f);
        return [d, i](int row) { return d->value(row, i).toString(); };
    }
};

// A one-column cell in the report's number format; an empty mask is passed on as it is.
Cell num(double v, const char *mask = "", bool bold = false) { return Cell{report::number(v, mask), 1, bold}; }
Cell bold(double v, const char *mask = "") { return num(v, mask, true); }
// Bold text spanning several columns, used for the total labels.
Cell label(const QString &t, int span) { return Cell{t, span, true}; }
// Right-aligned also under a text column ("Номенкл."), clear of the rejects beside it.
Cell massSum(double v) { return Cell{report::number(v, "#0.00"), 1, true, R}; }

}  // namespace

QString kindText(int naimen) { return naimen == 0 ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки"); }

QString paintSuffix(int color, bool printed)
{
    if (color <= 0)
        return QString();
    if (color == 1)
        return QStringLiteral(" (грунт)");
    return (printed ? QStringLiteral(" (RAL: %1)") : QStringLiteral(" (цвет: %1)")).arg(color);
}

QString title(Report r)
{
    switch (r) {
    case Report::Workers: return QStringLiteral("Отчет по рабочим");
    case Report::Products: return QStringLiteral("Отчет по продукции");
    case Report::WorkersDetailed: return QStringLiteral("Детальный отчет по рабочим");
    case Report::ProductsDetailed: return QStringLiteral("Детальный отчет по продукции");
    case Report::Orders: return QStringLiteral("Детальный отчет по заявкам");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

QString sql(Report r)
{
    switch (r) {
    case Report::Workers:
        // Pieces are made minus rejects, and the sum multiplies those by the price. id_ii is
        // selected and grouped so that the item level in layout breaks on the id, not on the name.
        return L("select " FIO " as fio, " MARKA " as nom, s.i_id as id_ii, " VID " as vid, " NAIMEN " as naimen, " COLOR
                 " as color, sum(s.kol_vo - s.brak) as kolvo, sum((s.kol_vo - s.brak) * s.cena) as summa" FROM_SMENA
                 "group by 1, 2, 3, 4, 5, 6 order by 1, 2, 3, 4, 5, 6");
    case Report::Products:
        // The mass is rounded to 2 places; MASSA is grouped because it stands outside the
        // aggregate.
        return L("select " MARKA " as nom, s.i_id as id_ii, " VID " as vid, " NAIMEN " as naimen, " COLOR " as color, "
                 "sum(s.kol_vo - s.brak) as kolvo, round(" MASSA " * sum(s.kol_vo - s.brak), 2) as mass" FROM_SMENA
                 "group by 1, 2, 3, 4, 5, " MASSA " order by 1, 2, 3, 4, 5");
    case Report::WorkersDetailed:
        // kolvo here is the gross count, with rejects apart, but the sum is on net pieces. The
        // prize is a percentage of that sum: prize 10 on 20 net pieces at price 5 gives 10 × 20 ×
        // 5 / 100 = 10.
        return L("select " FIO " as fio, " MARKA " as marka, " VID " as vid, " NAIMEN " as naimen, " COLOR " as color, "
                 "sum(s.kol_vo) as kolvo, sum(s.brak) as brk, sum((s.kol_vo - s.brak) * s.cena) as summa, "
                 "sum(coalesce(s.prize, 0) * (s.kol_vo - s.brak) * s.cena / 100) as s_prize" FROM_SMENA
                 "group by 1, 2, 3, 4, 5 order by 1, 2, 3, 4, 5");
    case Report::ProductsDetailed:
        // grouped by the nomenclature kind, ordered by it first: a kind's subtotal is never split
        return L("select " KIND " as nom, " MARKA " as marka, " VID " as vid, " NAIMEN " as naimen, " COLOR " as color, "
                 "sum(s.kol_vo) as kolvo, sum(s.brak) as brk, sum((s.kol_vo - s.brak) * s.cena) as summa, "
                 "round(" MASSA " * sum(s.kol_vo), 2) as mass" FROM_SMENA
                 "group by 1, 2, 3, 4, 5, " MASSA ", s.o_id order by 1, 2, 3, s.o_id, 4, 5");
    case Report::Orders:
        // Records without an order get 'Без заявки'. Sorting on s.id_doc keeps each order
        // together, and in PostgreSQL's ascending order the rows without one come last.
        return L("select coalesce('Заявка № ' || s.id_doc::bigint, 'Без заявки') as s_number, " MARKA " as marka, " VID
                 " as vid, " NAIMEN " as naimen, " MARKA " as nom, " COLOR " as color, sum(s.kol_vo) as kolvo, "
                 "sum(s.brak) as brk, sum((s.kol_vo - s.brak) * s.cena) as summa, round(" MASSA
                 " * sum(s.kol_vo), 2) as mass" FROM_SMENA
                 "group by s.id_doc, s.i_id, 1, 2, 3, 4, 5, 6, " MASSA " order by s.id_doc, 5, s.i_id, 3, 4, 6");
    }
    return QString();
}

QString exportSql()
{
    // Same grouping as the product summary.
    return L("select " MARKA " as nom, s.i_id as id_ii, " VID " as vid, " NAIMEN " as naimen, " COLOR " as color, "
             "sum(s.kol_vo - s.brak) as kolvo, " MASSA " * sum(s.kol_vo - s.brak) as mass" FROM_SMENA
             "group by 1, 2, 3, 4, 5, " MASSA " order by 1, 2, 3, 4, 5");
}

report::Layout layout(Report r, const Dataset &ds, const QString &heading)
{
    report::Layout l;
    l.title = heading;
    // Every row of the open query becomes a detail line.
    l.rows = ds.recordCount();
    const Fields f{ds};
    // The grand-total label spans the given number of columns.
    const auto total = [](int span) { return label(QStringLiteral("Итого:"), span); };
    switch (r) {
    case Report::Workers:
        l.columns = {{QString(), 42}, {QString(), 45}, {QString(), 33}, {QString(), 30, R}, {QString(), 36, R}};
        // Two levels: a worker's money total, with their name in the footer, then each item by id
        // under them. The item header is indented by three spaces.
        l.groups = {{f.key("fio"), [f](int row) { return f.text(row, "fio"); }, {f.of("summa")},
                     [f](const Sums &s, int row) {
                         return QList<Line>{{label(QStringLiteral("Итого по работнику ") + f.text(row, "fio") + ':', 4),
                                             bold(s[0], "#0.00")}};
                     }},
                    {f.key("id_ii"), [f](int row) { return QStringLiteral("   ") + f.text(row, "nom"); },
                     {f.of("kolvo"), f.of("summa")},
                     [](const Sums &s, int) { return QList<Line>{{Cell{QString(), 3}, bold(s[0]), bold(s[1], "#0.000")}}; }}};
        // Kind, operation type, paint and count, then the sum to three places.
        l.detail = [f](int row) {
            return Line{{kindText(f.integer(row, "naimen"))}, {f.text(row, "vid")},
                        {paintSuffix(f.integer(row, "color"), true).trimmed()}, num(f.num(row, "kolvo")),
                        num(f.num(row, "summa"), "#0.000")};
        };
        // Only the money is summed over the whole report.
        l.values = {f.of("summa")};
        l.footer = [total](const Sums &s) { return QList<Line>{{total(4), bold(s[0], "#0.00")}}; };
        break;
    case Report::Products:
        l.columns = {{QString(), 45}, {QString(), 55}, {QString(), 30}, {QStringLiteral("Коробки"), 28, R},
                     {QStringLiteral("Количество"), 28, R}};
        // One level per item id, summing mass and count; the mass goes in the fourth column.
        l.groups = {{f.key("id_ii"), [f](int row) { return f.text(row, "nom"); }, {f.of("mass"), f.of("kolvo")},
                     [](const Sums &s, int) { return QList<Line>{{Cell{QString(), 3}, bold(s[0]), bold(s[1])}}; }}};
        l.detail = [f](int row) {
            return Line{{kindText(f.integer(row, "naimen"))}, {f.text(row, "vid")},
                        {paintSuffix(f.integer(row, "color"), true).trimmed()}, num(f.num(row, "mass")),
                        num(f.num(row, "kolvo"))};
        };
        l.values = {f.of("mass"), f.of("kolvo")};
        // The grand mass total is shown without decimals, while each line keeps its own.
        l.footer = [total](const Sums &s) { return QList<Line>{{total(3), bold(s[0], "#0"), bold(s[1])}}; };
        break;
    case Report::WorkersDetailed:
        l.fontPoints = 8;  // eight columns: "Готовая продукция" whole
        l.columns = {{QString(), 38}, {QString(), 28}, {QString(), 8, Qt::AlignHCenter}, {QString(), 34},
                     {QStringLiteral("Брак"), 14, R}, {QStringLiteral("Количество"), 24, R},
                     {QStringLiteral("Сумма"), 20, R}, {QStringLiteral("Премия"), 20, R}};
        // Only the worker level. Its footer has two lines: the column sums, then the sum plus
        // prize, for example 120.00 + 12.00 printed as 132.00.
        l.groups = {{f.key("fio"), [f](int row) { return f.text(row, "fio"); },
                     {f.of("brk"), f.of("kolvo"), f.of("summa"), f.of("s_prize")},
                     [](const Sums &s, int) {
                         return QList<Line>{{Cell{QString(), 4}, bold(s[0]), bold(s[1]), bold(s[2], "#0.00"), bold(s[3], "#0.00")},
                                            {label(QStringLiteral("Итог:"), 6), bold(s[2] + s[3], "#0.00")}};
                     }}};
        l.detail = [f](int row) {
            const int color = f.integer(row, "color");
            // The color is a bare number here, and empty for 0.
            return Line{{f.text(row, "marka")}, {f.text(row, "vid")}, {color > 0 ? QString::number(color) : QString()},
                        {kindText(f.integer(row, "naimen"))}, num(f.num(row, "brk")), num(f.num(row, "kolvo")),
                        num(f.num(row, "summa"), "#0.00"), num(f.num(row, "s_prize"), "#0.00")};
        };
        // The grand total covers rejects, count and sum, not the prize.
        l.values = {f.of("brk"), f.of("kolvo"), f.of("summa")};
        l.footer = [total](const Sums &s) {
            return QList<Line>{{total(4), bold(s[0]), bold(s[1]), bold(s[2], "#0.00")}};
        };
        break;
    case Report::ProductsDetailed:
    case Report::Orders: {
        // The two reports share one layout. The order report groups by order number and shows the
        // item name where the product report shows the mass.
        const bool orders = r == Report::Orders;
        l.fontPoints = 8;
        l.columns = {{QString(), orders ? 36.0 : 40.0}, {QString(), orders ? 24.0 : 26.0}, {QString(), 8, Qt::AlignHCenter},
                     {QString(), 34}, {QStringLiteral("Брак"), 12, R},
                     orders ? Column{QStringLiteral("Номенкл."), 30} : Column{QStringLiteral("Коробки"), 22, R},
                     {QStringLiteral("Кол-во"), 18, R}, {QStringLiteral("Сумма"), orders ? 24.0 : 26.0, R}};
        // The group key is also the group header, read from the same column.
        const char *groupKey = orders ? "s_number" : "nom";
        l.groups = {{f.key(groupKey), [f, groupKey](int row) { return f.text(row, groupKey); },
                     {f.of("brk"), f.of("mass"), f.of("kolvo"), f.of("summa")},
                     [](const Sums &s, int) {
                         // The mass sum goes through massSum, so it is right-aligned even in the
                         // order report's text column.
                         return QList<Line>{{Cell{QString(), 4}, bold(s[0]), massSum(s[1]), bold(s[2]), bold(s[3], "#0.00")}};
                     }}};
        l.detail = [f, orders](int row) {
            const int color = f.integer(row, "color");
            return Line{{f.text(row, "marka")}, {f.text(row, "vid")}, {color > 0 ? QString::number(color) : QString()},
                        {kindText(f.integer(row, "naimen"))}, num(f.num(row, "brk")),
                        orders ? Cell{f.text(row, "nom")} : num(f.num(row, "mass")), num(f.num(row, "kolvo")),
                        num(f.num(row, "summa"), "#0.000")};
        };
        l.values = {f.of("brk"), f.of("mass"), f.of("kolvo"), f.of("summa")};
        l.footer = [total](const Sums &s) {
            return QList<Line>{{total(4), bold(s[0]), massSum(s[1]), bold(s[2]), bold(s[3], "#0.00")}};
        };
        break;
    }
    }
    return l;
}

}  // namespace layouts
