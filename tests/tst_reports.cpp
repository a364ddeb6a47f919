#include "appfixture.h"
#include "reports/layouts.h"
#include "reports/reportwindow.h"
#include "shopfloor/timesheet.h"
#include "ui/bandedreport.h"
#include "ui/grid.h"
#include "ui/listform.h"
#include "ui/xlsx.h"

#include <QComboBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <thread>

// A workbook read back: each cell as "n:<value>" (number) or "s:<text>" (string), "*" appended
// when bold; the widths of the columns that have one.
struct Sheet {
    QMap<QString, QString> cells;
    QMap<int, double> widths;

    static QByteArray part(const QString &file, const char *name)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QString::fromLatin1(name)});
        unzip.waitForFinished();
        return unzip.readAllStandardOutput();
    }
    static Sheet read(const QString &file)
    {
        Sheet s;
        QSet<int> boldFonts;
        QList<int> xfFont;
        QXmlStreamReader st(part(file, "xl/styles.xml"));
        int font = -1;
        bool inXfs = false;
        while (!st.atEnd()) {
            st.readNext();
            if (st.isStartElement() && st.name() == QLatin1String("font"))
                ++font;
            if (st.isStartElement() && st.name() == QLatin1String("b"))
                boldFonts << font;
            if (st.isStartElement() && st.name() == QLatin1String("cellXfs"))
                inXfs = true;
            if (inXfs && st.isStartElement() && st.name() == QLatin1String("xf"))
                xfFont << st.attributes().value(QLatin1String("fontId")).toInt();
        }
        QXmlStreamReader x(part(file, "xl/worksheets/sheet1.xml"));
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
            if (x.name() == QLatin1String("v") || x.name() == QLatin1String("t")) {
                const bool bold = !style.isEmpty() && boldFonts.contains(xfFont.value(style.toInt()));
                s.cells[ref] = (type.isEmpty() || type == QLatin1String("n") ? QStringLiteral("n:") : QStringLiteral("s:"))
                    + x.readElementText() + (bold ? QStringLiteral("*") : QString());
            }
        }
        return s;
    }
    // "A1=s:Title* B2=n:3.5 …" in row order
    QString row(int r) const
    {
        QStringList out;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const QString ref = it.key();
            const int digits = int(ref.indexOf(QRegularExpression(QStringLiteral("\\d"))));
            if (ref.mid(digits).toInt() == r)
                out << ref.left(digits) + QLatin1Char('=') + it.value();
        }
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

    // Workers 1 and 2; kind "Стеллажи" with the rack 200, the post 201 without a kind; assembly
    // and painting of the rack (finished product), assembly of the post (a blank).
    void seed()
    {
        db->exec(QStringLiteral(
            "insert into cmn_contractor.person(id, s_caption) values (1,'Иванов И.И.'),(2,'Петров П.П.');"
            "insert into cmn_inventory_items.nomenclature(id, s_caption) values (1,'Стеллажи');"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_nom, id_type, id_msm, massa) values "
            "(200,'Стеллаж СТ-1',1,2,4,2.5),(201,'Стойка',0,1,4,1);"
            "insert into mnf_operation.operation_type(id, s_caption) values (1,'Сборка'),(2,'Покраска');"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items) values "
            "(10,1,0,10,200),(11,2,0,4,200),(12,1,1,2.5,201)"));
    }
    void record(int worker, int item, int op, const QString &rate, const QString &made, int rejects, const QString &day,
                int color = 0, int prize = 0, int doc = 1, int shift = 1, int hours = 8)
    {
        db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, prize, "
                                "id_doc, id_doc_item, time) values (%1,%2,%3,%4,%5,%6,'%7',%8,%9,%10,%11,0,%12)")
                     .arg(worker).arg(item).arg(op).arg(rate, made).arg(rejects).arg(day).arg(shift).arg(color).arg(prize)
                     .arg(doc).arg(hours));
    }
    // November 2026; the record on 1 December lies outside.
    void november()
    {
        record(1, 200, 10, QStringLiteral("10"), QStringLiteral("5"), 1, QStringLiteral("2026-11-01"), 1, 10, 1);
        record(1, 200, 11, QStringLiteral("4"), QStringLiteral("4"), 0, QStringLiteral("2026-11-15"), 5, 0, 1);
        record(1, 201, 12, QStringLiteral("2.5"), QStringLiteral("10"), 0, QStringLiteral("2026-11-30"), 0, 0, 2);
        record(2, 200, 10, QStringLiteral("10"), QStringLiteral("2.5"), 0, QStringLiteral("2026-11-20"), 1, 0, 2);
        record(2, 200, 10, QStringLiteral("10"), QStringLiteral("100"), 0, QStringLiteral("2026-12-01"), 1, 0, 2);
    }
    TForm18 *reportsWindow()
    {
        TForm18 *f = w<TForm18>();
        f->presetPeriod(QDate(2026, 12, 12));
        return f;
    }
    QString newestWorkbook() { return sh->opened.isEmpty() ? QString() : sh->opened.last(); }

private slots:
    void initTestCase()
    {
        setClientLocale();
        QVERIFY(m_docs.isValid());
        XlsWriter::setFolder(m_docs.path());
    }
    void init()
    {
        start();
        seed();
    }
    void cleanup() { stop(); }

    // --- the spreadsheet writer ---------------------------------------------------------------------

    void workbookCells()
    {
        XlsWriter x(nullptr);
        QCOMPARE(x.XlsOpen(QStringLiteral("Проба: 1/2")), 1);
        QVERIFY(x.fileName().endsWith(QStringLiteral("Проба_ 1_2.xlsx")));
        QCOMPARE(x.XlsWrite(1, 1, 1, QStringLiteral("Наименование изделия"), true, true, true), 1);
        QCOMPARE(x.XlsWrite(1, 2, 1, QStringLiteral("Кол-во"), true, false, true), 1);
        QCOMPARE(x.XlsWrite(1, 1, 2, QStringLiteral("007"), true, true, false), 1);
        QCOMPARE(x.XlsWrite(1, 2, 2, QStringLiteral("12"), false, false, false), 1);
        QCOMPARE(x.XlsWrite(1, 3, 2, QStringLiteral("-3,5"), false, false, false), 1);
        QCOMPARE(x.XlsWrite(1, 4, 2, QStringLiteral("3.10"), true, false, false), 1);
        QCOMPARE(x.XlsWrite(1, 5, 2, QStringLiteral("12 шт"), false, false, false), 1);
        QCOMPARE(x.XlsWrite(1, 6, 2, QString(), false, false, false), 1);  // nothing, and no failure
        QCOMPARE(x.XlsWrite(1, 7, 2, 0.125, false, true), 1);
        QCOMPARE(x.XlsShow(true), 1);
        QVERIFY(sh->messages.isEmpty());
        QCOMPARE(sh->opened, QStringList{x.fileName()});
        const Sheet s = Sheet::read(x.fileName());
        QCOMPARE(s.row(1), QStringLiteral("A=s:Наименование изделия* B=s:Кол-во*"));
        QCOMPARE(s.row(2), QStringLiteral("A=s:007 B=n:12 C=n:-3.5 D=s:3.10 E=s:12 шт G=n:0.125*"));
        QVERIFY2(s.widths.value(1) >= 22 && s.widths.value(1) < 26, qPrintable(QString::number(s.widths.value(1))));
        QVERIFY(!s.widths.contains(2));
        // the same name again: a second file, not over the first
        XlsWriter y(nullptr);
        y.XlsOpen(QStringLiteral("Проба: 1/2"));
        QVERIFY(y.fileName().endsWith(QStringLiteral("Проба_ 1_2 (2).xlsx")));
        y.XlsWrite(1, 1, 1, QStringLiteral("x"), true, false, false);
        sh->desktopOpens = false;  // no spreadsheet program: the user is told where the file is
        y.XlsShow(true);
        QVERIFY2(sh->lastText().contains(QDir::toNativeSeparators(y.fileName())), qPrintable(sh->lastText()));
    }

    // The first failed write ends the workbook with one message; its file does not stay.
    void workbookFailures_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such sheet") << 9 << 1 << "Ошибочный номер листа Microsoft Excel"
                                       << "Ошибка при записи: лист 9, столбец 1, строка 2";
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
        QCOMPARE(x.XlsWrite(sheet, 1, 2, QString(length, QLatin1Char('x')), true, false, false), -1);
        QCOMPARE(x.XlsWrite(1, 1, 3, QStringLiteral("дальше"), true, false, false), -1);
        x.XlsShow(true);
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->messages[0].caption, caption);
        QVERIFY2(sh->messages[0].text.startsWith(text), qPrintable(sh->messages[0].text));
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
        persons->dataset().setFilter(QStringLiteral("s_caption like 'Пет%'"));
        persons->dataset().setFiltered(true);
        persons->DBGridEh1->exportToExcel();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        const Sheet s = Sheet::read(newestWorkbook());
        QVERIFY2(s.row(1).startsWith(QStringLiteral("A=s:")) && s.row(1).endsWith(QLatin1Char('*')), qPrintable(s.row(1)));
        QVERIFY2(s.row(2).contains(QStringLiteral("s:ООО «Петров и К»")) && s.row(2).contains(QStringLiteral("s:007")),
                 qPrintable(s.row(1) + " / " + s.row(2)));
        QCOMPARE(s.row(3), QString());
        // cancelled in the progress window: no file, nothing opened
        const int opened = int(sh->opened.size());
        const auto files = [this] { return QDir(m_docs.path()).entryList({QStringLiteral("*.xlsx")}).size(); };
        const qsizetype before = files();
        QTimer::singleShot(0, persons, [persons] {
            if (auto *p = persons->findChild<QProgressDialog *>())
                p->cancel();
        });
        persons->DBGridEh1->exportToExcel();
        QCOMPARE(int(sh->opened.size()), opened);
        QCOMPARE(files(), before);
        // print: a plain table in the preview
        persons->DBGridEh1->printList();
        QCOMPARE(sh->shown.last(), QStringLiteral("QPrintPreviewDialog"));
        persons->dataset().setFiltered(false);
        persons->dataset().close();
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
