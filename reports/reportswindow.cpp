/*
 * Builds the reports window: a period whose from-date is included and whose to-date is excluded, a
 * product-kind choice, five report buttons and a spreadsheet export. Every action goes through
 * openQuery, which checks the period, binds it as data1 and data2, applies the kind filter and
 * opens the one shared query dataset. Each action holds a DatasetCloser over that dataset while it
 * runs. Reports are rendered into m_last and then previewed; the export copies the query rows into
 * a sheet under a cancellable progress dialog.
 */
#include "reports/reportswindow.h"

#include "core/dataset.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/context.h"
#include "ui/widgets.h"
#include "ui/xlsx.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ReportsWindow::ReportsWindow(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form18"));
    setWindowTitle(QStringLiteral("Отчеты"));
    // Created once with an empty SQL text; openQuery sets the SQL for each action, so the report
    // buttons and the export all share this dataset.
    query = new Dataset(ctx.dm, QStringLiteral("report18"), QString(), this);
    auto *period = new QGroupBox(QStringLiteral("Период"), this);
    auto *pl = new QHBoxLayout(period);
    dateFromEdit = new DateEdit(this);
    dateToEdit = new DateEdit(this);
    pl->addWidget(new QLabel(QStringLiteral("с"), this));
    pl->addWidget(dateFromEdit);
    pl->addWidget(new QLabel(QStringLiteral("по"), this));
    pl->addWidget(dateToEdit);
    pl->addStretch();
    kindGroup = new QGroupBox(QStringLiteral("Вид продукции"), this);
    auto *rl = new QVBoxLayout(kindGroup);
    allRadio = new QRadioButton(QStringLiteral("Все"), this);
    finishedRadio = new QRadioButton(QStringLiteral("Готовая продукция"), this);
    blanksRadio = new QRadioButton(QStringLiteral("Заготовки"), this);
    for (QRadioButton *b : {allRadio, finishedRadio, blanksRadio})
        rl->addWidget(b);
    // Starting on "Все" means the first run has no kind filter.
    allRadio->setChecked(true);
    workersButton = new QPushButton(QStringLiteral("Отчет по рабочим"), this);
    productsButton = new QPushButton(QStringLiteral("Отчет по продукции"), this);
    workersDetailedButton = new QPushButton(QStringLiteral("Детальный отчет по рабочим"), this);
    productsDetailedButton = new QPushButton(QStringLiteral("Детальный отчет по продукции"), this);
    ordersButton = new QPushButton(QStringLiteral("Детальный отчет по заявкам"), this);
    // exportToExcel rewrites this label as "written of total", so it reads "0 из n" while writing
    // and "n из n" only after a complete export.
    excelButton = new QPushButton(QStringLiteral("Excel (0 из 0)"), this);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {workersButton, productsButton, workersDetailedButton, productsDetailedButton, ordersButton, excelButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    auto *left = new QVBoxLayout;
    left->addWidget(period);
    left->addWidget(kindGroup);
    left->addStretch();
    auto *h = new QHBoxLayout(this);
    h->addLayout(left, 1);
    h->addLayout(buttons);
    // Each button is paired with its report kind, so all five report buttons share runReport.
    const QList<QPair<QPushButton *, layouts::Report>> runs = {{workersButton, layouts::Report::Workers},
                                                              {productsButton, layouts::Report::Products},
                                                              {workersDetailedButton, layouts::Report::WorkersDetailed},
                                                              {productsDetailedButton, layouts::Report::ProductsDetailed},
                                                              {ordersButton, layouts::Report::Orders}};
    for (const auto &run : runs) {
        // The kind is copied into the lambda by value; the list of pairs is local to the
        // constructor and is gone by the time a button is clicked.
        const layouts::Report r = run.second;
        on(run.first, &QPushButton::clicked, [this, r] { runReport(r); });
    }
    on(excelButton, &QPushButton::clicked, [this] { exportToExcel(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    // The period is set here as well, so the dates are filled before the window is first shown.
    presetPeriod(QDate::currentDate());
    finishSetup();
}

void ReportsWindow::presetPeriod(const QDate &today)
{
    // For any day in March, first is 1 March, so the period runs from 1 February to 1 March. For a
    // day in January, addMonths(-1) gives 1 December of the previous year.
    const QDate first(today.year(), today.month(), 1);
    dateFromEdit->setDate(first.addMonths(-1));
    dateToEdit->setDate(first);
}

void ReportsWindow::openQuery(const QString &sql)
{
    // The to-day is excluded, so equal dates would give an empty period. From 1 March to 1 March
    // is refused, while 1 March to 2 March covers exactly 1 March.
    if (dateToEdit->date() <= dateFromEdit->date())
        throw UserError(QStringLiteral("Дата «по» должна быть позже даты «с»: день «по» в период не входит."));
    // The shared dataset is closed before its SQL and parameters change, because the previous
    // action may have left it open.
    query->close();
    query->setSql(sql);
    query->setParam(QStringLiteral("data1"), dateFromEdit->date());
    query->setParam(QStringLiteral("data2"), dateToEdit->date());
    // "Заготовки" are every result that is not the finished product
    if (finishedRadio->isChecked())
        query->setFilter(QStringLiteral("naimen=0"));
    else if (blanksRadio->isChecked())
        query->setFilter(QStringLiteral("naimen<>0"));
    // When "Все" is checked no filter text is set here, and filtering is switched off instead. A
    // filter text left over from an earlier run therefore does not apply.
    query->setFiltered(!allRadio->isChecked());
    query->open();
}

void ReportsWindow::runReport(layouts::Report r)
{
    guard([this, r] {
        const DatasetCloser close(*query);
        openQuery(layouts::sql(r));
        // The heading prints both dates as dd.MM.yyyy, and it shows the excluded to-day as it
        // stands.
        const QString heading = QStringLiteral("   %1 за период с %2 по %3")
                                    .arg(layouts::title(r), dateFromEdit->date().toString(QStringLiteral("dd.MM.yyyy")),
                                         dateToEdit->date().toString(QStringLiteral("dd.MM.yyyy")));
        // The rendered pages are kept before the preview, so lastReport returns them for as long
        // as this window lives.
        m_last = report::render(layouts::layout(r, *query, heading));
        report::preview(this, m_last);
    });
}

void ReportsWindow::exportToExcel()
{
    guard([this] {
        const DatasetCloser close(*query);
        openQuery(layouts::exportSql());
        const int n = query->recordCount();
        // The total is shown before writing starts. If the export ends early, the label stays at
        // "0 из n".
        excelButton->setText(QStringLiteral("Excel (0 из %1)").arg(n));
        XlsWriter xls(this);
        // A negative result from XlsOpen ends the export with no message from this method.
        if (xls.XlsOpen(QStringLiteral("Отчет по продукции %1-%2")
                            .arg(dateFromEdit->date().toString(QStringLiteral("dd.MM.yyyy")),
                                 dateToEdit->date().toString(QStringLiteral("dd.MM.yyyy")))) < 0)
            return;
        int col = 1;
        // The titles fill row 1 of sheet 1, columns 1 to 5; col++ moves one column per title.
        for (const char *t : {"Наименование", "Операция", "Вид продукции", "Коробки", "Кол-во"})
            if (xls.XlsWrite(1, col++, 1, QString::fromUtf8(t), true, true, true) < 0)
                return;
        // Field positions are looked up once, before the loop, rather than once for every row.
        const auto field = [this](const char *f) { return query->fieldIndex(QString::fromLatin1(f)); };
        const int nom = field("nom"), vid = field("vid"), naimen = field("naimen"), color = field("color"),
                  mass = field("mass"), kolvo = field("kolvo");
        ExportProgress progress(this, QStringLiteral("Отчет по продукции"), n);
        for (int r = 0; r < n; ++r) {
            // Data starts under the header: record 0 goes to row 2, and record n-1 goes to row
            // n+1.
            const int row = r + 2;
            // Each cell needs a positive result. Because && short-circuits, the first failed cell
            // skips the rest of the row and the return ends the export. Column 2 is the trimmed
            // operation text plus the paint suffix for the color code. Columns 4 and 5 go in as
            // numbers, and text that does not parse becomes 0.
            const bool written =
                xls.XlsWrite(1, 1, row, query->value(r, nom).toString().trimmed(), true, true, false) > 0
                && xls.XlsWrite(1, 2, row,
                                query->value(r, vid).toString().trimmed()
                                    + layouts::paintSuffix(query->value(r, color).toInt(), false),
                                true, true, false) > 0
                && xls.XlsWrite(1, 3, row, layouts::kindText(query->value(r, naimen).toInt()), true, true, false) > 0
                && xls.XlsWrite(1, 4, row, query->value(r, mass).toString().toDouble(), true) > 0
                && xls.XlsWrite(1, 5, row, query->value(r, kolvo).toString().toDouble(), true) > 0;
            if (!written)
                return;
            // The step count runs from 1 to n. A false result from step ends the export, discards
            // the sheet, and leaves the label at "0 из n".
            if (!progress.step(r + 1)) {
                xls.discard();
                return;
            }
        }
        // This is reached only when all n rows are written.
        excelButton->setText(QStringLiteral("Excel (%1 из %1)").arg(n));
        progress.close();
        // The progress dialog is closed before the finished sheet is shown.
        xls.XlsShow(true);
    });
}
