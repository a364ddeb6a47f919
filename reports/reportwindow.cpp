/*
 * Provides the TForm18 reports window: a period whose DTPicker1 day is included and whose
 * DTPicker2 day is excluded, a product-kind choice, five report buttons and an export button.
 * runReport and Button6Click both go through openQuery, which validates the period, binds it as
 * data1 and data2, sets the kind filter and opens the single query dataset. A DatasetCloser over
 * that dataset is held while each action runs. A report's rendered pages are kept in m_last and
 * previewed; Button6Click writes the rows to a spreadsheet and can be cancelled from its progress
 * dialog.
 */
#include "reports/reportwindow.h"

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

TForm18::TForm18(AppContext &ctx, QWidget *parent) : Form(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form18"));
    setWindowTitle(QStringLiteral("Отчеты"));
    // The dataset starts with an empty SQL text, and openQuery supplies the statement for each
    // action on this shared object.
    query = new Dataset(ctx.dm, QStringLiteral("report18"), QString(), this);
    auto *period = new QGroupBox(QStringLiteral("Период"), this);
    auto *pl = new QHBoxLayout(period);
    DTPicker1 = new DateEdit(this);
    DTPicker2 = new DateEdit(this);
    pl->addWidget(new QLabel(QStringLiteral("с"), this));
    pl->addWidget(DTPicker1);
    pl->addWidget(new QLabel(QStringLiteral("по"), this));
    pl->addWidget(DTPicker2);
    pl->addStretch();
    RadioGroup1 = new QGroupBox(QStringLiteral("Вид продукции"), this);
    auto *rl = new QVBoxLayout(RadioGroup1);
    RadioAll = new QRadioButton(QStringLiteral("Все"), this);
    RadioFinished = new QRadioButton(QStringLiteral("Готовая продукция"), this);
    RadioBlanks = new QRadioButton(QStringLiteral("Заготовки"), this);
    for (QRadioButton *b : {RadioAll, RadioFinished, RadioBlanks})
        rl->addWidget(b);
    // RadioAll is checked at start, so the first query runs unfiltered.
    RadioAll->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("Отчет по рабочим"), this);
    Button2 = new QPushButton(QStringLiteral("Отчет по продукции"), this);
    Button3 = new QPushButton(QStringLiteral("Детальный отчет по рабочим"), this);
    Button4 = new QPushButton(QStringLiteral("Детальный отчет по продукции"), this);
    Button5 = new QPushButton(QStringLiteral("Детальный отчет по заявкам"), this);
    // Button6Click rewrites this text to count written rows against the total.
    Button6 = new QPushButton(QStringLiteral("Excel (0 из 0)"), this);
    Button7 = new QPushButton(QStringLiteral("Выход"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Button1, Button2, Button3, Button4, Button5, Button6})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Button7);
    auto *left = new QVBoxLayout;
    left->addWidget(period);
    left->addWidget(RadioGroup1);
    left->addStretch();
    auto *h = new QHBoxLayout(this);
    h->addLayout(left, 1);
    h->addLayout(buttons);
    // Button1 to Button5 are each tied to a report kind, so one runReport serves all five.
    const QList<QPair<QPushButton *, layouts::Report>> runs = {{Button1, layouts::Report::Workers},
                                                              {Button2, layouts::Report::Products},
                                                              {Button3, layouts::Report::WorkersDetailed},
                                                              {Button4, layouts::Report::ProductsDetailed},
                                                              {Button5, layouts::Report::Orders}};
    for (const auto &run : runs) {
        // The kind is taken by value because the runs list is local to the constructor and no
        // longer exists when a click arrives.
        const layouts::Report r = run.second;
        on(run.first, &QPushButton::clicked, [this, r] { runReport(r); });
    }
    on(Button6, &QPushButton::clicked, [this] { Button6Click(); });
    connect(Button7, &QPushButton::clicked, this, &QDialog::reject);
    // The period is filled here, before the first showing.
    presetPeriod(QDate::currentDate());
    finishSetup();
}

void TForm18::presetPeriod(const QDate &today)
{
    // A date in October gives 1 September to 1 October. A date in January gives 1 December of the
    // year before to 1 January.
    const QDate first(today.year(), today.month(), 1);
    DTPicker1->setDate(first.addMonths(-1));
    DTPicker2->setDate(first);
}

void TForm18::openQuery(const QString &sql)
{
    // The to-day is not part of the period, so DTPicker2 must be strictly later: 5 May to 5 May is
    // refused, and 5 May to 6 May means 5 May only.
    if (DTPicker2->date() <= DTPicker1->date())
        throw UserError(QStringLiteral("Дата «по» должна быть позже даты «с»: день «по» в период не входит."));
    // The same dataset serves every button, so it is closed before its SQL and parameters are
    // replaced.
    query->close();
    query->setSql(sql);
    query->setParam(QStringLiteral("data1"), DTPicker1->date());
    query->setParam(QStringLiteral("data2"), DTPicker2->date());
    // "Заготовки" are every result that is not the finished product
    if (RadioFinished->isChecked())
        query->setFilter(QStringLiteral("naimen=0"));
    else if (RadioBlanks->isChecked())
        query->setFilter(QStringLiteral("naimen<>0"));
    // With RadioAll checked, filtering is turned off, so a filter text kept from an earlier run
    // has no effect.
    query->setFiltered(!RadioAll->isChecked());
    query->open();
}

void TForm18::runReport(layouts::Report r)
{
    guard([this, r] {
        const DatasetCloser close(*query);
        openQuery(layouts::sql(r));
        // The heading prints the excluded DTPicker2 day as the end of the period.
        const QString heading = QStringLiteral("   %1 за период с %2 по %3")
                                    .arg(layouts::title(r), DTPicker1->date().toString(QStringLiteral("dd.MM.yyyy")),
                                         DTPicker2->date().toString(QStringLiteral("dd.MM.yyyy")));
        // m_last is stored first, so lastReport returns these pages for as long as the window
        // exists.
        m_last = report::render(layouts::layout(r, *query, heading));
        report::preview(this, m_last);
    });
}

void TForm18::Button6Click()
{
    guard([this] {
        const DatasetCloser close(*query);
        openQuery(layouts::exportSql());
        const int n = query->recordCount();
        // The label shows zero written before writing begins, and it stays that way if the export
        // stops.
        Button6->setText(QStringLiteral("Excel (0 из %1)").arg(n));
        XlsWriter xls(this);
        // The export stops here, without a message from this method, when XlsOpen returns a
        // negative value.
        if (xls.XlsOpen(QStringLiteral("Отчет по продукции %1-%2")
                            .arg(DTPicker1->date().toString(QStringLiteral("dd.MM.yyyy")),
                                 DTPicker2->date().toString(QStringLiteral("dd.MM.yyyy")))) < 0)
            return;
        int col = 1;
        // The headers occupy row 1, columns 1 to 5 of sheet 1.
        for (const char *t : {"Наименование", "Операция", "Вид продукции", "Коробки", "Кол-во"})
            if (xls.XlsWrite(1, col++, 1, QString::fromUtf8(t), true, true, true) < 0)
                return;
        // Field indices are resolved once, outside the row loop.
        const auto field = [this](const char *f) { return query->fieldIndex(QString::fromLatin1(f)); };
        const int nom = field("nom"), vid = field("vid"), naimen = field("naimen"), color = field("color"),
                  mass = field("mass"), kolvo = field("kolvo");
        ExportProgress progress(this, QStringLiteral("Отчет по продукции"), n);
        for (int r = 0; r < n; ++r) {
            // Record r is written to sheet row r+2, below the header.
            const int row = r + 2;
            // Each XlsWrite must return a positive value. A failure cuts the row short through &&
            // and ends the export. Quantities pass through text to double, so text that does not
            // parse gives 0.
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
            // A false result from step means the export was cancelled: the sheet is discarded and
            // the label keeps zero written.
            if (!progress.step(r + 1)) {
                xls.discard();
                return;
            }
        }
        // The label reaches the full count only after every row is written.
        Button6->setText(QStringLiteral("Excel (%1 из %1)").arg(n));
        progress.close();
        // The progress dialog closes before the sheet is shown.
        xls.XlsShow(true);
    });
}
