/*
 * Exercises the shared widget kit headlessly against a test database. Each test creates a
 * ScriptedShell and a TestDb, inserts five legal persons and opens the jur_person dataset. It then
 * drives search boxes, grids, lookup combos, numeric and date edits, and forms with their modal
 * display. Checks look at both the widget and the dataset bound to it. Messages, questions and
 * modal runs go through the shell sh, whose recorded messages the tests inspect.
 */
#include "app/startup.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "typing.h"
#include "core/errors.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/widgets.h"

#include <QHeaderView>
#include <QPushButton>
#include <QtTest>

// The shared widget kit over real datasets, headless.
class TestWidgets : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    // Created before db in init and reset after it in cleanup, so the shell outlives the database
    // and its datasets.
    std::unique_ptr<ScriptedShell> sh;

    // The legal-person dataset of the test database's data module, which every test works on.
    Dataset &jp() { return db->dm().jur_person; }

private slots:
    // The client locale is set once, before any widget is created.
    void initTestCase() { setClientLocale(); }
    void init()
    {
        sh = std::make_unique<ScriptedShell>();
        db = std::make_unique<TestDb>();
        // Two captions begin with Аб, for the search test, and one with Б, for the background
        // test.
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
        DataGrid grid;
        grid.setDataset(&jp());
        grid.setColumns({{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200}});
        SearchBox box;
        box.bind(&jp());
        // Typing Аб filters to the two captions starting with it and stores that filter as the
        // dataset's search text. The grid shows the same two rows.
        typeText(&box, QStringLiteral("Аб"));
        QCOMPARE(jp().recordCount(), 2);
        QCOMPARE(grid.model()->rowCount(), 2);
        QCOMPARE(jp().search(), QStringLiteral("s_caption like 'Аб%'"));
        // Down and Up in the box move the dataset's 1-based record, and the grid's 0-based current
        // row follows: recNo 2 is row 1.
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
        // Backspace is handled, and clearing the text clears the search so all six rows return.
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), QString());
        QVERIFY(jp().search().isEmpty());
        QCOMPARE(jp().recordCount(), 6);
        // an apostrophe typed into the box is just a character
        typeText(&box, QStringLiteral("O'"));
        QCOMPARE(jp().recordCount(), 0);
    }

    void gridFollowsTheDatasetBothWays()
    {
        DataGrid grid;
        grid.setDataset(&jp());
        grid.setColumns({{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200},
                         {QStringLiteral("s_inn"), QStringLiteral("ИНН"), 80, Qt::AlignRight | Qt::AlignVCenter}});
        QCOMPARE(grid.model()->columnCount(), 2);
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ИНН"));
        // Row 0 is Абажур, not the first-inserted Абрис.
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("Абажур"));
        // The fourth value of a column spec sets the cell's alignment role.
        QCOMPARE(grid.model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
        // setRecNo(3) moves the grid to row 2, and selecting row 4 moves the dataset to record 5:
        // the two always differ by one.
        jp().setRecNo(3);
        QCOMPARE(grid.currentIndex().row(), 2);
        grid.selectRow(4);
        QCOMPARE(jp().recNo(), 5);
        // remembered row number after a reopen, and past the end after a delete
        grid.rememberRow();
        jp().reopen();
        grid.restoreRow();
        QCOMPARE(jp().recNo(), 5);
        // After deleting ids above 3, the remembered record 6 is past the end, and restoreRow
        // clamps to the last record.
        db->exec(QStringLiteral("delete from cmn_contractor.jur_person where id > 3"));
        jp().setRecNo(6);
        grid.rememberRow();
        jp().reopen();
        grid.restoreRow();
        QCOMPARE(jp().recNo(), jp().recordCount());
        // With no rows at all, restoreRow leaves recNo at 0.
        db->exec(QStringLiteral("delete from cmn_contractor.jur_person"));
        jp().reopen();
        grid.restoreRow();
        QCOMPARE(jp().recNo(), 0);
    }

    void gridColoursTitlesAndButtons()
    {
        DataGrid grid;
        grid.setDataset(&jp());
        // The fifth value, true, gives the id column a cell button that the click below hits.
        grid.setColumns({{QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200},
                         {QStringLiteral("id"), QStringLiteral("..."), 30, Qt::AlignCenter, true}});
        // The callback is asked per row; an invalid QColor means no background, so the role
        // returns no value.
        grid.gridModel()->rowBackground = [this](int row) {
            return jp().value(row, jp().fieldIndex(QStringLiteral("s_caption"))).toString().startsWith(QStringLiteral("Б"))
                       ? DataGrid::pink() : QColor();
        };
        // Row 2 is Бета, drawn in DataGrid::pink, 255,238,238.
        QCOMPARE(grid.model()->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 238, 238));
        QVERIFY(!grid.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        QSignalSpy titles(&grid, &DataGrid::titleClicked);
        grid.resize(400, 300);
        // The grid must be shown and exposed so header and cell geometry exist for the mouse
        // clicks.
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QHeaderView *h = grid.horizontalHeader();
        // A click 5 px into section 0 reports that column's field name, s_caption.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.first().at(0).toString(), QStringLiteral("s_caption"));
        QSignalSpy buttons(&grid, &DataGrid::cellButtonClicked);
        const QRect cell = grid.visualRect(grid.model()->index(3, 1));
        // The click lands 3 px inside the right edge of row 3's button cell. It emits
        // cellButtonClicked once and makes that row current, recNo 4.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
        QCOMPARE(buttons.count(), 1);
        QCOMPARE(jp().recNo(), 4);
        QSignalSpy dbl(&grid, &DataGrid::rowDoubleClicked);
        const QRect c0 = grid.visualRect(grid.model()->index(1, 0));
        // The press before the double click follows the event order of a real double click; the
        // signal fires once.
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, c0.center());
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, c0.center());
        QCOMPARE(dbl.count(), 1);
    }

    void lookupComboKeysAndWheel()
    {
        LookupCombo combo;
        combo.setSource(&jp(), QStringLiteral("id"), QStringLiteral("s_caption"));
        // Six rows plus the empty choice make seven entries, and with nothing chosen keyId is 0.
        QCOMPARE(combo.count(), 7);  // "no choice" first
        QCOMPARE(combo.keyId(), 0);
        const int betaId = db->scalar(QStringLiteral("select id from cmn_contractor.jur_person where s_caption='Бета'")).toInt();
        combo.setKeyValue(betaId);
        QCOMPARE(combo.currentText(), QStringLiteral("Бета"));
        QCOMPARE(combo.keyId(), betaId);
        // An unknown key resets the choice to 0 rather than keeping Бета.
        combo.setKeyValue(424242);
        QCOMPARE(combo.keyId(), 0);
        // the wheel moves the choice only while the box has the focus
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The combo never had focus, so the wheel leaves index 0 and the event stays unaccepted.
        QApplication::sendEvent(&combo, &wheel);
        QCOMPARE(combo.currentIndex(), 0);
        QVERIFY(!wheel.isAccepted());
    }

    void numEditAcceptsNumbersOnly()
    {
        NumEdit plain;
        // Letters are dropped, while digits, the comma and the point are kept as typed.
        QTest::keyClicks(&plain, QStringLiteral("1a2,5.x"));
        QCOMPARE(plain.text(), QStringLiteral("12,5."));
        QTest::keyClick(&plain, Qt::Key_Backspace);
        QCOMPARE(plain.text(), QStringLiteral("12,5"));
        // The second constructor argument, true, turns a typed point into a comma.
        NumEdit comma(nullptr, true);
        QTest::keyClicks(&comma, QStringLiteral("3.75"));
        QCOMPARE(comma.text(), QStringLiteral("3,75"));
    }

    void dateEditShowsDayMonthYear()
    {
        DateEdit d;
        // Day and month are zero-padded: 9 March 2026 shows as 09.03.2026.
        d.setDate(QDate(2026, 3, 9));
        QCOMPARE(d.text(), QStringLiteral("09.03.2026"));
    }

    // A modal window is shown as a child of the window that opens it (a dialog over another modal
    // window stays unpainted otherwise), with its show and activate steps run.
    void modalWindowBelongsToItsOpener()
    {
        // Counts calls of the two hooks Form runs when showing and activating a window.
        struct Probe : Form {
            int shows = 0, activations = 0;
            void windowShown() override { ++shows; }
            void windowActivated() override { ++activations; }
        };
        Form list;
        Probe editor;
        // An editor form carries a window icon and no minimize or maximize buttons.
        QVERIFY(!editor.windowIcon().isNull());
        QVERIFY(!(editor.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(editor.windowFlags() & Qt::WindowMaximizeButtonHint));
        QWidget *parentInside = nullptr;
        int showsInside = 0, activationsInside = 0;
        // The script runs while the modal is open and records the parent and hook counts at that
        // moment. Its Accepted return becomes the result of showModal.
        sh->modals << [&](QDialog *d) {
            parentInside = d->parentWidget();
            showsInside = editor.shows;
            activationsInside = editor.activations;
            return int(QDialog::Accepted);
        };
        QCOMPARE(editor.showModal(&list), int(QDialog::Accepted));
        QCOMPARE(parentInside, &list);
        QCOMPARE(showsInside, 1);
        QCOMPARE(activationsInside, 1);
        QVERIFY(editor.windowFlags() & Qt::Dialog);  // still a window of its own
        // Once the modal run ends, the editor is hidden again.
        QVERIFY(!editor.isVisible());
        editor.setParent(nullptr);  // both live on this stack
    }

    // Whatever a handler throws ends in one message over its window, and the window goes on.
    void handlerFailuresAreContained_data()
    {
        // kind selects which exception the handler throws; text is how the message must begin.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("user error") << 0 << "Неверно";
        QTest::newRow("database error") << 1 << "сервер отказал";
        // A program fault and any other exception both get the same prefix before their own text.
        QTest::newRow("program fault") << 2 << "Внутренняя ошибка программы: параметр";
        QTest::newRow("any exception") << 3 << "Внутренняя ошибка программы: bad";
    }
    void handlerFailuresAreContained()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Form w;
        auto *button = new QPushButton(&w);
        int runs = 0;
        // The handler is connected through the form's on, so whatever it throws ends in that
        // form's error handling, not in the event loop.
        w.on(button, &QPushButton::clicked, [&] {
            ++runs;
            switch (kind) {
            case 0: throw UserError(QStringLiteral("Неверно"));
            case 1: throw SqlError(QStringLiteral("сервер отказал"), QStringLiteral("select"));
            case 2: throw InternalError(QStringLiteral("параметр"));
            default: throw std::runtime_error("bad");
            }
        });
        w.show();
        button->click();
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->messages.first().caption, QStringLiteral("Ошибка"));
        QVERIFY2(sh->lastText().startsWith(text), qPrintable(sh->lastText()));
        QCOMPARE(sh->messages.first().parent, &w);
        QVERIFY(w.isVisible());
        button->click();  // still answers
        // Both clicks ran the handler, and each produced one message.
        QCOMPARE(runs, 2);
        QCOMPARE(sh->messages.size(), 2);
    }

    // A filter that cannot be applied, typed into a search box, is one message, not a crash.
    void searchBoxOverAListWithoutItsField()
    {
        Form w;
        auto *box = new SearchBox(&w);
        // The field name is not in jur_person, so applying the filter fails.
        box->bind(&jp(), QStringLiteral("no_such_field"));
        w.show();
        // The failure becomes one message naming the field; the dataset keeps all six rows and the
        // form stays open.
        typeText(box, QStringLiteral("А"));
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY(sh->lastText().contains(QStringLiteral("no_such_field")));
        QCOMPARE(jp().recordCount(), 6);
        QVERIFY(w.isVisible());
    }
};

// Expands to main, which creates the application object and runs TestWidgets' private slots as
// tests, with init and cleanup around each one.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
