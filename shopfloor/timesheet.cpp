/*
 * Rebuilds a month's timesheet rows from the shift records in one locked transaction, and shows
 * that month in a window with one grid per shift, each fed by a shared data-module dataset opened
 * with the month and year as parameters. The day columns are coloured through grid-model callbacks
 * that are built again by markDays whenever the month changes, since they capture the month's
 * first day and length. Export and printing read a separate query that sums all shifts per worker
 * and compute each row's total themselves. Closing the window closes the three shared datasets.
 */
#include "shopfloor/timesheet.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/context.h"
#include "ui/grid.h"
#include "ui/xlsx.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace timesheet {

// Appends 31 summed columns after the name. For example, day 5 adds ", sum(h.d5) as sd5". Grouping
// by worker folds all of a worker's shift rows into one line. A worker with no person row gets a
// caption built from the id.
QString monthSql()
{
    QString days;
    for (int d = 1; d <= 31; ++d)
        days += QStringLiteral(", sum(h.d%1) as sd%1").arg(d);
    return QStringLiteral("select coalesce(p.s_caption, 'Работник № ' || h.w_id) as fio%1 from accounts_dep.h_tabel h left "
                          "join cmn_contractor.person p on p.id = h.w_id where h.month=:mnth and h.year=:yea group by "
                          "h.w_id, p.s_caption order by fio, h.w_id")
        .arg(days);
}

int rebuild(DataModule &dm, int month, int year)
{
    // Checked before any database work, so a bad month or year changes nothing.
    if (month < 1 || month > 12 || year < 1900 || year > 9999)
        throw UserError(QStringLiteral("Выберите месяц и год."));
    const QDate first(year, month, 1);
    int rows = 0;
    dm.transaction([&] {
        // bookings hold this table's row-exclusive lock until they commit: the rebuild waits for
        // those under way, and the ones that come later wait for it and book on top
        dm.execute(sql::Sql("lock table accounts_dep.h_tabel in share row exclusive mode"));
        // The delete and the insert run in one transaction, so the month's old rows are replaced
        // as a whole.
        dm.execute(sql::Sql("delete from accounts_dep.h_tabel where month=") << sql::integer(month) << " and year="
                   << sql::integer(year));
        sql::Sql days;
        for (int d = 1; d <= 31; ++d)
            days << ", coalesce(sum(time) filter (where extract(day from data) = " << sql::integer(d) << "), 0)";
        // One row per worker and shift. Records without a worker or shift are skipped. The date
        // range runs from the first of the month up to, but not including, the first of the next
        // month.
        rows = dm.execute(sql::Sql("insert into accounts_dep.h_tabel (w_id, month, year, smena, d1, d2, d3, d4, d5, d6, d7, "
                                   "d8, d9, d10, d11, d12, d13, d14, d15, d16, d17, d18, d19, d20, d21, d22, d23, d24, "
                                   "d25, d26, d27, d28, d29, d30, d31) select w_id, ")
                          << sql::integer(month) << ", " << sql::integer(year) << ", smena" << days
                          << " from accounts_dep.smena where w_id is not null and smena is not null and data >= "
                          << sql::date(first) << " and data < " << sql::date(first.addMonths(1))
                          << " group by w_id, smena");
    });
    return rows;
}

}  // namespace timesheet

namespace {

// Used for titles of days past the month's end and for zero-hour weekday cells.
const QColor kSilver(192, 192, 192);

// The fields sd1 … sd31 of the month's source.
QVector<int> dayFields(const Dataset &src)
{
    // Entry i holds the field for day i + 1, which is why callers index it with d - 1.
    QVector<int> out;
    for (int d = 1; d <= 31; ++d)
        out << src.fieldIndex(QStringLiteral("sd%1").arg(d));
    return out;
}
// Background of cells with more than 8 hours.
const QColor kMoneyGreen(192, 220, 192);
// Background of the total column, column 32.
const QColor kLightBlue(220, 235, 255);

}  // namespace

QStringList TimesheetWindow::monthNames()
{
    return {QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),    QStringLiteral("Апрель"),
            QStringLiteral("Май"),    QStringLiteral("Июнь"),    QStringLiteral("Июль"),    QStringLiteral("Август"),
            QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")};
}

TimesheetWindow::TimesheetWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form19"));
    setWindowTitle(QStringLiteral("Табель по времени"));
    const QDate today = QDate::currentDate();
    monthBox = new QComboBox(this);
    monthBox->addItems(monthNames());
    monthBox->setCurrentIndex(today.month() - 1);
    yearBox = new QComboBox(this);
    for (int y = 2007; y <= today.year() + 1; ++y)
        yearBox->addItem(QString::number(y));
    yearBox->setCurrentText(QString::number(today.year()));
    refreshButton = new QPushButton(QStringLiteral("Обновить"), this);
    printButton = new QPushButton(QStringLiteral("Печать"), this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    shiftTabs = new QTabWidget(this);
    // The column list gives fio as column 0, d1 … d31 as columns 1 to 31 and summ as column 32.
    // markDays relies on these positions.
    QList<GridColumn> cols{{QStringLiteral("fio"), QStringLiteral("Фамилия И. О."), 190}};
    for (int d = 1; d <= 31; ++d)
        cols << GridColumn{QStringLiteral("d%1").arg(d), QString::number(d), 27, Qt::AlignCenter};
    cols << GridColumn{QStringLiteral("summ"), QStringLiteral("Итого"), 50, Qt::AlignCenter};
    Dataset *lists[] = {&ctx.dm->firstShiftHours, &ctx.dm->secondShiftHours, &ctx.dm->thirdShiftHours};
    DataGrid **grids[] = {&firstShiftGrid, &secondShiftGrid, &thirdShiftGrid};
    for (int i = 0; i < 3; ++i) {
        DataGrid *g = new DataGrid(this);
        *grids[i] = g;
        g->setDataset(lists[i]);
        g->setColumns(cols);
        g->horizontalHeader()->setStretchLastSection(false);
        auto *page = new QWidget(this);
        auto *v = new QVBoxLayout(page);
        v->addWidget(g, 1);
        // Only the first shift's tab carries the rebuild and Excel buttons.
        if (i == 0) {
            rebuildButton = new QPushButton(QStringLiteral("Перестроить"), this);
            excelButton = new QPushButton(QStringLiteral("Excel"), this);
            auto *h = new QHBoxLayout;
            h->addWidget(rebuildButton);
            h->addWidget(excelButton);
            h->addStretch();
            v->addLayout(h);
        }
        shiftTabs->addTab(page, QStringLiteral("Смена №%1").arg(i + 1));
    }
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Месяц:"), this));
    top->addWidget(monthBox);
    top->addWidget(new QLabel(QStringLiteral("Год:"), this));
    top->addWidget(yearBox);
    top->addWidget(refreshButton);
    top->addWidget(printButton);
    top->addStretch();
    top->addWidget(exitButton);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(shiftTabs, 1);
    // Runs after both boxes are filled because it reads month() and year(). The datasets stay
    // closed here.
    markDays();
    // Connected only after the boxes are filled and preset, so building the window does not open
    // any dataset.
    on(monthBox, &QComboBox::currentIndexChanged, [this] { showMonth(); });
    on(yearBox, &QComboBox::currentIndexChanged, [this] { showMonth(); });
    on(rebuildButton, &QPushButton::clicked, [this] { rebuildMonth(); });
    on(excelButton, &QPushButton::clicked, [this] { exportToExcel(); });
    on(refreshButton, &QPushButton::clicked, [this] { refresh(); });
    on(printButton, &QPushButton::clicked, [this] { printTimesheet(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(1240, 560);
    finishSetup();
}

// Combo index 0 to 11 becomes month 1 to 12.
int TimesheetWindow::month() const { return monthBox->currentIndex() + 1; }

// Empty or non-numeric text gives 0, which rebuild rejects.
int TimesheetWindow::year() const { return yearBox->currentText().toInt(); }

void TimesheetWindow::openMonth(Dataset &d) const
{
    // The dataset is closed first, so the new parameters take effect when it opens again.
    d.close();
    d.setParam(QStringLiteral("mnth"), month());
    d.setParam(QStringLiteral("yea"), year());
    d.open();
}

void TimesheetWindow::openLists()
{
    for (Dataset *d : {&m_ctx.dm->firstShiftHours, &m_ctx.dm->secondShiftHours, &m_ctx.dm->thirdShiftHours})
        openMonth(*d);
}

// Saturdays and Sundays red; days the month does not have blank under a silver title. In the
// cells: 0 silver, a full day (8) bold, overtime bold on green.
void TimesheetWindow::markDays()
{
    const QDate first(year(), month(), 1);
    // An invalid date, such as year 0, is treated as a 31-day month.
    const int days = first.isValid() ? first.daysInMonth() : 31;
    // The name column and the total column map to 0, meaning not a day.
    const auto dayOf = [](int column) { return column >= 1 && column <= 31 ? column : 0; };
    for (DataGrid *g : {firstShiftGrid, secondShiftGrid, thirdShiftGrid}) {
        GridModel *m = g->gridModel();
        // Copies of the first day and the month length are captured, so the callbacks stay valid
        // until markDays replaces them.
        m->titleForeground = [first, days, dayOf](int column) {
            const int d = dayOf(column);
            if (!d)
                return QColor();
            if (d > days)
                return kSilver;
            // dayOfWeek gives 6 for Saturday and 7 for Sunday. In a month that starts on a Monday,
            // columns 6 and 7 are red.
            return first.addDays(d - 1).dayOfWeek() >= 6 ? QColor(Qt::red) : QColor();
        };
        m->cellStyle = [first, days, dayOf, m](int row, int column, QColor &fg, QColor &bg, QFont &font) {
            if (column == 32) {
                bg = kLightBlue;
                return;
            }
            const int d = dayOf(column);
            if (!d)
                return;
            if (d > days) {
                fg = QColor(0, 0, 0, 0);  // nothing shows past the month's end
                return;
            }
            const bool weekend = first.addDays(d - 1).dayOfWeek() >= 6;
            // The value is truncated by toInt. For example, 8.5 hours counts as 8 (bold but not
            // green), and 0.5 counts as 0 (silver on a weekday).
            const int hours = m->index(row, column).data(Qt::EditRole).toInt();
            if (weekend)
                fg = Qt::red;
            // A zero on a weekend stays red instead of turning silver.
            if (hours == 0 && !weekend)
                fg = kSilver;
            if (hours >= 8)
                font.setBold(true);
            if (hours > 8)
                bg = kMoneyGreen;
        };
        // Makes the header fetch the new title colours, while the viewport update repaints the
        // cells with the new style.
        emit m->headerDataChanged(Qt::Horizontal, 0, m->columnCount() - 1);
        g->viewport()->update();
    }
}

void TimesheetWindow::showMonth()
{
    openLists();
    markDays();
}

void TimesheetWindow::refresh() { showMonth(); }

void TimesheetWindow::rebuildMonth()
{
    guard([this] {
        // The lists are reopened only after the rebuild has returned, so the grids show the
        // committed rows.
        timesheet::rebuild(*m_ctx.dm, month(), year());
        openLists();
    });
}

void TimesheetWindow::exportToExcel()
{
    guard([this] {
        Dataset src(m_ctx.dm, QStringLiteral("H_Tabel"), timesheet::monthSql());
        openMonth(src);
        const QString heading = QStringLiteral("%1 %2").arg(monthBox->currentText(), yearBox->currentText());
        XlsWriter xls(this);
        // The layout is the heading in row 1, titles in row 2 across columns 1 to 33, and one
        // worker per row from row 3. Any negative write result abandons the export.
        if (xls.XlsOpen(QStringLiteral("Табель %1").arg(heading)) < 0)
            return;
        if (xls.XlsWrite(1, 1, 1, heading, true, false, true) < 0
            || xls.XlsWrite(1, 1, 2, QStringLiteral("Фамилия И.О."), true, true, true) < 0)
            return;
        for (int d = 1; d <= 31; ++d)
            if (xls.XlsWrite(1, d + 1, 2, double(d), true, true) < 0)
                return;
        if (xls.XlsWrite(1, 33, 2, QStringLiteral("Итого"), true, true, true) < 0)
            return;
        const int n = src.recordCount();
        ExportProgress progress(this, QStringLiteral("Табель"), n);
        const int fio = src.fieldIndex(QStringLiteral("fio"));
        const QVector<int> days = dayFields(src);
        for (int r = 0; r < n; ++r) {
            if (xls.XlsWrite(1, 1, r + 3, src.value(r, fio).toString().trimmed(), true, true, false) < 0)
                return;
            double total = 0;
            for (int d = 1; d <= 31; ++d) {
                // A null day value converts to 0, so it adds nothing to the total.
                const double h = src.value(r, days[d - 1]).toString().toDouble();
                total += h;
                if (xls.XlsWrite(1, d + 1, r + 3, h, true) < 0)
                    return;
            }
            if (xls.XlsWrite(1, 33, r + 3, total, true, true) < 0)
                return;
            // The button keeps showing progress until windowActivated resets its text.
            excelButton->setText(QStringLiteral("Excel (%1 из %2)").arg(r + 1).arg(n));
            // When the progress step returns false, the workbook is discarded instead of being
            // shown.
            if (!progress.step(r + 1)) {
                xls.discard();
                return;
            }
        }
        progress.close();
        xls.XlsShow(true);
    });
}

void TimesheetWindow::printTimesheet()
{
    guard([this] {
        Dataset src(m_ctx.dm, QStringLiteral("H_Tabel"), timesheet::monthSql());
        openMonth(src);
        report::Layout l;
        l.title = QStringLiteral("Данные за: %1 %2 г.").arg(monthBox->currentText(), yearBox->currentText());
        l.orientation = QPageLayout::Landscape;
        l.fontPoints = 7;
        l.columns << report::Column{QString(), 52};
        for (int d = 1; d <= 31; ++d)
            l.columns << report::Column{QString::number(d), 6.5, Qt::AlignHCenter};
        l.columns << report::Column{QStringLiteral("Итого"), 13, Qt::AlignRight};
        l.rows = src.recordCount();
        // The detail callback points at the local src, and render is called while src still
        // exists.
        const Dataset *ds = &src;
        const int fio = src.fieldIndex(QStringLiteral("fio"));
        const QVector<int> days = dayFields(src);
        l.detail = [ds, fio, days](int r) {
            report::Line line{{ds->value(r, fio).toString().trimmed()}};
            double total = 0;
            for (int d = 1; d <= 31; ++d) {
                const double h = ds->value(r, days[d - 1]).toString().toDouble();
                total += h;
                // Zero hours print as a blank cell, but the total is always printed.
                line << report::Cell{h != 0 ? report::number(h) : QString()};
            }
            line << report::Cell{report::number(total), 1, true};
            return line;
        };
        // The rendered result is kept in m_print, where lastPrint returns it.
        m_print = report::render(l);
        report::preview(this, m_print);
    });
}

// Clears the progress count left on the Excel button by an earlier export.
void TimesheetWindow::windowActivated() { excelButton->setText(QStringLiteral("Excel")); }

void TimesheetWindow::done(int r)
{
    // These datasets belong to the data module, not to the window. They are closed here and
    // reopened by the next showMonth.
    for (Dataset *d : {&m_ctx.dm->firstShiftHours, &m_ctx.dm->secondShiftHours, &m_ctx.dm->thirdShiftHours})
        d->close();
    Form::done(r);
}
