#pragma once
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QPainter;
class QWidget;

// A small banded report: report header (title and column titles), page header (the column
// titles again on every following page), group headers and footers with running subtotals,
// detail lines, a framed report footer with the grand totals and a page footer with the page
// number. The layout is data; render() lays the bands out on A4 pages (in millimetres), which
// are then painted on a printer, a PDF or a preview.
namespace report {

struct Cell {
    QString text;
    int span = 1;             // columns it covers
    bool bold = false;
    Qt::Alignment align = {}; // the column's when none
};
using Line = QList<Cell>;

struct Column {
    QString title;
    double width;  // mm
    Qt::Alignment align = Qt::AlignLeft;
};

// A group level: rows with the same key belong together; its header line shows caption(row)
// in bold, its footer lines are made from the sums of its values over the group's rows (and its
// last row, for the group's name).
struct Group {
    std::function<QString(int row)> key;
    std::function<QString(int row)> caption;
    QList<std::function<double(int row)>> values;
    std::function<QList<Line>(const QVector<double> &sums, int lastRow)> footer;
};

struct Layout {
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QList<Column> columns;
    QList<Group> groups;  // outermost first
    int rows = 0;
    std::function<Line(int row)> detail;
    // The report footer, framed: made from the sums of these values over all rows.
    QList<std::function<double(int row)>> values;
    std::function<QList<Line>(const QVector<double> &sums)> footer;
    double fontPoints = 9;
};

struct Item {
    QRectF rect;  // mm from the page's top left corner
    QString text;
    // The text broken into lines where it is wider than its cell (empty: one line), each
    // lineStep mm below the one before; the row is as tall as its tallest cell.
    QStringList lines;
    double lineStep = 0;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    double points = 9;
    bool frame = false;  // a rectangle, no text
};
struct Page {
    QList<Item> items;
};

struct Rendered {
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QList<Page> pages;
    // The text of a page, line by line (items of one line joined by " | "), for checks.
    QString pageText(int page) const;
};

Rendered render(const Layout &layout);
// Paints one page on a device of the given resolution (dots per millimetre).
void paint(QPainter &p, const Page &page, double dotsPerMm);
// Writes every page into a PDF file; false when it cannot be written.
bool savePdf(const Rendered &r, const QString &path);
// The print preview: print from it, or "Сохранить PDF" into the documents folder, opened.
void preview(QWidget *parent, const Rendered &r);

// Number masks: "#0.00", "#0.000", "#0" round to that many decimals; printed as the lists show
// numbers (the locale's separator, no needless zeros). An empty mask keeps up to 6 decimals.
QString number(double v, const char *mask = "");

}  // namespace report
