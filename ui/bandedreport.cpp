/*
 * Lays a banded report out on A4 pages in millimetres, then paints those pages on a PDF, a printer
 * or a print preview. render() walks the rows in order and keeps one key and one set of running
 * sums per group level. When a key changes it emits footers from the innermost level outwards,
 * then opens new captions. Every band goes through Paginator, which scales the columns to the page
 * width and breaks each cell's text through Wrapper, which caches results. Paginator starts a new
 * page, with the column titles repeated, whenever a band would cross the footer area. The
 * resulting Items hold millimetre rects, so paint() only multiplies them by the device's dots per
 * millimetre.
 */
#include "ui/bandedreport.h"

#include "ui/display.h"
#include "ui/shell.h"
#include "ui/xlsx.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QTextLayout>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace report {

namespace {

// kMargin is used on every side of the page; bottom() reserves kFooter above the bottom margin for
// the page number.
constexpr double kMargin = 12;    // mm
constexpr double kLine = 5;       // a detail line, mm
constexpr double kTitleLine = 8;  // the title's line
constexpr double kFooter = 8;     // page footer

QString fontFamily() { return QStringLiteral("DejaVu Sans"); }

// Sized in device pixels so that any device (printer, PDF, image) gets the same page.
QFont printFont(double points, bool bold, double dotsPerMm)
{
    QFont f(fontFamily());
    // Points to millimetres (points × 25.4 / 72), then to device pixels, clamped to at least 1: 9
    // pt at 300 dpi is 3.175 mm × 11.81 = 37.5, rounded to 38 px.
    f.setPixelSize(std::max(1, int(std::lround(points * 25.4 / 72.0 * dotsPerMm))));
    f.setBold(bold);
    return f;
}

// Breaks a text into the lines that fit a cell, measured as the PDF sets it and a little
// narrower than the cell, so that a device whose glyphs come out wider still fits each line.
// Lines break between words; a word wider than the cell stays whole on its line and is told
// (overflow), unless breaking anywhere is asked for. Texts repeat (names, operations, kinds):
// each is broken once per width; a text whose glyphs add up well within the width fits without
// being shaped.
class Wrapper {
public:
    // The lines a text takes, and whether some line is still wider than the cell.
    struct Broken {
        QStringList lines;
        bool overflow = false;
    };
    Broken lines(const QString &text, double widthMm, double points, bool bold, bool anywhere = false)
    {
        Metrics &m = metrics(points, bold);
        // The cell width in dots at 300 dpi, shrunk to 96%: a 30 mm cell gives 30 × 11.81 × 0.96 ≈
        // 340 dots.
        const double width = std::max(1.0, widthMm * kDotsPerMm * 0.96);
        const bool multiline = text.contains(QLatin1Char('\n'));
        // Quick path with no cache lookup: the summed per-character advances must stay under 90%
        // of the width, which leaves room for kerning and shaping that the sum ignores.
        if (!multiline && roughWidth(m, text) <= width * 0.9)
            return {{text}, false};
        // The key holds the text, a NUL separator, the integer width and a star in break-anywhere
        // mode. Font size and weight need no place in it, since each Metrics entry has its own
        // cache.
        const QString key = text + QChar(0) + QString::number(qint64(width)) + (anywhere ? QStringLiteral("*") : QString());
        const auto known = m.broken.constFind(key);
        if (known != m.broken.cend())
            return *known;
        Broken out;
        if (!multiline && m.fm.horizontalAdvance(text) <= width)
            out.lines << text;
        else
            for (const QString &para : text.split(QLatin1Char('\n'))) {
                // A blank paragraph keeps its place as an empty line; empty lines at either end
                // are dropped further down.
                if (para.trimmed().isEmpty()) {
                    out.lines << QString();
                    continue;
                }
                if (!anywhere) {
                    // between words only: "пр-ва" or "40x20x2" stays on one line
                    QString line;
                    for (const QString &word : para.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                        // The first word of a line is always taken, even if it is too wide, so no
                        // line is ever empty. Such a word is caught by the overflow check below.
                        if (line.isEmpty() || m.fm.horizontalAdvance(longer) <= width) {
                            line = longer;
                            continue;
                        }
                        out.lines << line;
                        line = word;
                    }
                    out.lines << line;
                    // out.lines also holds the lines of earlier paragraphs, so overflow is set if
                    // any line produced so far exceeds the width.
                    for (const QString &l : std::as_const(out.lines))
                        out.overflow = out.overflow || m.fm.horizontalAdvance(l) > width;
                    continue;
                }
                // Break-anywhere mode lets QTextLayout split inside words at the same width; each
                // line is trimmed of the spaces it broke at.
                QTextLayout tl(para, m.font);
                QTextOption o;
                o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                tl.setTextOption(o);
                tl.beginLayout();
                for (QTextLine l = tl.createLine(); l.isValid(); l = tl.createLine()) {
                    l.setLineWidth(width);
                    out.lines << para.mid(l.textStart(), l.textLength()).trimmed();
                }
                tl.endLayout();
            }
        // At least one line is always kept, so an all-blank text still yields a single empty line.
        while (out.lines.size() > 1 && out.lines.last().isEmpty())
            out.lines.removeLast();
        while (out.lines.size() > 1 && out.lines.first().isEmpty())
            out.lines.removeFirst();
        m.broken.insert(key, out);
        return out;
    }
    // The distance between two lines of a wrapped text, mm.
    double step(double points) { return metrics(points, false).fm.lineSpacing() / kDotsPerMm; }

private:
    // 300 dpi, the resolution savePdf writes at, so the lines measured here are the lines the PDF
    // sets.
    static constexpr double kDotsPerMm = 300 / 25.4;
    struct Metrics {
        double points;
        bool bold;
        QFont font;
        QFontMetricsF fm;
        // glyphs caches single-character advances for roughWidth; broken caches finished results
        // per key.
        QHash<char16_t, double> glyphs;
        QHash<QString, Broken> broken;
    };
    // A linear search over the few (points, bold) pairs seen; a new pair gets its font and metrics
    // built once.
    Metrics &metrics(double points, bool bold)
    {
        for (Metrics &m : m_metrics)
            if (m.points == points && m.bold == bold)
                return m;
        const QFont f = printFont(points, bold, kDotsPerMm);
        m_metrics.push_back(Metrics{points, bold, f, QFontMetricsF(f), {}, {}});
        return m_metrics.back();
    }
    static double roughWidth(Metrics &m, const QString &text)
    {
        double w = 0;
        for (const QChar c : text) {
            // Surrogate pairs and combining marks are shaped together with their neighbours, so
            // the maximum value forces a full measurement.
            if (c.isSurrogate() || c.isMark())
                return std::numeric_limits<double>::max();  // shaped together: measured whole
            auto it = m.glyphs.constFind(c.unicode());
            if (it == m.glyphs.cend())
                it = m.glyphs.insert(c.unicode(), m.fm.horizontalAdvance(c));
            w += it.value();
        }
        return w;
    }
    // A deque: push_back leaves references to earlier Metrics valid, and lines() holds one while
    // it works.
    std::deque<Metrics> m_metrics;
};

// Lays bands out top to bottom, starting new pages with the page header.
class Paginator {
public:
    // A4 size follows the orientation. Columns are scaled down to fit between the margins but
    // never scaled up: 250 mm of columns on a portrait page gets (210 − 24) / 250 = 0.744. m_x
    // holds each column's left edge plus a final right edge, so it has one entry more than there
    // are columns.
    Paginator(const Layout &l, Rendered &out) : m_l(l), m_out(out)
    {
        const bool land = l.orientation == QPageLayout::Landscape;
        m_pageW = land ? 297 : 210;
        m_pageH = land ? 210 : 297;
        double w = 0;
        for (const Column &c : l.columns)
            w += c.width;
        m_scale = w > 0 ? std::min(1.0, (m_pageW - 2 * kMargin) / w) : 1.0;
        double x = kMargin;
        for (const Column &c : l.columns) {
            m_x << x;
            x += c.width * m_scale;
        }
        m_x << x;
    }

    // Must run before any line() or lines(), because page() takes the last page. The title sits
    // half a detail line below the margin, 3 points larger than the body, and the column titles
    // follow it.
    void start()
    {
        newPage();
        m_y += kLine / 2;
        Item t;
        t.rect = QRectF(kMargin, m_y, m_pageW - 2 * kMargin, kTitleLine);
        t.text = m_l.title;
        t.bold = true;
        t.points = m_l.fontPoints + 3;
        page().items << t;
        m_y += kTitleLine;
        titles();
    }

    // A single band: it moves to a new page on its own if it does not fit.
    void line(const Line &cells, bool framed = false) { add(place(cells), framed); }
    // Measures every line first, so a block that fits on a page (a footer with its totals) moves
    // to the next page as a whole. add() still checks each line, so a block taller than a page
    // still breaks.
    void lines(const QList<Line> &ls, bool framed)
    {
        QList<Placed> placed;
        double h = 0;
        for (const Line &l : ls) {
            placed << place(l);
            h += placed.last().height;
        }
        if (m_y + h > bottom())
            newPage(true);
        const double top = m_y;
        for (const Placed &p : placed)
            add(p);
        if (framed) {
            Item f;
            f.frame = true;
            // The frame runs from the left margin to the right edge of the last column, around the
            // whole block.
            f.rect = QRectF(kMargin, top, m_x.last() - kMargin, m_y - top);
            page().items << f;
        }
    }
    // Runs last, once the page count is final, and adds "Страница i из n" to each page in the
    // footer area, 2 mm below bottom().
    void finish()
    {
        const int n = int(m_out.pages.size());
        for (int i = 0; i < n; ++i) {
            Item f;
            f.rect = QRectF(kMargin, m_pageH - kMargin - kFooter + 2, m_pageW - 2 * kMargin, kFooter - 2);
            f.text = QStringLiteral("Страница %1 из %2").arg(i + 1).arg(n);
            f.align = Qt::AlignHCenter;
            f.points = m_l.fontPoints - 1;
            m_out.pages[i].items << f;
        }
    }

private:
    // The lowest point content may reach: on a portrait page 297 − 12 − 8 = 277 mm.
    double bottom() const { return m_pageH - kMargin - kFooter; }
    Page &page() { return m_out.pages.last(); }
    // Titles are repeated only on pages opened by a page break; start() places them itself, below
    // the report title.
    void newPage(bool withTitles = false)
    {
        m_out.pages << Page();
        m_y = kMargin;
        if (withTitles)
            titles();
    }
    // When every column title is empty, neither the title line nor its rule is added. The rule is
    // a zero-height frame, which paint() draws as a line, followed by a 1 mm gap.
    void titles()
    {
        bool any = false;
        Line t;
        for (const Column &c : m_l.columns) {
            any = any || !c.title.isEmpty();
            t << Cell{c.title, 1, true, Qt::AlignHCenter};
        }
        if (!any)
            return;
        add(place(t));
        Item rule;
        rule.frame = true;
        rule.rect = QRectF(kMargin, m_y, m_x.last() - kMargin, 0);
        page().items << rule;
        m_y += 1;
    }

    // A line's cells in their columns, each text broken into the lines its cell takes.
    struct Placed {
        // add() shifts the items down to the current y when it places the band.
        QList<Item> items;  // rect tops relative to the line
        double height = kLine;
    };
    // Each cell covers span columns, at least one, clipped at the last column. Cells beyond the
    // last column are dropped. An empty cell still uses up its columns but adds no item.
    Placed place(const Line &cells)
    {
        Placed p;
        int col = 0;
        for (const Cell &c : cells) {
            const int last = std::min(int(m_l.columns.size()), col + std::max(1, c.span));
            if (col >= last)
                break;
            if (!c.text.isEmpty()) {
                Item it;
                // 0.8 mm of padding on each side, matching the 0.8 mm offset of the rect below.
                const double width = m_x[last] - m_x[col] - 1.6;
                // a word wider than its cell (a narrow column's title) is set smaller rather than
                // broken; only one too long even so is broken where it must
                double points = m_l.fontPoints;
                Wrapper::Broken b = m_wrap.lines(c.text, width, points, c.bold);
                // Shrinks by half points while a word overflows, down to about 60%: from 9 pt it
                // tries 8.5, 8 … 5.5, 5, then stops at 5 because 5 is not above 5.4.
                while (b.overflow && points > m_l.fontPoints * 0.6) {
                    points -= 0.5;
                    b = m_wrap.lines(c.text, width, points, c.bold);
                }
                // a number is never broken: it is set as small as it takes
                static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9 \\x{00A0}]*([.,][0-9]+)?$"));
                const bool isNumber = b.overflow && number.match(c.text.trimmed()).hasMatch();
                // A number keeps shrinking past the 60% limit; the last step goes from 2 pt to 1.5
                // pt.
                while (isNumber && b.overflow && points > 1.5) {
                    points -= 0.5;
                    b = m_wrap.lines(c.text, width, points, c.bold);
                }
                // Still too wide: back to the base size, broken inside words.
                if (b.overflow) {
                    points = m_l.fontPoints;
                    b = m_wrap.lines(c.text, width, points, c.bold, true);
                }
                const QStringList &lines = b.lines;
                const double step = m_wrap.step(points);
                // The first line takes a detail line's height and each further line one line step:
                // 3 lines take 5 + 2 × step mm.
                const double h = kLine + double(lines.size() - 1) * step;
                it.rect = QRectF(m_x[col] + 0.8, 0, width, h);
                it.text = c.text;
                // lines is filled only for several lines; a single line is painted from text.
                if (lines.size() > 1) {
                    it.lines = lines;
                    it.lineStep = step;
                }
                it.bold = c.bold;
                // A cell's own alignment wins; otherwise the alignment of its first column
                // applies.
                it.align = c.align ? c.align : m_l.columns[col].align;
                it.points = points;
                p.items << it;
                // The band is as tall as its tallest cell.
                p.height = std::max(p.height, h);
            }
            col = last;
        }
        return p;
    }
    // Breaks the page when the band would cross bottom(); a framed band gets a rectangle of its
    // own height across all columns.
    void add(const Placed &p, bool framed = false)
    {
        if (m_y + p.height > bottom())
            newPage(true);
        for (Item it : p.items) {
            it.rect.translate(0, m_y);
            page().items << it;
        }
        if (framed) {
            Item f;
            f.frame = true;
            f.rect = QRectF(kMargin, m_y, m_x.last() - kMargin, p.height);
            page().items << f;
        }
        m_y += p.height;
    }

    const Layout &m_l;
    Rendered &m_out;
    double m_pageW, m_pageH, m_scale, m_y = kMargin;
    QVector<double> m_x;
    Wrapper m_wrap;
};

}  // namespace

// As the lists show numbers: the locale's separator, no needless zeros; the mask gives the
// decimals a value is rounded to.
QString number(double v, const char *mask)
{
    // A null or empty mask gives 6 decimals. Otherwise the characters after '.' are counted:
    // "#0.00" gives 2, and "#0" gives 0.
    if (!mask || !*mask)
        return displayNumber(v, 6);
    const char *point = std::strchr(mask, '.');
    return displayNumber(v, point ? int(std::strlen(point + 1)) : 0);
}

Rendered render(const Layout &l)
{
    Rendered out;
    out.title = l.title;
    out.orientation = l.orientation;
    Paginator pg(l, out);
    pg.start();
    // One key and one running sums vector per group level; total feeds the report footer.
    const int levels = int(l.groups.size());
    QVector<QVector<double>> sums(levels);
    QVector<QString> keys(levels);
    QVector<double> total(l.values.size(), 0.0);
    // Emits footers from the innermost level out to level, each made from its sums and the last
    // row of the group it closes. Footer lines are kept together without a frame.
    auto closeFrom = [&](int level, int lastRow) {
        for (int g = levels - 1; g >= level; --g)
            if (l.groups[g].footer)
                pg.lines(l.groups[g].footer(sums[g], lastRow), false);
    };
    for (int r = 0; r < l.rows; ++r) {
        // broken is the outermost level whose key changed, and row 0 breaks at level 0. With
        // groups (store, kind), going from (A, x) to (A, y) gives broken = 1: only the kind footer
        // closes, and a new kind caption opens.
        int broken = levels;
        for (int g = 0; g < levels; ++g) {
            const QString k = l.groups[g].key(r);
            if (r == 0 || k != keys[g]) {
                broken = g;
                break;
            }
        }
        // Row 0 has no group to close.
        if (r > 0 && broken < levels)
            closeFrom(broken, r - 1);
        // Every level from broken inwards restarts, because an outer change also ends the inner
        // groups. Each one stores its key, zeroes its sums and gets a bold caption spanning all
        // columns.
        for (int g = broken; g < levels; ++g) {
            keys[g] = l.groups[g].key(r);
            sums[g] = QVector<double>(l.groups[g].values.size(), 0.0);
            if (l.groups[g].caption)
                pg.line({Cell{l.groups[g].caption(r), int(l.columns.size()), true}});
        }
        // Added after the reset, so the current row counts in the group it opened.
        for (int g = 0; g < levels; ++g)
            for (int i = 0; i < l.groups[g].values.size(); ++i)
                sums[g][i] += l.groups[g].values[i](r);
        for (int i = 0; i < l.values.size(); ++i)
            total[i] += l.values[i](r);
        pg.line(l.detail(r));
    }
    // Closes every open group after the last row; with no rows nothing is emitted.
    if (l.rows > 0)
        closeFrom(0, l.rows - 1);
    if (l.footer)
        pg.lines(l.footer(total), true);
    // Page footers come last, since they need the final page count.
    pg.finish();
    return out;
}

// Items whose tops lie within 0.01 mm join one line. This relies on items being appended top to
// bottom, as Paginator does. Frames and empty items are skipped, and a page index out of range
// yields an empty string through QList::value.
QString Rendered::pageText(int page) const
{
    QStringList lines;
    double y = -1;
    QString cur;
    for (const Item &it : pages.value(page).items) {
        if (it.frame || it.text.isEmpty())
            continue;
        if (std::fabs(it.rect.top() - y) > 0.01) {
            if (y >= 0)
                lines << cur;
            cur = it.text;
            y = it.rect.top();
        } else {
            cur += QStringLiteral(" | ") + it.text;
        }
    }
    if (y >= 0)
        lines << cur;
    return lines.join(QLatin1Char('\n'));
}

void paint(QPainter &p, const Page &page, double dotsPerMm)
{
    p.save();
    for (const Item &it : page.items) {
        const QRectF r(it.rect.left() * dotsPerMm, it.rect.top() * dotsPerMm, it.rect.width() * dotsPerMm,
                       it.rect.height() * dotsPerMm);
        if (it.frame) {
            // Lines are 0.25 mm wide but never thinner than one device pixel; a zero-height frame
            // is a rule and is drawn as a line.
            p.setPen(QPen(Qt::black, std::max(1.0, 0.25 * dotsPerMm)));
            if (r.height() <= 0)
                p.drawLine(r.topLeft(), r.topRight());
            else
                p.drawRect(r);
            continue;
        }
        const QFont f = printFont(it.points, it.bold, dotsPerMm);
        p.setFont(f);
        p.setPen(Qt::black);
        // Metrics for the painter's own device, so eliding matches what that device draws.
        const QFontMetricsF fm(f, p.device());
        // Each line is painted single-line and vertically centred in its box; text still too wide
        // is elided with an ellipsis rather than wrapped.
        const int flags = int(it.align | Qt::AlignVCenter) | Qt::TextSingleLine;
        if (it.lines.isEmpty()) {
            p.drawText(r, flags, fm.elidedText(it.text, Qt::ElideRight, r.width()));
            continue;
        }
        const double step = it.lineStep * dotsPerMm;
        // Each line gets a box as tall as the first, whose height came from kLine; line i sits i
        // steps lower.
        const double box = r.height() - double(it.lines.size() - 1) * step;
        for (int i = 0; i < it.lines.size(); ++i)
            p.drawText(QRectF(r.left(), r.top() + i * step, r.width(), box), flags,
                       fm.elidedText(it.lines[i], Qt::ElideRight, r.width()));
    }
    p.restore();
}

namespace {

void paintAll(QPagedPaintDevice &dev, const Rendered &r, double dotsPerMm)
{
    QPainter p(&dev);
    for (int i = 0; i < r.pages.size(); ++i) {
        // A new page goes between pages, never before the first.
        if (i > 0)
            dev.newPage();
        paint(p, r.pages[i], dotsPerMm);
    }
}

QPageLayout a4(QPageLayout::Orientation o)
{
    // Zero margins: the Item rects already include kMargin and are measured from the paper's
    // corner.
    return QPageLayout(QPageSize(QPageSize::A4), o, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

bool savePdf(const Rendered &r, const QString &path)
{
    // A missing folder is reported up front; success is judged afterwards by a non-empty file,
    // once paintAll's painter has finished.
    if (!QFileInfo(path).dir().exists())
        return false;
    QPdfWriter pdf(path);
    // 300 dpi, the same resolution Wrapper measures at.
    pdf.setResolution(300);
    pdf.setPageLayout(a4(r.orientation));
    pdf.setTitle(r.title);
    pdf.setCreator(QStringLiteral("PLENOR.ERP"));
    paintAll(pdf, r, 300 / 25.4);
    return QFileInfo(path).size() > 0;
}

void preview(QWidget *parent, const Rendered &r)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(a4(r.orientation));
    printer.setDocName(r.title);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Просмотр: %1").arg(r.title.trimmed()));
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dlg.resize(screen->availableSize() * 0.85);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&r](QPrinter *pr) {
        // the printer may have been switched to another page setup in the print dialog
        const double dpm = pr->resolution() / 25.4;
        QPainter p(pr);
        const QRectF paper = pr->paperRect(QPrinter::DevicePixel);
        const QRectF page = pr->pageRect(QPrinter::DevicePixel);
        // The painter starts at the printable area's corner; shifting by the paper's offset from
        // that corner puts the origin at the paper's corner, as in the PDF.
        p.translate(paper.left() - page.left(), paper.top() - page.top());
        for (int i = 0; i < r.pages.size(); ++i) {
            if (i > 0)
                pr->newPage();
            paint(p, r.pages[i], dpm);
        }
    });
    // The save-PDF action is added only if the dialog has a toolbar.
    if (auto *bar = dlg.findChild<QToolBar *>()) {
        QAction *pdf = bar->addAction(QStringLiteral("Сохранить PDF"));
        QObject::connect(pdf, &QAction::triggered, &dlg, [&dlg, &r] {
            // The file name comes from XlsWriter::freePath, given the report title and the "pdf"
            // extension.
            const QString path = XlsWriter::freePath(r.title, QStringLiteral("pdf"));
            if (!savePdf(r, path)) {
                shell().error(&dlg, QStringLiteral("Не удалось записать файл %1.").arg(QDir::toNativeSeparators(path)));
                return;
            }
            // If no program opens the file, the user is still told where it was saved.
            if (!shell().openDocument(path))
                shell().message(&dlg, QStringLiteral("PDF"),
                                QStringLiteral("Отчёт сохранён в файл:\n%1\n\nПрограмма для открытия PDF не найдена.")
                                    .arg(QDir::toNativeSeparators(path)),
                                Shell::Icon::Information);
        });
    }
    shell().showModal(&dlg);
}

}  // namespace report
