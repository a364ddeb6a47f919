#include "app/startup.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "typing.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/widgets.h"

#include <QHeaderView>
#include <QtTest>

// The shared widget kit over real datasets, headless.
class TestWidgets : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedShell> sh;

    Dataset &jp() { return db->dm().jur_person; }

private slots:
    void initTestCase() { setClientLocale(); }
    void init()
    {
        sh = std::make_unique<ScriptedShell>();
        db = std::make_unique<TestDb>();
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(s_caption, s_full_caption, s_inn) values "
                                "('Абрис','ООО Абрис','1'),('Абажур','ООО Абажур','2'),('Бета','Бета','3'),"
                                "('Вега','Вега','4'),('Гамма','Гамма','5')"));
        jp().open();  // 6 rows with the enterprise itself
    }
    void cleanup()
    {
        db.reset();
        sh.reset();
    }

    void searchBoxFiltersAndMovesTheList()
    {
        DBGridEh grid;
        grid.setDataset(&jp());
        grid.setColumns({{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200}});
        SearchBox box;
        box.bind(&jp());
        typeText(&box, QStringLiteral("Аб"));
        QCOMPARE(jp().recordCount(), 2);
        QCOMPARE(grid.model()->rowCount(), 2);
        QCOMPARE(jp().filter(), QStringLiteral("s_caption like 'Аб%'"));
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(jp().recNo(), 2);
        QCOMPARE(grid.currentIndex().row(), 1);
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(jp().recNo(), 1);
        // cursor keys, Home and Delete do nothing inside the box
        QTest::keyClick(&box, Qt::Key_Home);
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(box.text(), QStringLiteral("Аб"));
        QCOMPARE(box.cursorPosition(), 2);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), QString());
        QVERIFY(!jp().filtered());
        QCOMPARE(jp().recordCount(), 6);
        // an apostrophe typed into the box is just a character
        typeText(&box, QStringLiteral("O'"));
        QCOMPARE(jp().recordCount(), 0);
    }

    void gridFollowsTheDatasetBothWays()
    {
        DBGridEh grid;
        grid.setDataset(&jp());
        grid.setColumns({{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200},
                         {QStringLiteral("s_inn"), QStringLiteral("ИНН"), 80, Qt::AlignRight | Qt::AlignVCenter}});
        QCOMPARE(grid.model()->columnCount(), 2);
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ИНН"));
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("Абажур"));
        QCOMPARE(grid.model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
        jp().setRecNo(3);
        QCOMPARE(grid.currentIndex().row(), 2);
        grid.selectRow(4);
        QCOMPARE(jp().recNo(), 5);
        // remembered row number after a reopen, and past the end after a delete
        grid.rememberRow();
        jp().reopen();
        grid.restoreRow();
        QCOMPARE(jp().recNo(), 5);
        db->exec(QStringLiteral("delete from cmn_contractor.jur_person where id > 3"));
        jp().setRecNo(6);
        grid.rememberRow();
        jp().reopen();
        grid.restoreRow();
        QCOMPARE(jp().recNo(), jp().recordCount());
        db->exec(QStringLiteral("delete from cmn_contractor.jur_person"));
        jp().reopen();
        grid.restoreRow();
        QCOMPARE(jp().recNo(), 0);
    }

    void gridColoursTitlesAndButtons()
    {
        DBGridEh grid;
        grid.setDataset(&jp());
        grid.setColumns({{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200},
                         {QStringLiteral("id"), QStringLiteral("..."), 30, Qt::AlignCenter, true}});
        grid.gridModel()->rowBackground = [this](int row) {
            return jp().value(row, jp().fieldIndex(QStringLiteral("s_caption"))).toString().startsWith(QStringLiteral("Б"))
                       ? DBGridEh::pink() : QColor();
        };
        QCOMPARE(grid.model()->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 238, 238));
        QVERIFY(!grid.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        QSignalSpy titles(&grid, &DBGridEh::titleClicked);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QHeaderView *h = grid.horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.first().at(0).toString(), QStringLiteral("s_caption"));
        QSignalSpy buttons(&grid, &DBGridEh::cellButtonClicked);
        const QRect cell = grid.visualRect(grid.model()->index(3, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
        QCOMPARE(buttons.count(), 1);
        QCOMPARE(jp().recNo(), 4);
        QSignalSpy dbl(&grid, &DBGridEh::rowDoubleClicked);
        const QRect c0 = grid.visualRect(grid.model()->index(1, 0));
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, c0.center());
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, c0.center());
        QCOMPARE(dbl.count(), 1);
    }

    void lookupComboKeysAndWheel()
    {
        LookupCombo combo;
        combo.setSource(&jp(), QStringLiteral("id"), QStringLiteral("s_caption"));
        QCOMPARE(combo.count(), 7);  // "no choice" first
        QCOMPARE(combo.keyInt(), 0);
        const int betaId = db->scalar(QStringLiteral("select id from cmn_contractor.jur_person where s_caption='Бета'")).toInt();
        combo.setKeyValue(betaId);
        QCOMPARE(combo.currentText(), QStringLiteral("Бета"));
        QCOMPARE(combo.keyInt(), betaId);
        combo.setKeyValue(424242);
        QCOMPARE(combo.keyInt(), 0);
        // the wheel moves the choice only while the box has the focus
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&combo, &wheel);
        QCOMPARE(combo.currentIndex(), 0);
        QVERIFY(!wheel.isAccepted());
    }

    void numEditAcceptsNumbersOnly()
    {
        NumEdit plain;
        QTest::keyClicks(&plain, QStringLiteral("1a2,5.x"));
        QCOMPARE(plain.text(), QStringLiteral("12,5."));
        QTest::keyClick(&plain, Qt::Key_Backspace);
        QCOMPARE(plain.text(), QStringLiteral("12,5"));
        NumEdit comma(nullptr, true);
        QTest::keyClicks(&comma, QStringLiteral("3.75"));
        QCOMPARE(comma.text(), QStringLiteral("3,75"));
    }

    void dateEditShowsDayMonthYear()
    {
        DateEdit d;
        d.setDate(QDate(2026, 3, 9));
        QCOMPARE(d.text(), QStringLiteral("09.03.2026"));
    }

    void formSetupAndScriptedModal()
    {
        Form f;
        QVERIFY(!f.windowIcon().isNull());
        QVERIFY(!(f.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
        bool ran = false;
        sh->modals << [&](QDialog *d) { ran = d == &f; return int(QDialog::Accepted); };
        QCOMPARE(f.showModal(), int(QDialog::Accepted));
        QVERIFY(ran);
        QCOMPARE(sh->shown, QStringList{QStringLiteral("Form")});
        sh->answers << true;
        QVERIFY(shell().confirmDelete(nullptr, QStringLiteral("?")));
        QVERIFY(!shell().confirmDelete(nullptr, QStringLiteral("?")));  // empty queue answers No
        QCOMPARE(sh->questions.first().caption, QStringLiteral("Удаление"));
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
