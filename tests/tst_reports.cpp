/*
 * Tests the spreadsheet writer, list export and print, the period reports, their PDF output and
 * the timesheet against a test database that AppFixture starts before each test and stops after
 * it. The Sheet helper reads a written workbook back through the unzip command line tool, so cell
 * values, boldness and column widths can be compared as plain strings. Each report test first
 * seeds workers, items and operations, then inserts shift records through record(). It then runs a
 * window with a fixed "today" and compares the rendered page text or the workbook against expected
 * strings. The shell double `sh` collects messages, shown windows and files handed to the desktop,
 * and tests steer it with `desktopOpens` and `modals`.
 */
#include "appfixture.h"
#include "reports/layouts.h"
#include "reports/reportswindow.h"
#include "shopfloor/timesheet.h"
#include "ui/bandedreport.h"
#include "ui/grid.h"
#include "ui/listform.h"
#include "ui/widgets.h"
#include "ui/xlsx.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolTip>
#include <QXmlStreamReader>
#include <QtTest>
#include <thread>

// A workbook read back: each cell as "n:<value>" (number) or "s:<text>" (string), "*" appended
// when bold; the widths of the columns that have one.
struct Sheet {
    // Cell reference such as "B2" mapped to its tagged value; map order is textual, so row() must
    // re-sort the cells.
    QMap<QString, QString> cells;
    // Column number, taken from the col element's "min" attribute, mapped to its width; a column
    // without a col element has no entry.
    QMap<int, double> widths;

    // Returns the raw bytes of one member of the xlsx archive; an empty array if unzip is missing
    // or the member does not exist.
    static QByteArray part(const QString &file, const char *name)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QString::fromLatin1(name)});
        // Blocks with the default timeout; the archive parts are small, so the whole output is
        // read at once afterwards.
        unzip.waitForFinished();
        return unzip.readAllStandardOutput();
    }
    // Styles are read first because a cell names only its style index; bold is decided through
    // style index → xf fontId → font with a "b" child.
    static Sheet read(const QString &file)
    {
        Sheet s;
        // Indices of the fonts that carry a "b" element.
        QSet<int> boldFonts;
        // fontId of each xf under cellXfs, in order, so a cell's "s" attribute indexes it
        // directly.
        QList<int> xfFont;
        QXmlStreamReader st(part(file, "xl/styles.xml"));
        // Starts at -1 so the first font element becomes index 0, matching fontId numbering.
        int font = -1;
        bool inXfs = false;
        while (!st.atEnd()) {
            st.readNext();
            // A "b" met later is credited to the most recent font, the one it sits in.
            if (st.isStartElement() && st.name() == QLatin1String("font"))
                ++font;
            if (st.isStartElement() && st.name() == QLatin1String("b"))
                boldFonts << font;
            if (st.isStartElement() && st.name() == QLatin1String("cellXfs"))
                inXfs = true;
            // Only xf elements after cellXfs starts are counted; the earlier cellStyleXfs entries
            // do not shift the indices.
            if (inXfs && st.isStartElement() && st.name() == QLatin1String("xf"))
                xfFont << st.attributes().value(QLatin1String("fontId")).toInt();
        }
        // Only the first sheet is read; the tests write every value to sheet 1.
        QXmlStreamReader x(part(file, "xl/worksheets/sheet1.xml"));
        // Kept across iterations: a v or t element belongs to the last c element opened before it.
        QString ref, type, style;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("col"))
                s.widths[x.attributes().value(QLatin1String("min")).toInt()] = x.attributes().value(QLatin1String("width")).toDouble();
            if (x.name() == QLatin1String("c")) {
                ref = x.attributes().value(QLatin1String("r")).toString();
                type = x.attributes().value(QLatin1String("t")).toString();
                style = x.attributes().value(QLatin1String("s")).toString();
            }
            // "v" holds a number or string value, "t" the text of an inline string; either one
            // completes the current cell.
            if (x.name() == QLatin1String("v") || x.name() == QLatin1String("t")) {
                // A cell without a style is never bold; an unknown style index yields fontId 0
                // through value(), which counts as bold only if font 0 is bold.
                const bool bold = !style.isEmpty() && boldFonts.contains(xfFont.value(style.toInt()));
                // A cell with no "t" type or type "n" is tagged "n:", every other type "s:"; for
                // example a bold inline "Итого" becomes "s:Итого*".
                s.cells[ref] = (type.isEmpty() || type == QLatin1String("n") ? QStringLiteral("n:") : QStringLiteral("s:"))
                    + x.readElementText() + (bold ? QStringLiteral("*") : QString());
            }
        }
        return s;
    }
    // "A1=s:Title* B2=n:3.5 …" in row order
    QString row(int r) const
    {
        // Collects "letters=value" for every cell whose row number equals r; an absent row gives
        // an empty string.
        QStringList out;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const QString ref = it.key();
            // Position of the first digit splits the reference: "AG3" gives letters "AG" and row
            // 3.
            const int digits = int(ref.indexOf(QRegularExpression(QStringLiteral("\\d"))));
            if (ref.mid(digits).toInt() == r)
                out << ref.left(digits) + QLatin1Char('=') + it.value();
        }
        // Sorts first by the length of the column letters, then textually, so "Z=…" comes before
        // "AA=…" and "AG=…" stays after "F=…".
        std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
            return a.indexOf(QLatin1Char('=')) != b.indexOf(QLatin1Char('=')) ? a.indexOf(QLatin1Char('=')) < b.indexOf(QLatin1Char('='))
                                                                                : a < b;
        });
        return out.join(QLatin1Char(' '));
    }
};

// Spreadsheet export, period reports, the timesheet.
class TestReports : public QObject, public AppFixture {
    Q_OBJECT
    QTemporaryDir m_docs;

    // Workers 1 and 2; kind "Стеллажи" with the racks 200 and 202, the post 201 without a kind;
    // assembly and painting of rack 200 and assembly of rack 202 (finished product), assembly of
    // the post (a blank).
    void seed()
    {
        // Reference data shared by every test; the report groupings and the "Готовая
        // продукция"/"Заготовки" labels expected below follow from these item and operation rows.
        db->exec(QStringLiteral(
            "insert into cmn_contractor.person(id, s_caption) values (1,'Иванов И.И.'),(2,'Петров П.П.');"
            "insert into cmn_inventory_items.nomenclature(id, s_caption) values (1,'Стеллажи');"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_nom, id_type, id_msm, massa) values "
            "(200,'Стеллаж СТ-1',1,2,4,2.5),(201,'Стойка',0,1,4,1),(202,'Стеллаж СТ-2',1,2,4,4);"
            "insert into mnf_operation.operation_type(id, s_caption) values (1,'Сборка'),(2,'Покраска');"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items) values "
            "(10,1,0,10,200),(11,2,0,4,200),(12,1,1,2.5,201),(13,1,0,12,202)"));
    }
    // Inserts one shift record: rate and pieces are passed as text so fractional values like "2.5"
    // go into the SQL unchanged; the defaults are order 1, shift 1 and 8 hours.
    void record(int worker, int item, int op, const QString &rate, const QString &made, int rejects, const QString &day,
                int color = 0, int prize = 0, int doc = 1, int shift = 1, int hours = 8)
    {
        // The two strings go through one arg() call so a "%" inside either cannot be read as a
        // placeholder by the next arg().
        db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, prize, "
                                "id_doc, id_doc_item, time) values (%1,%2,%3,%4,%5,%6,'%7',%8,%9,%10,%11,0,%12)")
                     .arg(worker).arg(item).arg(op).arg(rate, made).arg(rejects).arg(day).arg(shift).arg(color).arg(prize)
                     .arg(doc).arg(hours));
    }
    // November 2026; the record on 1 December lies outside. Worker 2 assembles both racks with
    // the same operation type and paint: by product they are two rows, by kind one.
    void november()
    {
        // Worker 1, rack 200, assembly: 5 made with 1 reject and a bonus of 10, so 4 good pieces ×
        // 10 = 40 pay and a bonus of 4.
        record(1, 200, 10, QStringLiteral("10"), QStringLiteral("5"), 1, QStringLiteral("2026-11-01"), 1, 10, 1);
        record(1, 200, 11, QStringLiteral("4"), QStringLiteral("4"), 0, QStringLiteral("2026-11-15"), 5, 0, 1);
        record(1, 201, 12, QStringLiteral("2.5"), QStringLiteral("10"), 0, QStringLiteral("2026-11-30"), 0, 0, 2);
        record(2, 200, 10, QStringLiteral("10"), QStringLiteral("2.5"), 0, QStringLiteral("2026-11-20"), 1, 0, 2);
        record(2, 202, 13, QStringLiteral("12"), QStringLiteral("3"), 1, QStringLiteral("2026-11-10"), 1, 0, 1);
        // Dated on the "по" day of the preset period, so every layout must leave it out; its 100
        // pieces would show at once in the totals.
        record(2, 200, 10, QStringLiteral("10"), QStringLiteral("100"), 0, QStringLiteral("2026-12-01"), 1, 0, 2);
    }
    // Opens the reports window as if today were 12 December 2026, so the period offered is
    // 01.11.2026 to 01.12.2026.
    ReportsWindow *reportsWindow()
    {
        ReportsWindow *f = w<ReportsWindow>();
        f->presetPeriod(QDate(2026, 12, 12));
        return f;
    }
    // The last file handed to the desktop, whether or not a program took it; empty when nothing
    // was handed over.
    QString newestWorkbook() { return sh->opened.isEmpty() ? QString() : sh->opened.last(); }

private slots:
    void initTestCase()
    {
        // Number formats follow the client locale, hence the decimal comma in the expected page
        // texts ("2,5", "16,25").
        setClientLocale();
        QVERIFY(m_docs.isValid());
        // Every workbook and PDF of the run goes into the temporary folder, which QTemporaryDir
        // removes when the test object is destroyed.
        XlsWriter::setFolder(m_docs.path());
    }
    void init()
    {
        // Each test gets a fresh database and windows, so the seed is inserted again every time
        // and record ids do not collide.
        start();
        seed();
    }
    void cleanup() { stop(); }

    // --- the spreadsheet writer ---------------------------------------------------------------------

    void workbookCells()
    {
        // No parent widget; the writer's messages still reach the shell double.
        XlsWriter x(nullptr);
        // The colon is dropped and the slash becomes an underscore in the file name; the title
        // itself is unchanged.
        QCOMPARE(x.XlsOpen(QStringLiteral("Проба: 1/2")), 1);
        QVERIFY(x.fileName().endsWith(QStringLiteral("/Проба 1_2.xlsx")));
        // a title's label colon and closing dot do not reach the file's name
        QVERIFY(XlsWriter::freePath(QStringLiteral("Данные за: Декабрь 2026 г."), QStringLiteral("pdf"))
                    .endsWith(QStringLiteral("/Данные за Декабрь 2026 г.pdf")));
        // Arguments are sheet, column, row, value and three flags; in the expected rows the last
        // flag marks the cell bold.
        QCOMPARE(x.XlsWrite(1, 1, 1, QStringLiteral("Наименование изделия"), true, true, true), 1);
        QCOMPARE(x.XlsWrite(1, 2, 1, QStringLiteral("Кол-во"), true, false, true), 1);
        // With the first flag set the value stays text: "007" keeps its leading zeros and "3.10"
        // its trailing zero below.
        QCOMPARE(x.XlsWrite(1, 1, 2, QStringLiteral("007"), true, true, false), 1);
        QCOMPARE(x.XlsWrite(1, 2, 2, QStringLiteral("12"), false, false, false), 1);
        // Without that flag a numeric string becomes a number read with the client's decimal
        // comma: "-3,5" is stored as -3.5, while "12 шт" cannot be read and stays text.
        QCOMPARE(x.XlsWrite(1, 3, 2, QStringLiteral("-3,5"), false, false, false), 1);
        QCOMPARE(x.XlsWrite(1, 4, 2, QStringLiteral("3.10"), true, false, false), 1);
        QCOMPARE(x.XlsWrite(1, 5, 2, QStringLiteral("12 шт"), false, false, false), 1);
        QCOMPARE(x.XlsWrite(1, 6, 2, QString(), false, false, false), 1);  // nothing, and no failure
        // The numeric overload stores the double as it is; the expected "G=n:0.125*" shows this
        // call's last flag also makes it bold.
        QCOMPARE(x.XlsWrite(1, 7, 2, 0.125, false, true), 1);
        QCOMPARE(x.XlsShow(true), 1);
        QVERIFY(sh->messages.isEmpty());
        QCOMPARE(sh->opened, QStringList{x.fileName()});
        const Sheet s = Sheet::read(x.fileName());
        QCOMPARE(s.row(1), QStringLiteral("A=s:Наименование изделия* B=s:Кол-во*"));
        // No F cell: the empty string wrote nothing, and Sheet::row lists only the cells that
        // exist.
        QCOMPARE(s.row(2), QStringLiteral("A=s:007 B=n:12 C=n:-3.5 D=s:3.10 E=s:12 шт G=n:0.125*"));
        // Column A has a width that fits its longest text, while column B, whose cells all had the
        // second flag unset, has no width of its own.
        QVERIFY2(s.widths.value(1) >= 22 && s.widths.value(1) < 26, qPrintable(QString::number(s.widths.value(1))));
        QVERIFY(!s.widths.contains(2));
        // the same name again: a second file, not over the first
        XlsWriter y(nullptr);
        // A file with that name already exists in the folder, so the writer picks the next free
        // name instead of overwriting the first workbook.
        y.XlsOpen(QStringLiteral("Проба: 1/2"));
        QVERIFY(y.fileName().endsWith(QStringLiteral("/Проба 1_2 (2).xlsx")));
        y.XlsWrite(1, 1, 1, QStringLiteral("x"), true, false, false);
        sh->desktopOpens = false;  // no spreadsheet program: the user is told where the file is
        y.XlsShow(true);
        // The message must carry the path in native separators, as the user would type it into a
        // file manager.
        QVERIFY2(sh->lastText().contains(QDir::toNativeSeparators(y.fileName())), qPrintable(sh->lastText()));
    }

    // The first failed write ends the workbook with one message; its file does not stay.
    void workbookFailures_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        // Sheet 9 was never created, so the write on row 2 fails before any text is stored.
        QTest::newRow("no such sheet") << 9 << 1 << "Ошибочный номер листа Microsoft Excel"
                                       << "Ошибка при записи: лист 9, столбец 1, строка 2";
        // The text exceeds the 32767 characters an xlsx cell can hold.
        QTest::newRow("text longer than a cell holds") << 1 << 40000 << "Ошибка Microsoft Excel"
                                                       << "Ошибка при записи: лист 1, столбец 1, строка 2";
    }
    void workbookFailures()
    {
        QFETCH(int, sheet);
        QFETCH(int, length);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        XlsWriter x(nullptr);
        x.XlsOpen(QStringLiteral("Сбой"));
        QCOMPARE(x.XlsWrite(1, 1, 1, QStringLiteral("Заголовок"), true, false, true), 1);
        // The failing write returns -1, and the message names the sheet, column and row of the
        // failed write.
        QCOMPARE(x.XlsWrite(sheet, 1, 2, QString(length, QLatin1Char('x')), true, false, false), -1);
        // After a failure every further write also returns -1 without adding a second message.
        QCOMPARE(x.XlsWrite(1, 1, 3, QStringLiteral("дальше"), true, false, false), -1);
        x.XlsShow(true);
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->messages[0].caption, caption);
        QVERIFY2(sh->messages[0].text.startsWith(text), qPrintable(sh->messages[0].text));
        // The partial workbook is deleted and never handed to the desktop.
        QVERIFY(!QFileInfo::exists(x.fileName()));
        QVERIFY(sh->opened.isEmpty());
    }

    // --- export and print of any list ---------------------------------------------------------------

    // The visible columns and the rows in the current filter and order; cancelled, nothing stays.
    void anyListExportsAndPrints()
    {
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(id, s_caption, s_full_caption, s_inn) values "
                                "(2,'Петров','ООО «Петров и К»','007'),(3,'Сидоров','ИП Сидоров','12')"));
        auto *persons = dynamic_cast<ListForm *>(main->ctx.registry.picker(QString::fromLatin1(pickers::Contractor)));
        QVERIFY(persons);
        persons->dataset().open();
        // The filter leaves only the contractor with INN "007", so row 2 must hold it and row 3
        // must be empty.
        persons->dataset().setFilter(QStringLiteral("s_caption like 'Пет%'"));
        persons->dataset().setFiltered(true);
        persons->listGrid->exportToExcel();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        const Sheet s = Sheet::read(newestWorkbook());
        // Row 1 holds the visible column titles, each bold; the test checks only the first and
        // last cell of the row.
        QVERIFY2(s.row(1).startsWith(QStringLiteral("A=s:")) && s.row(1).endsWith(QLatin1Char('*')), qPrintable(s.row(1)));
        // The INN comes out as text "s:007", not as the number 7.
        QVERIFY2(s.row(2).contains(QStringLiteral("s:ООО «Петров и К»")) && s.row(2).contains(QStringLiteral("s:007")),
                 qPrintable(s.row(1) + " / " + s.row(2)));
        QCOMPARE(s.row(3), QString());
        // cancelled in the progress window: no file, nothing opened
        const int opened = int(sh->opened.size());
        // Counts the workbooks in the folder, so a cancelled export that left a file behind would
        // be noticed.
        const auto files = [this] { return QDir(m_docs.path()).entryList({QStringLiteral("*.xlsx")}).size(); };
        const qsizetype before = files();
        // The zero-time timer fires only once the export's progress dialog is running its event
        // loop, and then cancels it.
        QTimer::singleShot(0, persons, [persons] {
            if (auto *p = persons->findChild<QProgressDialog *>())
                p->cancel();
        });
        persons->listGrid->exportToExcel();
        QCOMPARE(int(sh->opened.size()), opened);
        // Equal counts show the cancelled export removed the file it had begun, besides opening
        // nothing.
        QCOMPARE(files(), before);
        // print: a plain table in the preview
        persons->listGrid->printList();
        QCOMPARE(sh->shown.last(), QStringLiteral("QPrintPreviewDialog"));
        persons->dataset().setFiltered(false);
        persons->dataset().close();
    }

    // A cell too narrow for its text shows the whole text in a tooltip, a text of several lines
    // too; a text that fits raises none. Every list of every window is that grid.
    void cutCellsShowWholeInTooltip()
    {
        const QString longName = QStringLiteral("Общество с ограниченной ответственностью «Производственно-коммерческая фирма "
                                                "Металлоконструкции и ограждения Северо-Западного региона»");
        const QString twoLines = QStringLiteral("ООО «Север»\nфилиал в Пскове");
        // PostgreSQL E'' string with "\n" typed as backslash-n, so the stored caption contains a
        // real line break.
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(id, s_caption, s_full_caption) values "
                                "(2,'Петров','ИП Петров'),(3,'Длинный','%1'),(4,'Две строки',E'%2')")
                     .arg(longName, QString(twoLines).replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
        auto *list = dynamic_cast<ListForm *>(main->ctx.registry.picker(QString::fromLatin1(pickers::Contractor)));
        QVERIFY(list);
        list->dataset().open();
        list->resize(640, 400);
        list->show();
        QApplication::processEvents();
        DataGrid *g = list->listGrid;
        // Sends a tooltip help event to the centre of the first cell whose text equals the
        // argument and returns the tooltip shown, or an empty string if none appeared.
        const auto tipOver = [g](const QString &text) {
            for (int row = 0; row < g->model()->rowCount(); ++row)
                for (int col = 0; col < g->model()->columnCount(); ++col) {
                    const QModelIndex idx = g->model()->index(row, col);
                    if (idx.data().toString() != text)
                        continue;
                    const QPoint at = g->visualRect(idx).center();
                    // The event carries both the viewport position and the global one, as a real
                    // hover would.
                    QHelpEvent e(QEvent::ToolTip, at, g->viewport()->mapToGlobal(at));
                    QApplication::sendEvent(g->viewport(), &e);
                    return QToolTip::isVisible() ? QToolTip::text() : QString();
                }
            // Distinct from an empty string, so a row missing from the grid fails the comparison
            // instead of passing as "no tooltip".
            return QStringLiteral("(not listed)");
        };
        QCOMPARE(tipOver(QStringLiteral("ИП Петров")), QString());
        QCOMPARE(tipOver(longName), longName);
        QCOMPARE(tipOver(twoLines), twoLines);
        list->hide();
        list->dataset().close();
        // Walks every registered window: any item view must be a DataGrid, a header view, or a
        // view inside a combo box or calendar widget.
        for (Form *w : main->ctx.registry.windows())
            for (QAbstractItemView *v : w->findChildren<QAbstractItemView *>()) {
                bool part = qobject_cast<QHeaderView *>(v);  // of a grid, a drop-down list or a calendar
                for (QWidget *p = v->parentWidget(); p && p != w; p = p->parentWidget())
                    part = part || qobject_cast<QComboBox *>(p) || qobject_cast<QCalendarWidget *>(p);
                // The window title is printed on failure to name the window holding the foreign
                // view.
                QVERIFY2(part || qobject_cast<DataGrid *>(v), qPrintable(w->windowTitle()));
            }
    }

    // --- period reports -------------------------------------------------------------------------------

    // Each layout's groups, subtotals and totals over November (the record on the "с" day in,
    // the one on the "по" day out), as the pages read; the kind filter takes "Заготовки" as every
    // result that is not the finished product. Amounts: pay = good pieces × rate, the bonus a
    // percent of it, mass = massa × pieces. The summaries and the report by orders go by the item,
    // the detailed product report by the nomenclature kind.
    void layouts_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pages");
        // Worker 1: rack 200 paint 4 × 4 = 16, assembly 4 × 10 = 40, subtotal 56; post 10 × 2.5 =
        // 25; worker total 81. Worker 2: 2.5 × 10 = 25 and 2 × 12 = 24 make 49; report total 130.
        QTest::newRow("workers, All") << 1 << "All"
                << QStringLiteral("   Отчет по рабочим за период с 01.11.2026 по 01.12.2026\n"
                                  "Иванов И.И.\n"
                                  "   Стеллаж СТ-1\n"
                                  "Готовая продукция | Покраска | (RAL: 5) | 4 | 16\n"
                                  "Готовая продукция | Сборка | (грунт) | 4 | 40\n"
                                  "8 | 56\n"
                                  "   Стойка\n"
                                  "Заготовки | Сборка | 10 | 25\n"
                                  "10 | 25\n"
                                  "Итого по работнику Иванов И.И.: | 81\n"
                                  "Петров П.П.\n"
                                  "   Стеллаж СТ-1\n"
                                  "Готовая продукция | Сборка | (грунт) | 2,5 | 25\n"
                                  "2,5 | 25\n"
                                  "   Стеллаж СТ-2\n"
                                  "Готовая продукция | Сборка | (грунт) | 2 | 24\n"
                                  "2 | 24\n"
                                  "Итого по работнику Петров П.П.: | 49\n"
                                  "Итого: | 130\n"
                                  "Страница 1 из 1");
        // Same as "All" minus the post's 25: worker 1 ends at 56 and the total at 105.
        QTest::newRow("workers, Finished") << 1 << "Finished"
                << QStringLiteral("   Отчет по рабочим за период с 01.11.2026 по 01.12.2026\n"
                                  "Иванов И.И.\n"
                                  "   Стеллаж СТ-1\n"
                                  "Готовая продукция | Покраска | (RAL: 5) | 4 | 16\n"
                                  "Готовая продукция | Сборка | (грунт) | 4 | 40\n"
                                  "8 | 56\n"
                                  "Итого по работнику Иванов И.И.: | 56\n"
                                  "Петров П.П.\n"
                                  "   Стеллаж СТ-1\n"
                                  "Готовая продукция | Сборка | (грунт) | 2,5 | 25\n"
                                  "2,5 | 25\n"
                                  "   Стеллаж СТ-2\n"
                                  "Готовая продукция | Сборка | (грунт) | 2 | 24\n"
                                  "2 | 24\n"
                                  "Итого по работнику Петров П.П.: | 49\n"
                                  "Итого: | 105\n"
                                  "Страница 1 из 1");
        // Mass is massa × good pieces: rack 200 assembly (4 + 2.5) × 2.5 = 16,25, rack 202 2 × 4 =
        // 8, post 10 × 1 = 10; total mass 44 and quantity 22,5.
        QTest::newRow("products, All") << 2 << "All"
                << QStringLiteral("   Отчет по продукции за период с 01.11.2026 по 01.12.2026\n"
                                  "Коробки | Количество\n"
                                  "Стеллаж СТ-1\n"
                                  "Готовая продукция | Покраска | (RAL: 5) | 10 | 4\n"
                                  "Готовая продукция | Сборка | (грунт) | 16,25 | 6,5\n"
                                  "26,25 | 10,5\n"
                                  "Стеллаж СТ-2\n"
                                  "Готовая продукция | Сборка | (грунт) | 8 | 2\n"
                                  "8 | 2\n"
                                  "Стойка\n"
                                  "Заготовки | Сборка | 10 | 10\n"
                                  "10 | 10\n"
                                  "Итого: | 44 | 22,5\n"
                                  "Страница 1 из 1");
        // Worker 1's assembly line shows 5 made with 1 reject, pay 40 and bonus 4 (10 % of 40);
        // "Итог" adds pay and bonus, 81 + 4 = 85.
        QTest::newRow("workers detailed, All") << 3 << "All"
                << QStringLiteral("   Детальный отчет по рабочим за период с 01.11.2026 по 01.12.2026\n"
                                  "Брак | Количество | Сумма | Премия\n"
                                  "Иванов И.И.\n"
                                  "Стеллаж СТ-1 | Покраска | 5 | Готовая продукция | 0 | 4 | 16 | 0\n"
                                  "Стеллаж СТ-1 | Сборка | 1 | Готовая продукция | 1 | 5 | 40 | 4\n"
                                  "Стойка | Сборка | Заготовки | 0 | 10 | 25 | 0\n"
                                  "1 | 19 | 81 | 4\n"
                                  "Итог: | 85\n"
                                  "Петров П.П.\n"
                                  "Стеллаж СТ-1 | Сборка | 1 | Готовая продукция | 0 | 2,5 | 25 | 0\n"
                                  "Стеллаж СТ-2 | Сборка | 1 | Готовая продукция | 1 | 3 | 24 | 0\n"
                                  "1 | 5,5 | 49 | 0\n"
                                  "Итог: | 49\n"
                                  "Итого: | 2 | 24,5 | 130\n"
                                  "Страница 1 из 1");
        // Grouped by kind: both racks fall under "Стеллажи", while the post, having no kind, is
        // grouped under its own name.
        QTest::newRow("products detailed, All") << 4 << "All"
                << QStringLiteral("   Детальный отчет по продукции за период с 01.11.2026 по 01.12.2026\n"
                                  "Брак | Коробки | Кол-во | Сумма\n"
                                  "Стеллажи\n"
                                  "Стеллаж СТ-1 | Покраска | 5 | Готовая продукция | 0 | 10 | 4 | 16\n"
                                  "Стеллаж СТ-1 | Сборка | 1 | Готовая продукция | 1 | 18,75 | 7,5 | 65\n"
                                  "Стеллаж СТ-2 | Сборка | 1 | Готовая продукция | 1 | 12 | 3 | 24\n"
                                  "2 | 40,75 | 14,5 | 105\n"
                                  "Стойка\n"
                                  "Стойка | Сборка | Заготовки | 0 | 10 | 10 | 25\n"
                                  "0 | 10 | 10 | 25\n"
                                  "Итого: | 2 | 50,75 | 24,5 | 130\n"
                                  "Страница 1 из 1");
        // Only the post remains, since it is the only result that is not finished product.
        QTest::newRow("products detailed, Blanks") << 4 << "Blanks"
                << QStringLiteral("   Детальный отчет по продукции за период с 01.11.2026 по 01.12.2026\n"
                                  "Брак | Коробки | Кол-во | Сумма\n"
                                  "Стойка\n"
                                  "Стойка | Сборка | Заготовки | 0 | 10 | 10 | 25\n"
                                  "0 | 10 | 10 | 25\n"
                                  "Итого: | 0 | 10 | 10 | 25\n"
                                  "Страница 1 из 1");
        // Orders 1 and 2 come from the doc argument of the records; each order's subtotal sums
        // rejects, mass, pieces and pay of its lines.
        QTest::newRow("orders, All") << 5 << "All"
                << QStringLiteral("   Детальный отчет по заявкам за период с 01.11.2026 по 01.12.2026\n"
                                  "Брак | Номенкл. | Кол-во | Сумма\n"
                                  "Заявка № 1\n"
                                  "Стеллаж СТ-1 | Покраска | 5 | Готовая продукция | 0 | Стеллаж СТ-1 | 4 | 16\n"
                                  "Стеллаж СТ-1 | Сборка | 1 | Готовая продукция | 1 | Стеллаж СТ-1 | 5 | 40\n"
                                  "Стеллаж СТ-2 | Сборка | 1 | Готовая продукция | 1 | Стеллаж СТ-2 | 3 | 24\n"
                                  "2 | 34,5 | 12 | 80\n"
                                  "Заявка № 2\n"
                                  "Стеллаж СТ-1 | Сборка | 1 | Готовая продукция | 0 | Стеллаж СТ-1 | 2,5 | 25\n"
                                  "Стойка | Сборка | Заготовки | 0 | Стойка | 10 | 25\n"
                                  "0 | 16,25 | 12,5 | 50\n"
                                  "Итого: | 2 | 50,75 | 24,5 | 130\n"
                                  "Страница 1 из 1");
    }
    void layouts()
    {
        QFETCH(int, report);
        QFETCH(QString, kind);
        QFETCH(QString, pages);
        // The records go in after seed() and before the window opens, so the report query sees
        // them.
        november();
        ReportsWindow *f = reportsWindow();
        (kind == QLatin1String("All") ? f->allRadio : kind == QLatin1String("Finished") ? f->finishedRadio : f->blanksRadio)
            ->setChecked(true);
        // The data column holds the enum's integer value, converted back here.
        f->runReport(layouts::Report(report));
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(sh->shown, QStringList{QStringLiteral("QPrintPreviewDialog")});
        QCOMPARE(f->lastReport().pages.size(), 1);
        QCOMPARE(f->lastReport().pageText(0), pages);
        // The report closes its query once the preview is built.
        QVERIFY(!f->query->isOpen());
    }

    // A long report breaks into pages: the column titles again on each, the page numbers, the
    // totals once at the end; the PDF holds the text (Cyrillic included) as the pages read.
    void pagesAndPdf()
    {
        // 120 one-piece records alternating worker and operation, with days 01 to 28 and one order
        // each, so the orders report has 120 groups and spans several pages.
        for (int i = 0; i < 120; ++i)
            record(1 + i % 2, 200, 10 + i % 2, QStringLiteral("1"), QStringLiteral("1"), 0,
                   QStringLiteral("2026-11-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), i % 7, 0, 1 + i);
        ReportsWindow *f = reportsWindow();
        f->runReport(layouts::Report::Orders);
        const report::Rendered &r = f->lastReport();
        // At least four pages are needed to test repeated titles on middle pages as well.
        QVERIFY(r.pages.size() >= 4);
        for (int p = 0; p < r.pages.size(); ++p) {
            const QStringList lines = r.pageText(p).split(QLatin1Char('\n'));
            QVERIFY2(lines.contains(QStringLiteral("Брак | Номенкл. | Кол-во | Сумма")), qPrintable(r.pageText(p)));
            QCOMPARE(lines.last(), QStringLiteral("Страница %1 из %2").arg(p + 1).arg(r.pages.size()));
        }
        // Totals: no rejects, mass 120 × 2.5 = 300, 120 pieces, pay 120 × 1 = 120; they appear on
        // the last page.
        QVERIFY(r.pageText(int(r.pages.size()) - 1).contains(QStringLiteral("Итого: | 0 | 300 | 120 | 120")));
        const QString pdf = m_docs.filePath(QStringLiteral("orders.pdf"));
        QVERIFY(report::savePdf(r, pdf));
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        // pdftotext ends each page with a form feed, so the count equals the number of pages.
        QCOMPARE(out.count(QLatin1Char('\f')), int(r.pages.size()));
        QVERIFY2(out.contains(QStringLiteral("Детальный отчет по заявкам за период с 01.11.2026 по 01.12.2026")), qPrintable(out.left(400)));
        QVERIFY(out.contains(QStringLiteral("Заявка № 120")));
    }

    // A product name wider than its column prints whole, on as many lines as it takes, and the
    // row after it starts below its last line; the PDF carries every line, nothing cut short.
    void longNamesWrapInPrint()
    {
        const QString name = QStringLiteral("Стеллаж металлический архивный СТ-2 усиленный, полки 2000×1000×400 мм, оцинкованный");
        db->exec(QStringLiteral("update cmn_inventory_items.inventory_items set marka='%1' where id=202").arg(name));
        november();
        ReportsWindow *f = reportsWindow();
        f->runReport(layouts::Report::ProductsDetailed);
        const report::Rendered &r = f->lastReport();
        QCOMPARE(r.pages.size(), 1);
        const QList<report::Item> &items = r.pages[0].items;
        // The long name is found by the item's full text, whatever its wrapping.
        const auto wrapped = std::find_if(items.cbegin(), items.cend(), [&](const report::Item &i) { return i.text == name; });
        QVERIFY(wrapped != items.cend());
        QVERIFY2(wrapped->lines.size() > 1, qPrintable(wrapped->lines.join(QLatin1Char('/'))));
        // Spaces are removed before comparing because a line break may take the place of a space.
        QCOMPARE(wrapped->lines.join(QString()).remove(QLatin1Char(' ')), QString(name).remove(QLatin1Char(' ')));
        // Every item starting below the wrapped name's top must start at or below its bottom; the
        // 0.01 tolerance absorbs rounding of floating-point coordinates.
        for (const report::Item &i : items)
            if (i.rect.top() > wrapped->rect.top() + 0.01)
                QVERIFY2(i.rect.top() >= wrapped->rect.bottom() - 0.01, qPrintable(i.text));
        QVERIFY(r.pageText(0).contains(QStringLiteral("\n") + name + QStringLiteral(" | Сборка | 1 | Готовая продукция | 1 | 12 | 3 | 24\n")));
        const QString pdf = m_docs.filePath(QStringLiteral("wrapped.pdf"));
        QVERIFY(report::savePdf(r, pdf));
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &line : wrapped->lines)
            QVERIFY2(out.contains(line), qPrintable(line + QStringLiteral("\n") + out));
        // No ellipsis character in the PDF shows that no line was shortened.
        QVERIFY(!out.contains(QChar(0x2026)));
    }

    // "Сохранить PDF" in the preview writes the report into the documents folder and hands it to
    // the desktop; where nothing opens it, the user is told where it is.
    void previewSavesPdf_data()
    {
        QTest::addColumn<bool>("desktopOpens");
        QTest::newRow("a program opens it") << true;
        QTest::newRow("no program for PDF") << false;
    }
    void previewSavesPdf()
    {
        QFETCH(bool, desktopOpens);
        november();
        sh->desktopOpens = desktopOpens;
        QDialog *preview = nullptr;
        // The shell double runs this handler instead of showing the modal preview; it triggers the
        // preview's "Сохранить PDF" action and closes it.
        sh->modals << [&preview](QDialog *d) {
            preview = d;
            for (QAction *a : d->findChildren<QAction *>())
                if (a->text() == QStringLiteral("Сохранить PDF"))
                    a->trigger();
            // Rejected, as if the user closed the preview after saving.
            return int(QDialog::Rejected);
        };
        reportsWindow()->runReport(layouts::Report::Orders);
        QCOMPARE(sh->opened.size(), 1);
        const QString pdf = sh->opened.last();
        QVERIFY2(QFileInfo(pdf).dir() == QDir(m_docs.path()) && pdf.endsWith(QStringLiteral(".pdf")), qPrintable(pdf));
        QVERIFY(QFileInfo(pdf).size() > 0);
        if (desktopOpens) {
            QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        } else {
            QCOMPARE(sh->messages.size(), 1);
            QVERIFY2(sh->lastText().contains(QDir::toNativeSeparators(pdf)), qPrintable(sh->lastText()));
            // The message is parented to the preview, so it appears over the window the user is
            // working in.
            QCOMPARE(sh->messages[0].parent, preview);
        }
    }

    // On the desktop a file is handed over only when the desktop names a program for its type
    // (xdg-open "succeeds" as soon as it starts, whether or not one takes the file); where the
    // desktop cannot be asked, it is left to try.
    void desktopProgramForAFile_data()
    {
        QTest::addColumn<QString>("answer");  // what xdg-mime prints; "-": no xdg-mime
        QTest::addColumn<bool>("hasProgram");
        QTest::newRow("a program for PDF") << "okular.desktop" << true;
        QTest::newRow("none") << "" << false;
        QTest::newRow("cannot ask") << "-" << true;
    }
    void desktopProgramForAFile()
    {
        QFETCH(QString, answer);
        QFETCH(bool, hasProgram);
        QTemporaryDir bin;
        const QString asked = bin.filePath(QStringLiteral("asked"));
        // For "-" no script is written, so xdg-mime is not found on the reduced PATH.
        if (answer != QLatin1String("-")) {
            QFile f(bin.filePath(QStringLiteral("xdg-mime")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The fake xdg-mime writes its arguments to the file "asked", then prints the answer,
            // or prints nothing and exits 0 for an empty answer.
            f.write(QStringLiteral("#!/bin/sh\necho \"$@\" > %1\n%2\n")
                        .arg(asked, answer.isEmpty() ? QStringLiteral("exit 0") : QStringLiteral("echo ") + answer)
                        .toUtf8());
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        const QString pdf = m_docs.filePath(QStringLiteral("desktop.pdf"));
        QFile(pdf).open(QIODevice::WriteOnly);
        const QByteArray path = qgetenv("PATH");
        // PATH is cut down to the temporary folder, so only the fake xdg-mime can be found.
        qputenv("PATH", bin.path().toLocal8Bit());
        const bool has = DesktopShell::hasProgramFor(pdf);
        // PATH is restored before QCOMPARE, which returns from the test on failure and would
        // otherwise leave it changed.
        qputenv("PATH", path);
        QCOMPARE(has, hasProgram);
        if (answer != QLatin1String("-")) {
            QFile f(asked);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The question must be the default application for the PDF MIME type.
            QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("query default application/pdf"));
        }
    }

    // The product summary as a workbook, one row per item: fractional quantities kept, the paint
    // as "(цвет: n)". Where nothing opens it, the user is told where it is, the progress window
    // gone by then.
    void productExport()
    {
        november();
        ReportsWindow *f = reportsWindow();
        sh->desktopOpens = false;
        f->exportToExcel();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Таблица сохранена в файл:")), qPrintable(sh->lastText()));
        QVERIFY(!sh->messages[0].underProgress);
        // The button text shows the progress as rows done out of rows: four grouped rows.
        QCOMPARE(f->excelButton->text(), QStringLiteral("Excel (4 из 4)"));
        const Sheet s = Sheet::read(newestWorkbook());
        QCOMPARE(s.row(1), QStringLiteral("A=s:Наименование* B=s:Операция* C=s:Вид продукции* D=s:Коробки* E=s:Кол-во*"));
        // The export writes the paint as "(цвет: 5)", while the printed report writes "(RAL: 5)".
        QCOMPARE(s.row(2), QStringLiteral("A=s:Стеллаж СТ-1 B=s:Покраска (цвет: 5) C=s:Готовая продукция D=n:10 E=n:4"));
        // Quantities keep their fractions: 16.25 and 6.5 stay as numbers, not rounded.
        QCOMPARE(s.row(3), QStringLiteral("A=s:Стеллаж СТ-1 B=s:Сборка (грунт) C=s:Готовая продукция D=n:16.25 E=n:6.5"));
        QCOMPARE(s.row(4), QStringLiteral("A=s:Стеллаж СТ-2 B=s:Сборка (грунт) C=s:Готовая продукция D=n:8 E=n:2"));
        QCOMPARE(s.row(5), QStringLiteral("A=s:Стойка B=s:Сборка C=s:Заготовки D=n:10 E=n:10"));
        QCOMPARE(s.row(6), QString());
    }

    // The period offered is the previous month; January's is last December.
    void periodPreset_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // A January date gives December of the previous year; the end of the period is the first
        // day of the current month.
        QTest::newRow("15 January") << QDate(2027, 1, 15) << QDate(2026, 12, 1) << QDate(2027, 1, 1);
        QTest::newRow("31 March") << QDate(2026, 3, 31) << QDate(2026, 2, 1) << QDate(2026, 3, 1);
    }
    void periodPreset()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        ReportsWindow *f = w<ReportsWindow>();
        f->presetPeriod(today);
        QCOMPARE(f->dateFromEdit->date(), from);
        QCOMPARE(f->dateToEdit->date(), to);
        // reached from "Производство"
        main->entry(QStringLiteral("Производство/Отчеты"))->trigger();
        QCOMPARE(sh->shown, QStringList{QStringLiteral("ReportsWindow")});
        // The menu entry presets the period from the real current date, not from the one set
        // above.
        QCOMPARE(f->dateFromEdit->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1));
    }

    // --- the timesheet ----------------------------------------------------------------------------

    // A rebuild gives what the bookings gave: hours per worker, shift (overtime included) and day;
    // 3 and 5 hours on one day make 8. A month without records keeps no rows.
    void timesheetRebuildEqualsBookings()
    {
        record(1, 200, 10, QStringLiteral("1"), QStringLiteral("1"), 0, QStringLiteral("2026-03-05"), 0, 0, 1, 1, 3);
        record(1, 200, 10, QStringLiteral("1"), QStringLiteral("1"), 0, QStringLiteral("2026-03-05"), 0, 0, 1, 1, 5);
        record(1, 200, 10, QStringLiteral("1"), QStringLiteral("1"), 0, QStringLiteral("2026-03-31"), 0, 0, 1, 4, 2);
        record(2, 200, 10, QStringLiteral("1"), QStringLiteral("1"), 0, QStringLiteral("2026-03-07"), 0, 0, 1, 2, 11);
        record(2, 200, 10, QStringLiteral("1"), QStringLiteral("1"), 0, QStringLiteral("2026-04-01"), 0, 0, 1, 2, 8);
        // Books every record one at a time, as entering them would, to obtain the reference table.
        db->exec(QStringLiteral("select accounts_dep.book_h_tabel(w_id, data, smena) from accounts_dep.smena"));
        const QString cells = QStringLiteral(
            "select string_agg(w_id||'/'||smena||'/'||month||':'||d1||','||d5||','||d7||','||d31, ' ' order by month, w_id, smena) "
            "from accounts_dep.h_tabel");
        const QString booked = one(cells);
        // March: worker 1 shift 1 day 5 is 3 + 5 = 8, shift 4 day 31 is 2, worker 2 shift 2 day 7
        // is 11; worker 2's 1 April record forms a separate month-4 row.
        QCOMPARE(booked, QStringLiteral("1/1/3:0,8,0,0 1/4/3:0,0,0,2 2/2/3:0,0,11,0 2/2/4:8,0,0,0"));
        // Puts every row of the table out of step, the April row included.
        db->exec(QStringLiteral("update accounts_dep.h_tabel set d5 = 99, d20 = 7"));  // out of step
        TimesheetWindow *t = w<TimesheetWindow>();
        t->yearBox->setCurrentText(QStringLiteral("2026"));
        // Index 2 of the month box is March.
        t->monthBox->setCurrentIndex(2);
        t->rebuildMonth();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        // March is restored exactly; the April row keeps the 99 in d5, showing the rebuild touches
        // only the chosen month.
        QCOMPARE(one(cells), QStringLiteral("1/1/3:0,8,0,0 1/4/3:0,0,0,2 2/2/3:0,0,11,0 2/2/4:8,99,0,0"));
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.h_tabel where month=3 and d20<>0")), 0);
        // Only worker 1 has first-shift hours in March: the 3 + 5 on day 5 give 8.
        QCOMPARE(dm().firstShiftHours.recordCount(), 1);
        QCOMPARE(dm().firstShiftHours.asString(QStringLiteral("fio")), QStringLiteral("Иванов И.И."));
        QCOMPARE(dm().firstShiftHours.asInt(QStringLiteral("summ")), 8);
        // May has no records
        t->monthBox->setCurrentIndex(4);
        // A stray May row, which the rebuild must remove because May has no records.
        db->exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, month, year, smena, d1) values (1, 5, 2026, 1, 8)"));
        t->rebuildMonth();
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.h_tabel where month=5")), 0);
    }

    // A booking under way when the rebuild starts: the rebuild waits for it and counts it.
    void rebuildWaitsForABookingUnderWay()
    {
        record(1, 200, 10, QStringLiteral("1"), QStringLiteral("1"), 0, QStringLiteral("2026-03-05"), 0, 0, 1, 1, 3);
        // A second connection under its own name, so its transaction is independent of the
        // fixture's.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("booking"));
        other.setDatabaseName(testenv::connString(db->name()));
        QVERIFY(other.open());
        {
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("begin")));
            QVERIFY(q.exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, time) "
                                          "values (1, 200, 10, 1, 1, 0, '2026-03-05', 1, 5)")));
            // Inside the open transaction: the record and its booking are not committed yet.
            QVERIFY(q.exec(QStringLiteral("select accounts_dep.book_h_tabel(1, '2026-03-05', 1)")));
            QString failure;
            // Runs the rebuild in a separate thread with its own data module, so it can block on
            // the open transaction while this thread goes on.
            std::thread rebuild = testenv::workstation(db->name(), [](DataModule &m) { timesheet::rebuild(m, 3, 2026); }, &failure);
            // The wait gives the rebuild time to start and block before the commit.
            QTest::qWait(500);  // the rebuild waits on the booking now
            QVERIFY(q.exec(QStringLiteral("commit")));
            rebuild.join();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("booking"));
        // 3 hours committed before plus 5 committed during the rebuild make 8, so the rebuild
        // counted the booking it waited for.
        QCOMPARE(one(QStringLiteral("select d5 from accounts_dep.h_tabel where w_id=1 and month=3 and smena=1")), QStringLiteral("8"));
    }

    // Years up to the next one, today's month and year chosen; weekends red, days past the
    // month's end blank under a silver title; overtime on green.
    void timesheetWindow()
    {
        TimesheetWindow *t = w<TimesheetWindow>();
        const QDate today = QDate::currentDate();
        // The first year offered is 2007; the last is next year.
        QCOMPARE(t->yearBox->itemText(0), QStringLiteral("2007"));
        QCOMPARE(t->yearBox->itemText(t->yearBox->count() - 1), QString::number(today.year() + 1));
        QCOMPARE(t->month(), today.month());
        QCOMPARE(t->year(), today.year());
        // persons are found by id: an odd personnel code, or a row of a person since removed,
        // does not fail the month
        db->exec(QStringLiteral("update cmn_contractor.person set s_code='А-12' where id=1;"
                                "insert into accounts_dep.h_tabel(w_id, month, year, smena, d1, d3, d5, d6) values (1, 2, 2024, 1, 8, 4, 11, 0),"
                                "(999, 2, 2024, 2, 8, 0, 0, 0)"));
        // Index 1 is February; the grid fills only after the year is also set to 2024.
        t->monthBox->setCurrentIndex(1);  // a month first, then the year: harmless
        t->yearBox->setCurrentText(QStringLiteral("2024"));
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QAbstractItemModel *m = t->firstShiftGrid->model();
        QCOMPARE(m->rowCount(), 1);
        // Worker 999 has no person row and appears under "Работник №" and the id instead.
        QCOMPARE(t->secondShiftGrid->model()->index(0, 0).data().toString(), QStringLiteral("Работник № 999"));
        const auto title = [m](int day) { return m->headerData(day, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(); };
        // Saturdays and Sundays of February 2024.
        for (int day : {3, 4, 10, 11, 17, 18, 24, 25})
            QCOMPARE(title(day), QColor(Qt::red));
        QCOMPARE(title(5), QColor());
        // February 2024 has 29 days, so days 30 and 31 get the silver title.
        QCOMPARE(title(30), QColor(192, 192, 192));
        QCOMPARE(title(31), QColor(192, 192, 192));
        QCOMPARE(m->index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));  // a Saturday
        QCOMPARE(m->index(0, 6).data(Qt::ForegroundRole).value<QColor>(), QColor(192, 192, 192));  // 0 hours
        QVERIFY(m->index(0, 1).data(Qt::FontRole).value<QFont>().bold());  // 8 hours
        QCOMPARE(m->index(0, 5).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 220, 192));  // 11 hours
        // Column 32 is the total: 8 + 4 + 11 + 0 = 23.
        QCOMPARE(m->index(0, 32).data().toString(), QStringLiteral("23"));
        // the printout and the workbook of the month
        t->printTimesheet();
        QCOMPARE(t->lastPrint().orientation, QPageLayout::Landscape);
        // Only the non-zero days appear in the page text, and the title is "Данные за:" followed
        // by the month and year.
        QCOMPARE(t->lastPrint().pageText(0), QStringLiteral("Данные за: Февраль 2024 г.\n"
                                                            "1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | "
                                                            "19 | 20 | 21 | 22 | 23 | 24 | 25 | 26 | 27 | 28 | 29 | 30 | 31 | Итого\n"
                                                            "Иванов И.И. | 8 | 4 | 11 | 23\n"
                                                            "Работник № 999 | 8 | 8\n"
                                                            "Страница 1 из 1"));
        sh->desktopOpens = false;
        t->exportToExcel();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Таблица сохранена в файл:")), qPrintable(sh->lastText()));
        QVERIFY(!sh->messages[0].underProgress);  // the progress window is gone before
        const Sheet s = Sheet::read(newestWorkbook());
        QCOMPARE(s.cells.value(QStringLiteral("A1")), QStringLiteral("s:Февраль 2024*"));
        // Column AG is the 33rd: the name in A, days 1 to 31 in B to AF, the total after them.
        QCOMPARE(s.cells.value(QStringLiteral("AG2")), QStringLiteral("s:Итого*"));
        QCOMPARE(s.cells.value(QStringLiteral("A3")), QStringLiteral("s:Иванов И.И."));
        // Column F is day 5, worker 1's 11 hours, stored as a number.
        QCOMPARE(s.cells.value(QStringLiteral("F3")), QStringLiteral("n:11"));
        QCOMPARE(s.cells.value(QStringLiteral("AG3")), QStringLiteral("n:23*"));
        // reachable from "Производство"
        sh->shown.clear();
        main->entry(QStringLiteral("Производство/Табель по времени"))->trigger();
        QCOMPARE(sh->shown, QStringList{QStringLiteral("TimesheetWindow")});
    }
};

// Creates the application object that the windows need and runs every private slot of TestReports
// as a test.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
