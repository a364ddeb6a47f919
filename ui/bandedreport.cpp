#include "ui/bandedreport.h"

#include "ui/shell.h"
#include "ui/xlsx.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace report {

namespace {

constexpr double kMargin = 12;    // mm
constexpr double kLine = 5;       // a detail line, mm
constexpr double kTitleLine = 8;  // the title's line
constexpr double kFooter = 8;     // page footer

QString fontFamily() { return QStringLiteral("DejaVu Sans"); }

// Lays bands out top to bottom, starting new pages with the page header.
class Paginator {
public:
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

    void line(const Line &cells, bool framed = false) { add(cells, kLine, framed); }
    void lines(const QList<Line> &ls, bool framed)
    {
        const double h = kLine * ls.size();
        if (m_y + h > bottom())
            newPage(true);
        const double top = m_y;
        for (const Line &l : ls)
            add(l, kLine);
        if (framed) {
            Item f;
            f.frame = true;
            f.rect = QRectF(kMargin, top, m_x.last() - kMargin, m_y - top);
            page().items << f;
        }
    }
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
    double bottom() const { return m_pageH - kMargin - kFooter; }
    Page &page() { return m_out.pages.last(); }
    void newPage(bool withTitles = false)
    {
        m_out.pages << Page();
        m_y = kMargin;
        if (withTitles)
            titles();
    }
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
        add(t, kLine);
        Item rule;
        rule.frame = true;
        rule.rect = QRectF(kMargin, m_y, m_x.last() - kMargin, 0);
        page().items << rule;
        m_y += 1;
    }
    void add(const Line &cells, double h, bool framed = false)
    {
        if (m_y + h > bottom())
            newPage(true);
        int col = 0;
        for (const Cell &c : cells) {
            const int last = std::min(int(m_l.columns.size()), col + std::max(1, c.span));
            if (col >= last)
                break;
            if (!c.text.isEmpty()) {
                Item it;
                it.rect = QRectF(m_x[col] + 0.8, m_y, m_x[last] - m_x[col] - 1.6, h);
                it.text = c.text;
                it.bold = c.bold;
                it.align = c.align ? c.align : m_l.columns[col].align;
                it.points = m_l.fontPoints;
                page().items << it;
            }
            col = last;
        }
        if (framed) {
            Item f;
            f.frame = true;
            f.rect = QRectF(kMargin, m_y, m_x.last() - kMargin, h);
            page().items << f;
        }
        m_y += h;
    }

    const Layout &m_l;
    Rendered &m_out;
    double m_pageW, m_pageH, m_scale, m_y = kMargin;
    QVector<double> m_x;
};

}  // namespace

QString number(double v, const char *mask)
{
    const QLocale c = QLocale::c();
    if (!mask || !*mask)
        return c.toString(v, 'g', 15);
    const char *point = std::strchr(mask, '.');
    const int decimals = point ? int(std::strlen(point + 1)) : 0;
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals))
        v = 0;  // no "-0.00"
    return QString::number(v, 'f', decimals);
}

Rendered render(const Layout &l)
{
    Rendered out;
    out.title = l.title;
    out.orientation = l.orientation;
    Paginator pg(l, out);
    pg.start();
    const int levels = int(l.groups.size());
    QVector<QVector<double>> sums(levels);
    QVector<QString> keys(levels);
    QVector<double> total(l.values.size(), 0.0);
    auto closeFrom = [&](int level, int lastRow) {
        for (int g = levels - 1; g >= level; --g)
            if (l.groups[g].footer)
                pg.lines(l.groups[g].footer(sums[g], lastRow), false);
    };
    for (int r = 0; r < l.rows; ++r) {
        int broken = levels;
        for (int g = 0; g < levels; ++g) {
            const QString k = l.groups[g].key(r);
            if (r == 0 || k != keys[g]) {
                broken = g;
                break;
            }
        }
        if (r > 0 && broken < levels)
            closeFrom(broken, r - 1);
        for (int g = broken; g < levels; ++g) {
            keys[g] = l.groups[g].key(r);
            sums[g] = QVector<double>(l.groups[g].values.size(), 0.0);
            if (l.groups[g].caption)
                pg.line({Cell{l.groups[g].caption(r), int(l.columns.size()), true}});
        }
        for (int g = 0; g < levels; ++g)
            for (int i = 0; i < l.groups[g].values.size(); ++i)
                sums[g][i] += l.groups[g].values[i](r);
        for (int i = 0; i < l.values.size(); ++i)
            total[i] += l.values[i](r);
        pg.line(l.detail(r));
    }
    if (l.rows > 0)
        closeFrom(0, l.rows - 1);
    if (l.footer)
        pg.lines(l.footer(total), true);
    pg.finish();
    return out;
}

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
            p.setPen(QPen(Qt::black, std::max(1.0, 0.25 * dotsPerMm)));
            if (r.height() <= 0)
                p.drawLine(r.topLeft(), r.topRight());
            else
                p.drawRect(r);
            continue;
        }
        QFont f(fontFamily());
        // sized in device pixels so that any device (printer, PDF, image) gets the same page
        f.setPixelSize(std::max(1, int(std::lround(it.points * 25.4 / 72.0 * dotsPerMm))));
        f.setBold(it.bold);
        p.setFont(f);
        p.setPen(Qt::black);
        const QString text = QFontMetricsF(f, p.device()).elidedText(it.text, Qt::ElideRight, r.width());
        p.drawText(r, int(it.align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    }
    p.restore();
}

namespace {

void paintAll(QPagedPaintDevice &dev, const Rendered &r, double dotsPerMm)
{
    QPainter p(&dev);
    for (int i = 0; i < r.pages.size(); ++i) {
        if (i > 0)
            dev.newPage();
        paint(p, r.pages[i], dotsPerMm);
    }
}

QPageLayout a4(QPageLayout::Orientation o)
{
    return QPageLayout(QPageSize(QPageSize::A4), o, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

bool savePdf(const Rendered &r, const QString &path)
{
    if (!QFileInfo(path).dir().exists())
        return false;
    QPdfWriter pdf(path);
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
        p.translate(paper.left() - page.left(), paper.top() - page.top());
        for (int i = 0; i < r.pages.size(); ++i) {
            if (i > 0)
                pr->newPage();
            paint(p, r.pages[i], dpm);
        }
    });
    if (auto *bar = dlg.findChild<QToolBar *>()) {
        QAction *pdf = bar->addAction(QStringLiteral("Сохранить PDF"));
        QObject::connect(pdf, &QAction::triggered, &dlg, [&dlg, &r] {
            const QString path = XlsWriter::freePath(r.title, QStringLiteral("pdf"));
            if (!savePdf(r, path)) {
                shell().error(&dlg, QStringLiteral("Не удалось записать файл %1.").arg(QDir::toNativeSeparators(path)));
                return;
            }
            if (!shell().openDocument(path))
                shell().message(&dlg, QStringLiteral("PDF"),
                                QStringLiteral("Отчёт сохранён в файл:\n%1").arg(QDir::toNativeSeparators(path)),
                                Shell::Icon::Information);
        });
    }
    shell().showModal(&dlg);
}

}  // namespace report
