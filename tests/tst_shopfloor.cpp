#include "appfixture.h"
#include "core/errors.h"
#include "shopfloor/journal.h"
#include "shopfloor/materialuse.h"
#include "shopfloor/shiftentry.h"
#include "ui/listform.h"
#include "ui/widgets.h"
#include "orders/orderflow.h"
#include "shopfloor/shiftwork.h"
#include "shopfloor/timesheet.h"
#include "ui/grid.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// The production journal: one date and one shift of shift records at a time.
class TestShopfloor : public QObject, public AppFixture {
    Q_OBJECT

    // On Wednesday 9 December 2026: two records of shift 1 (a painted and an unpainted line), one
    // of overtime, one hidden ("ta").
    void seed()
    {
        db->exec(QStringLiteral(
            "insert into cmn_contractor.person(id, s_caption) values (1,'Иванов И.И.'),(2,'Петров П.П.');"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm) values (1,'Лист',0,1),"
            "(2,'RAL 7035',3,1),(3,'Рама',2,4),(4,'Полка',2,4);"
            "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (1,3,'ТП',1),(2,4,'ТП',1);"
            "insert into mnf_operation.operation_type(id, s_caption) values (1,'Сварка');"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) "
            "values (1,1,0,12.345,3,1,1),(2,1,1,5,4,2,1);"
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (1,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state) values (1,1,3,10,2,1,2),"
            "(2,1,4,5,0,1,2);"
            "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, time, id_doc, id_doc_item, ok) values "
            "(1,3,1,12.345,10,2,'2026-12-09',1,8,1,1,'no'),(2,4,2,5,3,0,'2026-12-09',1,4,1,2,'no'),"
            "(1,3,1,12.345,1,0,'2026-12-09',4,2,1,1,'ok'),(2,4,2,5,1,0,'2026-12-09',1,1,1,2,'ta')"));
    }

private slots:
    // Runs once for the class. The expected texts write decimals with a comma ("2,5", "24,69",
    // "1,5 кг"), and the entry checks type quantities the same way, so the locale must be set
    // before any window or parse.
    void initTestCase() { setClientLocale(); }
    // QtTest calls init before every test function and before each data row, so every case and row
    // starts on a fresh start() with seed's rows; inserts such as launchedLine build on that
    // state.
    void init()
    {
        start();
        seed();
    }
    // Also runs after demoRecordsAreBooked, which stops the seeded database itself and starts the
    // demo one; this stop() ends the demo database.
    void cleanup() { stop(); }

    // The journal opens on today and shift 1, reading only the first shift's list. The date
    // decides the weekend box. The overtime radio switches the session shift, the grid's dataset
    // and the bold radio. A second showing does not read the overtime list, and rows inserted
    // later appear only after refreshLists.
    void shiftsAndDates()
    {
        ShiftJournalWindow *j = w<ShiftJournalWindow>();
        j->windowShown();
        QCOMPARE(j->dateEdit->date(), QDate::currentDate());
        // Qt numbers Saturday 6 and Sunday 7, so the box is ticked exactly on weekends.
        QCOMPARE(j->weekendCheck->isChecked(), QDate::currentDate().dayOfWeek() >= 6);
        QVERIFY(dm().firstShiftRecords.isOpen());
        QVERIFY(!dm().secondShiftRecords.isOpen());

        j->dateEdit->setDate(QDate(2026, 12, 9));  // a Wednesday: every list read for it
        QVERIFY(!j->weekendCheck->isChecked());
        Dataset &s1 = dm().firstShiftRecords;
        QCOMPARE(s1.recordCount(), 2);  // the unpainted line's record too; "ta" never
        QVERIFY(s1.locate(QStringLiteral("fio"), QStringLiteral("Иванов И.И.")));
        // summa is price times good pieces: 12.345 × (10 − 2 rejects) = 98.76.
        QCOMPARE(s1.asString(QStringLiteral("summa")), QStringLiteral("98.76"));
        QCOMPARE(s1.asString(QStringLiteral("s_caption_color")), QStringLiteral("RAL 7035"));
        QCOMPARE(s1.asString(QStringLiteral("nmn")), QStringLiteral("Готовая продукция"));
        QVERIFY(s1.locate(QStringLiteral("fio"), QStringLiteral("Петров П.П.")));
        // The current row is now worker 2's line on app_spec 2, whose id_ral is 0, so no colour
        // name is joined.
        QVERIFY(s1.value(QStringLiteral("s_caption_color")).isNull());
        QCOMPARE(s1.asString(QStringLiteral("nmn")), QStringLiteral("Заготовки"));

        j->overtimeRadio->setChecked(true);  // overtime
        // Shift 4 is the overtime shift; the session's current shift follows the radio button.
        QCOMPARE(main->ctx.session.cur_smena, 4);
        QCOMPARE(j->recordsGrid->dataset(), &dm().overtimeRecords);
        QCOMPARE(dm().overtimeRecords.recordCount(), 1);
        QVERIFY(j->overtimeRadio->font().bold());
        QVERIFY(!j->firstShiftRadio->font().bold());

        j->dateEdit->setDate(QDate(2026, 12, 12));  // a Saturday
        QVERIFY(j->weekendCheck->isChecked());
        // No seeded record falls on 12 December, so the overtime list is empty.
        QCOMPARE(dm().overtimeRecords.recordCount(), 0);

        // shown again on overtime: only shift 1's list is read until "Обновить"
        j->windowShown();
        QVERIFY(!dm().overtimeRecords.isOpen());
        j->dateEdit->setDate(QDate(2026, 12, 9));
        db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, id_doc, "
                                "id_doc_item, ok) values (2,4,2,5,2,'2026-12-09',4,1,1,2,'no')"));
        // The row inserted just above is not in the list yet. The count stays 1 until refreshLists
        // re-reads it, and then it is 2.
        QCOMPARE(dm().overtimeRecords.recordCount(), 1);
        j->refreshLists();
        QCOMPARE(dm().overtimeRecords.recordCount(), 2);
    }

    // Enter in the date box takes the typed date: it opens no new record.
    void enterInTheDateBox()
    {
        // The journal is shown modally from the menu here, so all interaction happens in the modal
        // handler.
        ShiftJournalWindow *j = w<ShiftJournalWindow>();
        QDate shown;
        // The handler runs while the journal is up. It types 9 December, presses Return and
        // records the date the box then holds. It then closes the dialog with its current result,
        // which lets trigger() return.
        sh->modals << [&](QDialog *d) {
            j->dateEdit->setFocus();
            j->dateEdit->setDate(QDate(2026, 12, 9));
            QTest::keyClick(j->dateEdit, Qt::Key_Return);
            shown = j->dateEdit->date();
            return d->result();
        };
        main->entry(QStringLiteral("Производство/Табель"))->trigger();
        // The journal is the only window shown, so Return did not open a record editor.
        QCOMPARE(sh->shown, QStringList{QStringLiteral("ShiftJournalWindow")});
        QCOMPARE(shown, QDate(2026, 12, 9));
        // The typed date took effect: the list holds 9 December's two visible shift-1 records.
        QCOMPARE(dm().firstShiftRecords.recordCount(), 2);
    }

    // --- shift work -----------------------------------------------------------------------------

    // The hidden commands: acceptance needs the record's material use; a record is not deleted.
    void acceptAndDelete()
    {
        // Accepting requires each record to have material use. Only worker 1's shift-1 record gets
        // a row here (material 1, quantity 2).
        ShiftJournalWindow *j = w<ShiftJournalWindow>();
        j->windowShown();
        j->dateEdit->setDate(QDate(2026, 12, 9));
        db->exec(QStringLiteral("insert into accounts_dep.smena_gds_use(id_smena, id_gds_use, f_qty_use) "
                                "select id, 1, 2 from accounts_dep.smena where w_id=1 and smena=1"));
        // acceptAllRecords accepts worker 1's record, leaves worker 2's at 'no' and reports the
        // missing material use once rather than once per record.
        j->acceptAllRecords();
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->lastText(), QStringLiteral("Не заведен расход ТМЦ!"));
        // The 'ta' row is filtered out because it never appears in the list.
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||ok, ' ' order by w_id) from accounts_dep.smena where "
                                    "smena=1 and ok<>'ta'")),
                 QStringLiteral("1:ok 2:no"));
        QVERIFY(dm().firstShiftRecords.locate(QStringLiteral("w_id"), 1));
        // locate makes the accepted record current, which is the one changeRecord would open.
        j->changeRecord();  // accepted: "Изменить" opens nothing
        QVERIFY(sh->shown.isEmpty());
        j->refuseDelete();
        QVERIFY(sh->lastText().startsWith(QStringLiteral("Запись журнала не удаляется")));
        // All 4 seeded rows remain, the hidden one included.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena")), 4);
    }

private:
    // Line 10: 5 cabinets (2 of sheet and 0.5 of paint a piece) launched on a route of two tasks,
    // the sheet issued from warehouse 2 although warehouse 1 holds it too.
    void launchedLine()
    {
        // The norms give 5 × 2 = 10 sheet and 5 × 0.5 = 2.5 paint, matching the two spec_out rows
        // exactly. Warehouse 2 reserves exactly those amounts, leaving 20 sheet and 1.5 paint free
        // there. The route runs operation 1 (orderby 1) and then operation 3 (orderby 2), each of
        // 5 pieces.
        db->exec(QStringLiteral(
            "insert into cmn_department.department(id, s_caption, type) values (1,'Склад 1',2),(2,'Склад 2',2);"
            "update cmn_inventory_items.inventory_items set massa=2, ral_cons=0.5, ral=true where id=3;"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) "
            "values (3,1,0,7,3,1,2);"
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (2,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state, accept) values (10,2,3,5,2,1,2,true);"
            "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) values (10,1,1,5,1),(10,1,3,5,2);"
            "insert into stk_stocks.stock(id_stock, id_ii, count, reserve, price) values (1,1,50,0,80),(2,1,30,10,80),(2,2,4,2.5,200);"
            "insert into stk_stocks.spec_out(id_gds, id_stock_out, id_stock_res, cnt_gds, price, accept, id_app_doc, id_app_spec) "
            "values (1,2,2,10,80,true,2,10),(2,2,2,2.5,200,true,2,10)"));
    }
    shiftwork::NewRecord record(const QString &qty, const QString &rejects = QStringLiteral("0"),
                                const QString &hours = QStringLiteral("4"), qint64 worker = 1)
    {
        shiftwork::NewRecord r;
        r.worker = worker;
        r.line = 10;
        r.qty = qty;
        r.rejects = rejects;
        r.hours = hours;
        r.day = QDate(2026, 12, 10);
        r.shift = 1;
        return r;
    }

private slots:
    // Every row runs on a fresh launchedLine whose first task needs 5 pieces. An empty refusal
    // means the save must succeed, and stored is then kol_vo/brak/time as float8 text.
    void entryChecks_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("rejects");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("refusal");  // empty: saved
        QTest::addColumn<QString>("stored");   // the record's kol_vo/brak/time when saved
        QTest::newRow("the whole need") << "5" << "1" << "8" << "" << "5/1/8";
        QTest::newRow("one more") << "6" << "0" << "8" << "Количество изделий не может быть больше требуемого!" << "";
        QTest::newRow("hours without pieces") << "0" << "0" << "8" << "" << "0/0/8";
        QTest::newRow("an empty count is 0") << "" << "" << "3" << "" << "0/0/3";
        // 2,5 pieces with 2 rejects passes: rejects must be a whole number no larger than the
        // pieces, and 2 ≤ 2.5. Three rejects are refused in the row "rejects past a fraction".
        QTest::newRow("a fraction") << "2,5" << "2" << "0" << "" << "2.5/2/0";
        QTest::newRow("rejects without pieces") << "0" << "1" << "8" << "Брак — целое число от 0 до количества." << "";
        QTest::newRow("more rejects than pieces") << "2" << "3" << "8" << "Брак — целое число от 0 до количества." << "";
        QTest::newRow("rejects past a fraction") << "2,5" << "3" << "8" << "Брак — целое число от 0 до количества." << "";
        // 99999999999 rejects against 2 pieces get the same refusal as any other count above the
        // pieces.
        QTest::newRow("rejects past a whole number") << "2" << "99999999999" << "8" << "Брак — целое число от 0 до количества." << "";
        QTest::newRow("negative rejects") << "2" << "-1" << "8" << "Брак — целое число от 0 до количества." << "";
        QTest::newRow("a whole day") << "1" << "0" << "24" << "" << "1/0/24";
        QTest::newRow("a day has 24 hours") << "2" << "0" << "25" << "Часы — целое число от 0 до 24." << "";
        QTest::newRow("negative hours") << "2" << "0" << "-1" << "Часы — целое число от 0 до 24." << "";
        QTest::newRow("negative pieces") << "-1" << "0" << "8" << "Кол-во не может быть меньше нуля." << "";
        // 10^15 pieces is refused by the requirement check, the same as 6 of 5.
        QTest::newRow("10^15 pieces") << "1000000000000000" << "0" << "8" << "Количество изделий не может быть больше требуемого!" << "";
        QTest::newRow("10^15 pieces, rejects too") << "1000000000000000" << "7" << "8"
                                                   << "Количество изделий не может быть больше требуемого!" << "";
        // A seventh decimal place is refused; trailing zeros in the next row are not counted, and
        // 1,50000000 is stored as 1.5.
        QTest::newRow("below the stored precision") << "0,0000001" << "0" << "8" << "Кол-во: не больше 6 знаков после запятой." << "";
        QTest::newRow("trailing zeros are no precision") << "1,50000000" << "0" << "8" << "" << "1.5/0/8";
        QTest::newRow("not a number") << "2,5,1" << "0" << "8" << "«2,5,1» не является числом." << "";
    }
    // saveNew reports a refusal by throwing UserError; its text is caught into met and must equal
    // the row's refusal, empty when the save went through.
    void entryChecks()
    {
        QFETCH(QString, qty);
        QFETCH(QString, rejects);
        QFETCH(QString, hours);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        launchedLine();
        QString met;
        try {
            shiftwork::saveNew(dm(), record(qty, rejects, hours));
        } catch (const UserError &e) {
            met = e.text();
        }
        QCOMPARE(met, refusal);
        // On a refusal no line-10 record exists, so the aggregate comes back empty and matches the
        // empty stored.
        QCOMPARE(one(QStringLiteral("select string_agg(kol_vo::float8||'/'||brak||'/'||time, ' ') from accounts_dep.smena "
                                    "where id_doc_item=10")),
                 stored);
        // section 2 of stored is the hours, for example "8" from "5/1/8". On a refusal both sides
        // are empty, so no cell was booked either.
        QCOMPARE(one(QStringLiteral("select d10 from accounts_dep.h_tabel where w_id=1")), stored.section(QLatin1Char('/'), 2));
        if (stored.startsWith(QLatin1String("0/"))) {  // nothing made: nothing written off, nothing advanced
            QCOMPARE(one(QStringLiteral("select done::float8 from mnf_app.app_spec where id=10")), QStringLiteral("0"));
            QCOMPARE(one(QStringLiteral("select sum(cnt_written)::float8 from stk_stocks.spec_out")), QStringLiteral("0"));
        }
    }

    // Through the route: the first task writes the material and paint off where they were issued,
    // the line's counter starts again for the second task, whose end closes the line; fractions
    // and the timesheet cell follow.
    void routeStockAndTimesheet()
    {
        launchedLine();
        // 2,5 pieces of the first task take 2.5 × 2 = 5 sheet and 2.5 × 0.5 = 1.25 paint from
        // warehouse 2's count and reserve: 30/10 → 25/5 and 4/2.5 → 2.75/1.25. Warehouse 1 is
        // untouched.
        shiftwork::saveNew(dm(), record(QStringLiteral("2,5"), QStringLiteral("0"), QStringLiteral("3")));
        QCOMPARE(one(QStringLiteral("select done::float8||'/'||state from mnf_app.app_spec where id=10")), QStringLiteral("2.5/2"));
        QCOMPARE(one(QStringLiteral("select string_agg(id_stock||':'||id_ii||'='||count::float8||'/'||reserve::float8, ' ' order by id_ii, id_stock) "
                                    "from stk_stocks.stock")),
                 QStringLiteral("1:1=50/0 2:1=25/5 2:2=2.75/1.25"));
        // The second 2,5 pieces finish the first task (5 of 5), so done restarts at 0 for the
        // second task. All issued material is now written off (10 + 2.5 = 12.5), and d10 holds 3 +
        // 5 = 8 h in the one h_tabel row.
        shiftwork::saveNew(dm(), record(QStringLiteral("2,5"), QStringLiteral("0"), QStringLiteral("5")));
        QCOMPARE(one(QStringLiteral("select done::float8||'/'||state from mnf_app.app_spec where id=10")), QStringLiteral("0/2"));
        QCOMPARE(one(QStringLiteral("select sum(cnt_written)::float8 from stk_stocks.spec_out")), QStringLiteral("12.5"));
        QCOMPARE(one(QStringLiteral("select d10 from accounts_dep.h_tabel where w_id=1 and smena=1")), QStringLiteral("8"));
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.h_tabel")), 1);  // one row for the month
        // Five pieces of the second task close the line: done is 5 and state is 3. The sheet stays
        // at 50 + 20 = 70, so the second task took no material.
        const qint64 last = shiftwork::saveNew(dm(), record(QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("1"))).id;
        QCOMPARE(one(QStringLiteral("select done::float8||'/'||state from mnf_app.app_spec where id=10")), QStringLiteral("5/3"));
        QCOMPARE(one(QStringLiteral("select sum(count)::float8 from stk_stocks.stock where id_ii=1")), QStringLiteral("70"));  // later tasks take nothing
        // A further record on a closed line is refused with ConflictError rather than a UserError.
        QVERIFY_THROWS_EXCEPTION(ConflictError, shiftwork::saveNew(dm(), record(QStringLiteral("1"))));
        // a change of worker rebooks both workers' cells of the record's own day and shift
        shiftwork::change(dm(), last,
                          sql::RowVersion::seen(one(QStringLiteral("select xmin::text from accounts_dep.smena where id=%1").arg(last))),
                          2, QStringLiteral("4"));
        // The change moved the last record (1 h) to worker 2 with 4 h. The xmin read just before
        // is passed as the row version seen. Worker 1's d10 drops from 9 to 8 and worker 2 gets 4.
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||d10, ' ' order by w_id) from accounts_dep.h_tabel")),
                 QStringLiteral("1:8 2:4"));
    }

    // Two masters recording the last pieces of one line at once: one is saved, the other told.
    void twoMastersOnOneLine()
    {
        // Each master records 3 of the 5 pieces. race holds the lock on app_spec 10 while both
        // sides start and then lets them run together; the failure texts land in f1 and f2.
        launchedLine();
        QString f1, f2;
        const shiftwork::NewRecord a = record(QStringLiteral("3")), b = record(QStringLiteral("3"), QStringLiteral("0"),
                                                                            QStringLiteral("4"), 2);
        testenv::race(db->name(), QStringLiteral("select id from mnf_app.app_spec where id=10 for update"),
                      [a](DataModule &m) { shiftwork::saveNew(m, a); },
                      [b](DataModule &m) { shiftwork::saveNew(m, b); }, &f1, &f2);
        // Exactly one side fails, and its text is the requirement refusal.
        QCOMPARE(int(f1.isEmpty()) + int(f2.isEmpty()), 1);
        QCOMPARE(f1 + f2, QStringLiteral("Количество изделий не может быть больше требуемого!"));
        QCOMPARE(one(QStringLiteral("select done::float8 from mnf_app.app_spec where id=10")), QStringLiteral("3"));
        // 6 = 3 pieces × 2 sheet: the refused side wrote nothing off.
        QCOMPARE(one(QStringLiteral("select sum(cnt_written)::float8 from stk_stocks.spec_out where id_gds=1")), QStringLiteral("6"));
    }

    // A norm raised after launch never stops a record: the write-off takes what is left issued
    // for the line, then free stock of the warehouse it was issued from (the issue row grows by
    // it), and names what no warehouse had. Stock never goes below zero, and a work reset puts
    // back exactly what was taken, reserved for the line. The sheet (item 1) lies at warehouse 2,
    // 30 with 10 reserved for the line, 50 more at warehouse 1; the paint at warehouse 2, 4 with
    // 2.5 reserved. "massa=…" and "ral=…" change the product's norms between records.
    void raisedNormIsWrittenOff_data()
    {
        // In every row the pieces add up to 5, finishing the first task, and each norm change
        // applies only to records saved after it.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("stock");   // warehouse:item=count/reserve
        QTest::addColumn<QString>("issued");  // cnt_gds/cnt_written of the sheet's and the paint's row
        QTest::addColumn<QStringList>("lacking");
        QTest::newRow("as launched") << QStringList{"5"} << "1:1=50/0 2:1=20/0 2:2=1.5/0" << "10/10 2.5/2.5" << QStringList{};
        // Massa 3 needs 15: the 10 reserved plus 5 of warehouse 2's free 20, so 30 → 15 and the
        // issue row grows from 10 to 15.
        QTest::newRow("mass raised, free stock covers it") << QStringList{"massa=3", "5"} << "1:1=50/0 2:1=15/0 2:2=1.5/0"
                                                           << "15/15 2.5/2.5" << QStringList{};
        // Massa 7 needs 35: the 10 reserved plus all 20 free is 30, so 5 are short. Warehouse 1's
        // 50 is not used.
        QTest::newRow("mass raised past the warehouse") << QStringList{"massa=7", "5"} << "1:1=50/0 2:1=0/0 2:2=1.5/0"
                                                        << "30/30 2.5/2.5" << QStringList{"«Лист» — 5 кг (склад «Склад 2»)"};
        // ral_cons 1,2 needs 6 paint: 2.5 reserved plus 1.5 free is 4, so 2 are short.
        QTest::newRow("paint raised past the warehouse") << QStringList{"ral=1,2", "5"} << "1:1=50/0 2:1=20/0 2:2=0/0"
                                                         << "10/10 4/4" << QStringList{"«RAL 7035» — 2 кг (склад «Склад 2»)"};
        // The sheet needs 30.5 against 30 available and the paint needs 4.5 against 4, so each is
        // 0.5 short.
        QTest::newRow("both raised, a fraction short") << QStringList{"massa=6,1", "ral=0,9", "5"} << "1:1=50/0 2:1=0/0 2:2=0/0"
                                                       << "30/30 4/4"
                                                       << QStringList{"«Лист» — 0,5 кг", "«RAL 7035» — 0,5 кг"};
        // 3 × 2 + 2 × 3 = 12: the 10 reserved plus 2 free, so warehouse 2 holds 30 − 12 = 18.
        QTest::newRow("raised halfway") << QStringList{"3", "massa=3", "2"} << "1:1=50/0 2:1=18/0 2:2=1.5/0"
                                        << "12/12 2.5/2.5" << QStringList{};
        // Four pieces take 8 of the 10 reserved. The last piece at massa 30 needs 30 against the 2
        // left plus 20 free, so 8 are short.
        QTest::newRow("raised halfway, the last piece short") << QStringList{"4", "massa=30", "1"}
                                                              << "1:1=50/0 2:1=0/0 2:2=1.5/0" << "30/30 2.5/2.5"
                                                              << QStringList{"«Лист» — 8 кг"};
        // Massa 1 takes 5 of the 10 reserved, and the other 5 stay reserved because the line is
        // still open. The issue row keeps cnt_gds 10 with 5 written.
        QTest::newRow("lowered: what is left stays reserved") << QStringList{"massa=1", "5"} << "1:1=50/0 2:1=25/5 2:2=1.5/0"
                                                              << "10/5 2.5/2.5" << QStringList{};
    }
    // A step containing '=' updates product 3's massa or ral_cons, with the comma turned into a
    // dot for SQL. Any other step saves that many pieces, and each save's shortage text is
    // appended to told.
    void raisedNormIsWrittenOff()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, stock);
        QFETCH(QString, issued);
        QFETCH(QStringList, lacking);
        launchedLine();
        QString told;
        int records = 0;
        for (const QString &step : steps) {
            if (step.contains(QLatin1Char('='))) {
                const QString column = step.startsWith(QLatin1String("massa")) ? QStringLiteral("massa") : QStringLiteral("ral_cons");
                db->exec(QStringLiteral("update cmn_inventory_items.inventory_items set %1=%2 where id=3")
                             .arg(column, step.section(QLatin1Char('='), 1).replace(QLatin1Char(','), QLatin1Char('.'))));
                continue;
            }
            const shiftwork::Saved saved = shiftwork::saveNew(dm(), record(step));
            QVERIFY(saved.id > 0);
            ++records;
            told += saved.shortage;
        }
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where id_doc_item=10")), records);
        // The pieces always total 5, so the first task is done and the counter has restarted for
        // the second: 0/2.
        QCOMPARE(one(QStringLiteral("select done::float8||'/'||state from mnf_app.app_spec where id=10")), QStringLiteral("0/2"));
        const QString stockNow = QStringLiteral(
            "select string_agg(id_stock||':'||id_ii||'='||count::float8||'/'||reserve::float8, ' ' order by id_stock, id_ii) "
            "from stk_stocks.stock");
        QCOMPARE(one(stockNow), stock);
        QCOMPARE(one(QStringLiteral("select string_agg(cnt_gds::float8||'/'||cnt_written::float8, ' ' order by id) from "
                                    "stk_stocks.spec_out")),
                 issued);
        // A shortage text appears exactly when the row expects lacking items, and each expected
        // item must appear in it.
        QCOMPARE(told.isEmpty(), lacking.isEmpty());
        for (const QString &item : lacking)
            QVERIFY2(told.contains(item), qPrintable(told));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.stock where count < 0 or reserve < 0")), 0);
        // the line's material cost follows what it was issued (the fixture's launch left it 0)
        const QString sheet = issued.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('/'), 0, 0);
        const QString paint = issued.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0);
        // The material cost is set only when an issue row changed. For massa=3 it is 15 × 80 + 2.5
        // × 200 = 1700. The lowered row keeps 10 and 2.5, so the cost stays 0.
        const bool grown = sheet != QLatin1String("10") || paint != QLatin1String("2.5");
        QCOMPARE(one(QStringLiteral("select gds_price::float8 from mnf_app.app_spec where id=10")),
                 grown ? one(QStringLiteral("select sum(price*cnt_gds)::float8 from stk_stocks.spec_out")) : QStringLiteral("0"));
        // the reset puts back what was taken, reserved for the line as its rows say
        orderflow::resetWork(dm(), 10);
        // After the reset warehouse 2 is back to 30 sheet and 4 paint, with reserves equal to the
        // issue rows' cnt_gds. For massa=3 that gives 30/15.
        QCOMPARE(one(stockNow), QStringLiteral("1:1=50/0 2:1=30/%1 2:2=4/%2").arg(sheet, paint));
    }

    // A norm lowered after launch leaves part of the issue unused: when the line is done, that
    // part is reserved no more and each issue row keeps what was really taken (the line's
    // material cost with it); a work reset afterwards puts back what was taken, reserved for the
    // line. Steps as above; "route=1" leaves the line one task, so its first task is its last.
    void loweredNormReleasedWhenTheLineIsDone_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("stock");   // warehouse:item=count/reserve
        QTest::addColumn<QString>("issued");  // cnt_gds/cnt_written of the sheet's and the paint's row
        QTest::newRow("as launched") << QStringList{"5", "5"} << "1:1=50/0 2:1=20/0 2:2=1.5/0" << "10/10 2.5/2.5";
        QTest::newRow("mass lowered") << QStringList{"massa=1", "5", "5"} << "1:1=50/0 2:1=25/0 2:2=1.5/0" << "5/5 2.5/2.5";
        QTest::newRow("both lowered") << QStringList{"massa=1", "ral=0,2", "5", "5"} << "1:1=50/0 2:1=25/0 2:2=3/0"
                                      << "5/5 1/1";
        QTest::newRow("lowered halfway") << QStringList{"3", "massa=1", "2", "5"} << "1:1=50/0 2:1=22/0 2:2=1.5/0"
                                         << "8/8 2.5/2.5";
        QTest::newRow("lowered, a route of one task") << QStringList{"route=1", "massa=1", "5"} << "1:1=50/0 2:1=25/0 2:2=1.5/0"
                                                      << "5/5 2.5/2.5";
    }
    // A step of 'route=1' deletes the line's second task before any save, so the first task's end
    // closes the line. The norm steps work as in raisedNormIsWrittenOff.
    void loweredNormReleasedWhenTheLineIsDone()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, stock);
        QFETCH(QString, issued);
        launchedLine();
        for (const QString &step : steps) {
            if (step == QLatin1String("route=1")) {
                db->exec(QStringLiteral("delete from mnf_proc_tech.tp_operation where app_spec_id=10 and orderby=2"));
            } else if (step.contains(QLatin1Char('='))) {
                const QString column = step.startsWith(QLatin1String("massa")) ? QStringLiteral("massa") : QStringLiteral("ral_cons");
                db->exec(QStringLiteral("update cmn_inventory_items.inventory_items set %1=%2 where id=3")
                             .arg(column, step.section(QLatin1Char('='), 1).replace(QLatin1Char(','), QLatin1Char('.'))));
            } else {
                // Each save is made while the line is still open (state 2).
                QCOMPARE(one(QStringLiteral("select state from mnf_app.app_spec where id=10")), QStringLiteral("2"));
                QVERIFY(shiftwork::saveNew(dm(), record(step)).shortage.isEmpty());
            }
        }
        // Every step list finishes the line, which moves it to state 3.
        QCOMPARE(one(QStringLiteral("select state from mnf_app.app_spec where id=10")), QStringLiteral("3"));
        const QString stockNow = QStringLiteral(
            "select string_agg(id_stock||':'||id_ii||'='||count::float8||'/'||reserve::float8, ' ' order by id_stock, id_ii) "
            "from stk_stocks.stock");
        // For "mass lowered", 5 × 1 = 5 are taken and the unused 5 are released when the line
        // closes: 25/0 with the issue row cut to 5/5. For "lowered halfway", 3 × 2 + 2 × 1 = 8
        // gives 22/0 and 8/8.
        QCOMPARE(one(stockNow), stock);
        QCOMPARE(one(QStringLiteral("select string_agg(cnt_gds::float8||'/'||cnt_written::float8, ' ' order by id) from "
                                    "stk_stocks.spec_out")),
                 issued);
        // When a row shrank, the cost follows the issue rows: for "mass lowered", 5 × 80 + 2.5 ×
        // 200 = 900. The unchanged rows keep the launch's 0.
        const bool changed = issued != QLatin1String("10/10 2.5/2.5");
        QCOMPARE(one(QStringLiteral("select gds_price::float8 from mnf_app.app_spec where id=10")),
                 changed ? one(QStringLiteral("select sum(price*cnt_gds)::float8 from stk_stocks.spec_out")) : QStringLiteral("0"));
        orderflow::resetWork(dm(), 10);
        const QString sheet = issued.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('/'), 0, 0);
        const QString paint = issued.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0);
        // The reset returns what was taken and reserves it again as the rows say. For "mass
        // lowered", 5/5 gives 30 with 5 reserved.
        QCOMPARE(one(stockNow), QStringLiteral("1:1=50/0 2:1=30/%1 2:2=4/%2").arg(sheet, paint));
    }

    // Two masters writing off a raised norm from one warehouse at once: the free stock goes to
    // one of them, the other is told; both records are saved and the stock stays at zero.
    void raisedNormTwoMastersOneWarehouse()
    {
        launchedLine();
        db->exec(QStringLiteral(
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (3,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state, accept) values (11,3,3,5,0,1,2,true);"
            "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) values (11,1,1,5,1),(11,1,3,5,2);"
            "insert into stk_stocks.spec_out(id_gds, id_stock_out, id_stock_res, cnt_gds, price, accept, id_app_doc, id_app_spec) "
            "values (1,2,2,10,80,true,3,11);"
            "update stk_stocks.stock set reserve=20 where id_stock=2 and id_ii=1;"  // 10 free
            "update cmn_inventory_items.inventory_items set massa=4 where id=3"));  // 20 a line
        shiftwork::NewRecord a = record(QStringLiteral("5")), b = record(QStringLiteral("5"), QStringLiteral("0"),
                                                                      QStringLiteral("4"), 2);
        b.line = 11;
        QString f1, f2, told1, told2;
        // Both saves wait behind the lock on warehouse 2's sheet row and are released together.
        testenv::race(db->name(), QStringLiteral("select id from stk_stocks.stock where id_stock=2 and id_ii=1 for update"),
                      [a, &told1](DataModule &m) { told1 = shiftwork::saveNew(m, a).shortage; },
                      [b, &told2](DataModule &m) { told2 = shiftwork::saveNew(m, b).shortage; }, &f1, &f2);
        QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(f1 + f2));
        // Only one side got the free 10; the other reports a shortage of the same 10.
        QCOMPARE(int(told1.isEmpty()) + int(told2.isEmpty()), 1);
        QVERIFY2((told1 + told2).contains(QStringLiteral("«Лист» — 10 кг")), qPrintable(told1 + told2));
        // Six records: the 4 seeded plus one per master, since a shortage does not stop a save.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena")), 6);
        QCOMPARE(one(QStringLiteral("select count::float8||'/'||reserve::float8 from stk_stocks.stock where id_stock=2 and "
                                    "id_ii=1")),
                 QStringLiteral("0/0"));
        // 20 for the first line plus 10 for the second (its reserve only), so 30.
        QCOMPARE(one(QStringLiteral("select sum(cnt_written)::float8 from stk_stocks.spec_out where id_gds=1")), QStringLiteral("30"));
    }

private:
    // Every timesheet cell against its shift records: "w_id/shift/date: booked≠recorded" for each
    // cell that differs, empty when all agree.
    QString timesheetMismatches()
    {
        // Builds "h.d1,h.d2,…,h.d31" so that the SQL array can index a row's day column by number.
        QString days;
        for (int d = 1; d <= 31; ++d)
            days += (d > 1 ? QStringLiteral(",") : QString()) + QStringLiteral("h.d%1").arg(d);
        // booked gives one row per h_tabel row and day up to the month's last day (month start + 1
        // month − 1 day, so 30 in November). recorded sums the hours of all smena rows, hidden
        // ones included, per worker, shift and date. The full join catches both cells without
        // records and records without a cell, counting the missing side as 0, as in
        // "1/1/2026-11-02: 4≠8".
        return one(QStringLiteral(
                       "with booked as (select h.w_id, h.smena, make_date(h.year, h.month, d) as data, (array[%1])[d] as hours "
                       "from accounts_dep.h_tabel h, generate_series(1, 31) d where d <= extract(day from make_date(h.year, "
                       "h.month, 1) + interval '1 month' - interval '1 day')), recorded as (select w_id, smena, data, "
                       "sum(time) as hours from accounts_dep.smena group by w_id, smena, data) select string_agg(w_id||'/'||"
                       "smena||'/'||data||': '||coalesce(b.hours, 0)||'≠'||coalesce(r.hours, 0), ', ') from booked b full "
                       "join recorded r using (w_id, smena, data) where coalesce(b.hours, 0) <> coalesce(r.hours, 0)")
                       .arg(days));
    }
    // Every day cell that holds hours, as one text.
    QString bookedCells()
    {
        QString days;
        for (int d = 1; d <= 31; ++d)
            days += (d > 1 ? QStringLiteral(",") : QString()) + QStringLiteral("h.d%1").arg(d);
        // Only cells other than 0 are listed, in a fixed order, so two calls compare as plain
        // text, for example "1/1/2026-11-2=4".
        return one(QStringLiteral("select string_agg(w_id||'/'||smena||'/'||year||'-'||month||'-'||d||'='||(array[%1])[d], ' ' "
                                  "order by year, month, w_id, smena, d) from accounts_dep.h_tabel h, generate_series(1, 31) d "
                                  "where (array[%1])[d] <> 0")
                       .arg(days));
    }

private slots:
    // Two workstations booking one timesheet cell: a save of worker 1 (4 h on line 20) against
    // another save (3 h on line 21), a work reset of line 22 taking his 5 h away, a change of his
    // record on line 22 from 2 h to 6 h, or the split of worker 2's 5 h record on line 22 with
    // him. Lined up behind the rows each claims first, or behind the cell's month row itself
    // (both past their own work and about to book), or on a month whose row neither finds yet;
    // released together, again and again: after each, every cell equals its records' hours,
    // and the month rebuilt gives the same cells.
    void timesheetCellNeverLosesHours_data()
    {
        // Nine rows: one on a fresh month, plus each opponent lined up on its claims and on the
        // cell. The cell rows run 2 rounds, the others 6.
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("hold");
        QTest::addColumn<int>("rounds");
        QTest::newRow("save vs save, the month's row new") << "save" << "fresh" << 6;
        for (const char *theirs : {"save", "work reset", "hours change", "brigade split"}) {
            QTest::addRow("save vs %s, lined up on their claims", theirs) << theirs << "claims" << 6;
            QTest::addRow("save vs %s, lined up on the cell", theirs) << theirs << "cell" << 2;
        }
    }
    void timesheetCellNeverLosesHours()
    {
        QFETCH(QString, theirs);
        QFETCH(QString, hold);
        QFETCH(int, rounds);
        db->exec(QStringLiteral(
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (20,1,1),(21,1,1),(22,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state, accept) values "
            "(20,20,4,1000,0,1,2,true),(21,21,4,1000,0,1,2,true),(22,22,4,1000,0,1,2,true);"
            "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) values "
            "(20,2,2,1000,1),(21,2,2,1000,1),(22,2,2,1000,1);"
            "select accounts_dep.book_h_tabel(w_id, data, smena) from accounts_dep.smena"));
        QCOMPARE(timesheetMismatches(), QString());
        QSet<QPair<int, int>> months;
        for (int round = 0; round < rounds; ++round) {
            // A fresh row uses 5 March of 2030, 2031, and so on, so each round's month has no
            // h_tabel row yet. The other rows use 2–7 November 2026, one date per round.
            const QDate day = hold == QLatin1String("fresh") ? QDate(2030 + round, 3, 5) : QDate(2026, 11, 2 + round);
            months.insert({day.month(), day.year()});
            const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
            shiftwork::NewRecord mine;
            mine.worker = 1;
            mine.line = 20;
            mine.qty = QStringLiteral("1");
            mine.hours = QStringLiteral("4");
            mine.day = day;
            std::function<void(DataModule &)> other;
            QString claim = QStringLiteral("select 1 from mnf_app.app_spec a where a.id in (20, 21) for update");
            if (theirs == QLatin1String("save")) {
                shiftwork::NewRecord r = mine;
                r.line = 21;
                r.hours = QStringLiteral("3");
                other = [r](DataModule &m) { shiftwork::saveNew(m, r); };
            } else if (theirs == QLatin1String("work reset")) {
                db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, "
                                        "id_doc, id_doc_item) values (1,4,2,5,1,'%1',1,5,22,22);"
                                        "select accounts_dep.book_h_tabel(1, '%1', 1)").arg(date));
                other = [](DataModule &m) { orderflow::resetWork(m, 22); };
                claim = QStringLiteral("select 1 from mnf_app.app_spec a where a.id in (20, 22) for update");
            } else {
                const bool split = theirs == QLatin1String("brigade split");
                // For a split, the inserted record is worker 2's 5 h, and person_temp names worker
                // 1 as the brigade member it is divided with. For an hours change, it is worker
                // 1's own 2 h record.
                const qint64 rec = db->scalar(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, "
                                                             "smena, time, id_doc, id_doc_item) values (%1,4,2,5,2,'%2',1,%3,"
                                                             "22,22) returning id")
                                                  .arg(split ? 2 : 1)
                                                  .arg(date)
                                                  .arg(split ? 5 : 2))
                                       .toLongLong();
                db->exec(QStringLiteral("select accounts_dep.book_h_tabel(%1, '%2', 1)").arg(split ? 2 : 1).arg(date));
                if (split) {
                    db->exec(QStringLiteral("insert into accounts_dep.person_temp(id_smena, id_person) values (%1, 1)").arg(rec));
                    other = [rec](DataModule &m) {
                        m.transaction([&] { m.execute(sql::Sql("select accounts_dep.divide_between_person(") << sql::key(rec) << ")"); });
                    };
                } else {
                    const auto seen = sql::RowVersion::seen(
                        db->scalar(QStringLiteral("select xmin::text from accounts_dep.smena where id=%1").arg(rec)).toString());
                    // The change keeps worker 1 and sets 6 h, replacing the 2.
                    other = [rec, seen](DataModule &m) { shiftwork::change(m, rec, seen, 1, QStringLiteral("6")); };
                }
                claim = QStringLiteral("select 1 from mnf_app.app_spec a, accounts_dep.smena s where a.id = 20 and s.id = %1 for "
                                       "update").arg(rec);
            }
            if (hold == QLatin1String("cell")) {
                // Booking first creates the month's row, so the claim can lock the very cell row
                // both sides must book into.
                db->exec(QStringLiteral("select accounts_dep.book_h_tabel(1, '%1', 1)").arg(date));
                claim = QStringLiteral("select 1 from accounts_dep.h_tabel where w_id=1 and smena=1 and month=%1 and year=%2 for "
                                       "update").arg(day.month()).arg(day.year());
            }
            QString f1, f2;
            testenv::race(db->name(), claim, [mine](DataModule &m) { shiftwork::saveNew(m, mine); }, other, &f1, &f2);
            QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(QStringLiteral("round %1: %2 %3").arg(round).arg(f1, f2)));
            QVERIFY2(timesheetMismatches().isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(timesheetMismatches())));
            // Worker 1's hours for the date are 4 plus the other side's: save +3, hours change 6
            // in place of 2, split +5, and reset 0.
            const int expected = 4 + (theirs == QLatin1String("save") ? 3 : theirs == QLatin1String("hours change") ? 6
                                      : theirs == QLatin1String("brigade split") ? 5 : 0);
            QCOMPARE(count(QStringLiteral("select sum(time) from accounts_dep.smena where w_id=1 and smena=1 and data='%1'")
                               .arg(date)),
                     expected);
        }
        // the month rebuilt from the records gives the cells the bookings gave
        const QString booked = bookedCells();
        // Rebuilds every month the rounds touched; the cells must match what the live bookings
        // left.
        for (const auto &[month, year] : months)
            timesheet::rebuild(dm(), month, year);
        QCOMPARE(bookedCells(), booked);
    }

    // Two work resets at once whose lines' records cross the same worker's cells: line 22 holds
    // his shift 2 of 1 October and shift 1 of 2 October, line 23 the other way round (and, in
    // the second case, a cell of the next month too). Released together again and again: neither
    // waits for the other crosswise (no deadlock refusal), and every cell equals the hours of the
    // records that remain.
    void severalCellsBookedWithoutDeadlock_data()
    {
        // Each record is (date, shift, hours) of worker 1; the two lines visit the same cells in
        // opposite orders.
        QTest::addColumn<QString>("records22");  // (date, shift, hours), …
        QTest::addColumn<QString>("records23");
        QTest::newRow("shifts crossing") << "('2026-10-01',2,3),('2026-10-02',1,3)" << "('2026-10-01',1,2),('2026-10-02',2,2)";
        QTest::newRow("shifts and months crossing") << "('2026-10-31',2,3),('2026-11-01',1,3),('2026-10-02',1,1)"
                                                    << "('2026-11-01',2,2),('2026-10-31',1,2),('2026-10-02',2,1)";
    }
    void severalCellsBookedWithoutDeadlock()
    {
        QFETCH(QString, records22);
        QFETCH(QString, records23);
        db->exec(QStringLiteral(
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (22,1,1),(23,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state, accept) values "
            "(22,22,4,1000,0,1,2,true),(23,23,4,1000,0,1,2,true);"
            "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) values (22,2,2,1000,1),(23,2,2,1000,1)"));
        // Each round inserts both lines' records again, since the reset deletes them.
        const int rounds = 6;
        for (int round = 0; round < rounds; ++round) {
            for (const auto &[line, rows] : {std::pair<int, QString>{22, records22}, {23, records23}})
                db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, id_doc, "
                                        "id_doc_item) select 1, 4, 2, 5, 1, d::date, s, h, %1, %1 from (values %2) r(d, s, h)")
                             .arg(line)
                             .arg(rows));
            // his records of other lines on those days stay
            db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, id_doc, id_doc_item) "
                                    "values (1,4,2,5,1,'2026-10-01',1,1,1,2),(1,4,2,5,1,'2026-10-02',2,1,1,2);"
                                    "select accounts_dep.book_h_tabel(w_id, data, smena) from (select distinct w_id, data, smena from "
                                    "accounts_dep.smena) c order by w_id, date_trunc('month', data), smena, data"));
            // The booking just above covers every distinct cell in order of worker, month, shift
            // and date. The two rows on other lines are added again each round and accumulate an
            // hour per round, and the cells must still match.
            QCOMPARE(timesheetMismatches(), QString());
            QString f1, f2;
            // Both resets wait behind the locks on app_spec 22 and 23 and then run together.
            testenv::race(db->name(), QStringLiteral("select 1 from mnf_app.app_spec where id in (22, 23) for update"),
                          [](DataModule &m) { orderflow::resetWork(m, 22); }, [](DataModule &m) { orderflow::resetWork(m, 23); },
                          &f1, &f2);
            QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(QStringLiteral("round %1: %2 %3").arg(round).arg(f1, f2)));
            // Both resets removed all their lines' records.
            QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where id_doc_item in (22, 23)")), 0);
            QVERIFY2(timesheetMismatches().isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(timesheetMismatches())));
            // Puts both lines back to state 2 before the next round resets them again.
            db->exec(QStringLiteral("update mnf_app.app_spec set state=2 where id in (22, 23)"));
        }
    }

    // A day has 24 hours: a save, a change of hours or a brigade split that would take a worker's
    // cell of one date and shift above them is refused, naming the total, and nothing of it is
    // written; one that lowers a cell of older data is not. Worker 1 already has the records
    // `before` (hours, on line 20) on 2 November, shift 1.
    void dayHoldsAtMost24Hours_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("action");  // save N; change N (his last record); split (worker 2's 5 h with him)
        QTest::addColumn<int>("total");       // the cell afterwards
        QTest::addColumn<QString>("refusal");
        // %1 is the cell's total after the refused action.
        const QString over = QStringLiteral("У работника «Иванов И.И.» за 02.11.2026 (смена №1) набирается %1 ч: больше 24 часов "
                                            "в сутки записать нельзя.");
        QTest::newRow("a third record fills the day") << "8,8" << "save 8" << 24 << "";
        // 8 + 8 + 9 = 25 is refused, and the cell stays at 16.
        QTest::newRow("a third record beyond it") << "8,8" << "save 9" << 16 << over.arg(25);
        QTest::newRow("a record of a whole day beyond it") << "8" << "save 24" << 8 << over.arg(32);
        // Changing the last record from 3 h to 5 h gives 20 + 5 = 25, so it is refused and stays
        // at 23.
        QTest::newRow("hours changed beyond it") << "20,3" << "change 5" << 23 << over.arg(25);
        QTest::newRow("hours changed within it") << "20,3" << "change 4" << 24 << "";
        // 20 + 10 is already 30. Changing 10 to 5 gives 25, still over 24 but lower than before,
        // so it is accepted.
        QTest::newRow("older data over it, hours lowered") << "20,10" << "change 5" << 25 << "";
        // Worker 1 gets 5 h of worker 2's record: 20 + 5 = 25 is refused, while 19 + 5 = 24 in the
        // next row passes.
        QTest::newRow("a brigade split beyond it") << "20" << "split" << 20 << over.arg(25);
        QTest::newRow("a brigade split within it") << "19" << "split" << 24 << "";
    }
    // Runs each action through userAction, which returns false on a refusal and shows its text. On
    // a refusal the records must be unchanged.
    void dayHoldsAtMost24Hours()
    {
        QFETCH(QString, before);
        QFETCH(QString, action);
        QFETCH(int, total);
        QFETCH(QString, refusal);
        db->exec(QStringLiteral(
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (20,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state, accept) values (20,20,4,1000,0,1,2,true);"
            "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) values (20,2,2,1000,1)"));
        qint64 last = 0;
        // last keeps the id of the last record inserted, the one the change action edits.
        for (const QString &h : before.split(QLatin1Char(',')))
            last = db->scalar(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, id_doc, "
                                             "id_doc_item) values (1,4,2,5,1,'2026-11-02',1,%1,20,20) returning id").arg(h))
                       .toLongLong();
        // as older data may hold it: booked without the bound
        db->exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, month, year, smena, d2) values (1,11,2026,1,%1)")
                     .arg(count(QStringLiteral("select sum(time) from accounts_dep.smena where w_id=1 and data='2026-11-02'"))));
        qint64 brigade = 0;
        if (action == QLatin1String("split")) {
            brigade = db->scalar(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, "
                                                "id_doc, id_doc_item) values (2,4,2,5,2,'2026-11-02',1,5,20,20) returning id")).toLongLong();
            db->exec(QStringLiteral("select accounts_dep.book_h_tabel(2, '2026-11-02', 1);"
                                    "insert into accounts_dep.person_temp(id_smena, id_person) values (%1, 1)").arg(brigade));
        }
        // Snapshot of all records, compared after a refusal to show that nothing of it was
        // written.
        const QString records = one(QStringLiteral("select string_agg(w_id||':'||time||':'||kol_vo::float8, ' ' order by id) from "
                                                   "accounts_dep.smena"));
        const bool ok = userAction(dm(), [&] {
            if (action.startsWith(QLatin1String("save"))) {
                shiftwork::NewRecord r;
                r.worker = 1;
                r.line = 20;
                r.qty = QStringLiteral("1");
                r.hours = action.section(QLatin1Char(' '), 1);
                r.day = QDate(2026, 11, 2);
                shiftwork::saveNew(dm(), r);
            } else if (action.startsWith(QLatin1String("change"))) {
                const auto seen = sql::RowVersion::seen(
                    db->scalar(QStringLiteral("select xmin::text from accounts_dep.smena where id=%1").arg(last)).toString());
                shiftwork::change(dm(), last, seen, 1, action.section(QLatin1Char(' '), 1));
            } else {
                dm().execute(sql::Sql("select accounts_dep.divide_between_person(") << sql::key(brigade) << ")");
            }
        });
        QCOMPARE(ok, refusal.isEmpty());
        if (!ok) {
            QCOMPARE(sh->lastText(), refusal);
            QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||time||':'||kol_vo::float8, ' ' order by id) from "
                                        "accounts_dep.smena")),
                     records);
        }
        // The cell and the records agree on the total, whether the action was refused or not.
        QCOMPARE(count(QStringLiteral("select d2 from accounts_dep.h_tabel where w_id=1 and month=11 and year=2026 and smena=1")), total);
        QCOMPARE(count(QStringLiteral("select sum(time) from accounts_dep.smena where w_id=1 and data='2026-11-02' and smena=1")), total);
    }

    // Two masters saving 13 h each for one worker, date and shift at once: the second to book
    // sees 26 hours and is refused; the cell holds the first one's 13.
    void twoSavesBeyondADayAtOnce()
    {
        db->exec(QStringLiteral(
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (20,1,1),(21,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state, accept) values "
            "(20,20,4,1000,0,1,2,true),(21,21,4,1000,0,1,2,true);"
            "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) values (20,2,2,1000,1),(21,2,2,1000,1);"
            "select accounts_dep.book_h_tabel(w_id, data, smena) from accounts_dep.smena"));
        // Four rounds on 2–5 November, so each round starts from an empty cell.
        for (int round = 0; round < 4; ++round) {
            const QDate day(2026, 11, 2 + round);
            auto save = [day](int line) {
                return [day, line](DataModule &m) {
                    shiftwork::NewRecord r;
                    r.worker = 1;
                    r.line = line;
                    r.qty = QStringLiteral("1");
                    r.hours = QStringLiteral("13");
                    r.day = day;
                    shiftwork::saveNew(m, r);
                };
            };
            QString f1, f2;
            testenv::race(db->name(), QStringLiteral("select 1 from mnf_app.app_spec where id in (20, 21) for update"), save(20),
                          save(21), &f1, &f2);
            // One save fails: 13 + 13 = 26 exceeds the day, and only the first's 13 remain.
            QCOMPARE(int(f1.isEmpty()) + int(f2.isEmpty()), 1);
            QVERIFY2((f1 + f2).contains(QStringLiteral("набирается 26 ч: больше 24 часов в сутки записать нельзя.")), qPrintable(f1 + f2));
            QCOMPARE(count(QStringLiteral("select sum(time) from accounts_dep.smena where w_id=1 and data='%1'").arg(day.toString(Qt::ISODate))),
                     13);
            QCOMPARE(timesheetMismatches(), QString());
        }
    }

    // The demo enterprise's shift records are in its timesheet from the start.
    // The demo enterprise's shift records are in its timesheet from the start, and are what the
    // entry window would accept: pieces within their task, rejects within the pieces, hours
    // within a day, each task's progress the sum of its records.
    void demoRecordsAreBooked()
    {
        // Replaces the seeded database with the demo one; cleanup's stop() ends it afterwards.
        stop();
        start(TestDb::demo());
        QVERIFY(count(QStringLiteral("select count(*) from accounts_dep.smena")) > 0);
        // Every demo record would pass the entry checks: pieces and rejects not negative, rejects
        // within pieces, and hours within 0–24.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where kol_vo < 0 or brak < 0 or brak > kol_vo "
                                      "or time not between 0 and 24")),
                 0);
        // Lists every task whose done exceeds its count or differs from the pieces of its records.
        // An empty result means none.
        QCOMPARE(one(QStringLiteral("select string_agg(t.app_spec_id||'/'||t.operation_id, ' ') from mnf_proc_tech.tp_operation t "
                                    "where t.done > t.cnt or t.done <> (select coalesce(sum(s.kol_vo), 0) from accounts_dep.smena "
                                    "s where s.id_doc_item = t.app_spec_id and s.o_id = t.operation_id)")),
                 QString());
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.h_tabel")),
                 count(QStringLiteral("select count(distinct (w_id, smena, extract(month from data))) from accounts_dep.smena")));
        QCOMPARE(timesheetMismatches(), QString());
    }

    // The entry window: an emptied count saves hours without pieces; a raised norm's shortage is
    // a warning over the window; a brigade statement the server refuses reads "Невозможно
    // сохранить данные в БД!" with the reason below, and the brigade stays for another try.
    void entryWindowTellsTheMaster()
    {
        launchedLine();
        // Gives every person a staff position, department and role, so the workers can be picked
        // from the list form.
        db->exec(QStringLiteral("insert into adm_role.roles(id, s_caption) values (1,'Рабочий');"
                                "insert into hrms_staffpos.staffpos(id, s_caption, id_department) values (1,'Сварщик',1);"
                                "insert into cmn_contractor.person(id, s_caption) values (3,'Сидоров С.С.');"
                                "update cmn_contractor.person set id_staffpos=1, id_department=1, id_role=1"));
        dm().setLockTimeout(300);
        ShiftJournalWindow *j = w<ShiftJournalWindow>();
        j->windowShown();
        j->dateEdit->setDate(QDate(2026, 12, 10));
        // Registers a handler for the next list form; it picks person id and, if deletedMeanwhile
        // is set, runs that SQL after locating the row but before choosing it. It must be
        // registered before the call that opens the list.
        auto pickPerson = [this](int id, const QString &deletedMeanwhile = QString()) {
            inside<ListForm>([this, id, deletedMeanwhile](ListForm *l) {
                QVERIFY(l->dataset().locate(QStringLiteral("id"), id));
                if (!deletedMeanwhile.isEmpty())
                    db->exec(deletedMeanwhile);
                l->changeOrChooseRow();
            });
        };
        auto chooseLine = [&](ShiftRecordEditor *f) {
            f->productBox->setKeyValue(3);
            f->chooseProduct();
            f->lineBox->setKeyValue(10);
            f->chooseLine();
            pickPerson(1);
            f->chooseWorker();
        };
        inside<ShiftRecordEditor>([&](ShiftRecordEditor *f) {
            chooseLine(f);
            // An emptied count saves 0 pieces with the 2 hours and shows "0" afterwards.
            f->quantityBox->clear();  // set-up: hours, no pieces
            f->hoursBox->setText(QStringLiteral("2"));
            f->saveRecord();
            QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
            QVERIFY(f->rec_id > 0);
            QCOMPARE(f->quantityBox->text(), QStringLiteral("0"));
        });
        j->addRecord();
        // The first record had 0 pieces and took nothing, so 10 are still reserved and 20 free: 30
        // against 40, so 10 are short.
        db->exec(QStringLiteral("update cmn_inventory_items.inventory_items set massa=20 where id=3"));  // 2 pieces: 40 of 30
        inside<ShiftRecordEditor>([&](ShiftRecordEditor *f) {
            chooseLine(f);
            f->quantityBox->setText(QStringLiteral("2"));
            f->hoursBox->setText(QStringLiteral("4"));
            f->saveRecord();
            QVERIFY(f->rec_id > 0);
            QCOMPARE(sh->messages.size(), 1);
            QCOMPARE(sh->messages.last().caption, QStringLiteral("Внимание"));
            QCOMPARE(sh->messages.last().parent, f);
            QVERIFY2(sh->lastText().contains(QStringLiteral("«Лист» — 10 кг (склад «Склад 2»)")), qPrintable(sh->lastText()));
            // Person 3 is deleted between locating and choosing, so the server refuses the brigade
            // member and the brigade stays empty.
            pickPerson(3, QStringLiteral("delete from cmn_contractor.person where id=3"));
            f->addBrigadeWorker();
            QCOMPARE(sh->messages.size(), 2);
            QVERIFY2(sh->lastText().startsWith(QStringLiteral("Невозможно сохранить данные в БД!\n\nВыбранная запись раздела "
                                                              "«Работники» не найдена")),
                     qPrintable(sh->lastText()));
            QCOMPARE(f->fio_smena_gds->recordCount(), 0);
            pickPerson(2);
            f->addBrigadeWorker();
            // A second pick of the same worker is refused in the window, and the brigade still
            // holds one member.
            pickPerson(2);  // the same worker again
            f->addBrigadeWorker();
            QCOMPARE(sh->messages.size(), 3);
            QCOMPARE(sh->lastText(), QStringLiteral("«Петров П.П.» уже в бригаде."));
            QCOMPARE(f->fio_smena_gds->recordCount(), 1);
            {
                // Another connection holds the record's row lock until the block ends, so
                // saveBrigade is refused. The brigade list keeps its member for another try.
                testenv::LockHolder other(db->name(), QStringLiteral("select id from accounts_dep.smena where id=%1 for update")
                                                          .arg(f->rec_id));
                f->saveBrigade();
            }
            QCOMPARE(sh->messages.size(), 4);
            QVERIFY2(sh->lastText().startsWith(QStringLiteral("Невозможно сохранить данные в БД!\n\nЗапись сейчас изменяет "
                                                              "другой пользователь")),
                     qPrintable(sh->lastText()));
            QCOMPARE(f->fio_smena_gds->recordCount(), 1);
            // With the lock released at the end of the block, the same brigade saves without a new
            // message.
            f->saveBrigade();
            QCOMPARE(sh->messages.size(), 4);
        });
        // Opens the editor, which runs the handler registered above.
        j->addRecord();
        // The 2 pieces were split 1/1 between worker 1 and brigade member 2, each with the
        // record's 4 h, next to worker 1's 0-piece 2 h record.
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||kol_vo::float8||':'||time, ' ' order by w_id, kol_vo) from "
                                    "accounts_dep.smena where id_doc_item=10")),
                 QStringLiteral("1:0:2 1:1:4 2:1:4"));
        // Worker 1 has 2 + 4 = 6 h; worker 2 has 4.
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||d10, ' ' order by w_id) from accounts_dep.h_tabel")),
                 QStringLiteral("1:6 2:4"));
        // The 40 kg write-off used all of warehouse 2's sheet.
        QCOMPARE(one(QStringLiteral("select count::float8 from stk_stocks.stock where id_stock=2 and id_ii=1")), QStringLiteral("0"));
    }

    // The entry window's lists read quantities as the lists do: comma, no needless zeros.
    void entryListsShowQuantitiesAsLists()
    {
        launchedLine();
        db->exec(QStringLiteral("update mnf_app.app_spec set done=3.5 where id=10; update mnf_app.app_spec set state=3 where id=1"));
        ShiftRecordEditor *f = w<ShiftRecordEditor>();
        f->prepareNew(QDate(2026, 12, 10));
        f->productBox->setKeyValue(3);
        QCOMPARE(f->productBox->currentText(), QStringLiteral("Рама - 1,5 шт"));
        f->chooseProduct();
        f->lineBox->setKeyValue(10);
        QVERIFY2(f->lineBox->currentText().startsWith(QStringLiteral("Рама - 1,5 шт, ЗВП №2 от ")),
                 qPrintable(f->lineBox->currentText()));
        f->chooseLine();
        QCOMPARE(f->quantityBox->text(), QStringLiteral("1,5"));
    }

    // Material use of a record of 4 cabinets: sheet normed at 2 a piece (8), paint by the
    // product's colour quantity 0.25 (1); the rest of the norm offered, more asked, none refused,
    // two entries at once never both past the norm.
    void materialUse()
    {
        launchedLine();
        db->exec(QStringLiteral("insert into cmn_gds_and_srv.gds_attr(i_id, f_color_qty) values (3, 0.25)"));
        // A record of 4 pieces. The sheet norm is 4 × 2 = 8; the colour quantity of 0.25 sets the
        // paint norm to 4 × 0.25 = 1.
        const qint64 rec = shiftwork::saveNew(dm(), record(QStringLiteral("4"))).id;
        ShiftRecordEditor *entry = w<ShiftRecordEditor>();
        MaterialUseEditor *f = entry->materialEditor;
        auto choose = [&](int material) {
            f->openFor(rec);
            f->materialBox->setKeyValue(material);
            f->chooseMaterial();
        };
        choose(1);
        QCOMPARE(f->quantityBox->text(), QStringLiteral("8"));
        f->quantityBox->setText(QStringLiteral("3"));
        f->save();
        choose(1);
        // 8 − 3 already booked = 5 left to offer.
        QCOMPARE(f->quantityBox->text(), QStringLiteral("5"));
        f->quantityBox->setText(QStringLiteral("6"));
        // Entering 6 exceeds the 5 left, so a question is asked. Answering yes books the rest,
        // making 3 + 5 = 8.
        sh->answers << true;  // book the rest of the norm
        f->save();
        QCOMPARE(one(QStringLiteral("select sum(f_qty_use)::float8 from accounts_dep.smena_gds_use where id_gds_use=1")), QStringLiteral("8"));
        choose(1);
        QCOMPARE(f->quantityBox->text(), QStringLiteral("0"));
        f->quantityBox->setText(QStringLiteral("1"));
        // Answering no saves nothing; that is the second question asked.
        sh->answers << false;
        f->save();
        QCOMPARE(sh->questions.size(), 2);
        choose(2);  // paint
        QCOMPARE(f->quantityBox->text(), QStringLiteral("1"));
        // remainders as the lists show quantities
        QCOMPARE(f->freeLabel->text(), QStringLiteral("RAL 7035 - 1,5 кг"));
        QCOMPARE(f->reservedLabel->text(), QStringLiteral("RAL 7035 - 2,5 кг"));
        f->quantityBox->setText(QStringLiteral("0"));
        f->save();
        QCOMPARE(sh->lastText(), QStringLiteral("Расход ТМЦ не может быть 0!"));
        // Only the two sheet rows (3 and 5) exist: the refused answer and the zero saved nothing.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena_gds_use")), 2);

        // two entries of 0.6 paint at once against a norm of 1
        QString f1, f2;
        // Both sides wait on the record's row lock. 0.6 + 0.6 = 1.2 exceeds the norm of 1, so the
        // second to book is refused with the comma-formatted amounts.
        testenv::race(db->name(), QStringLiteral("select id from accounts_dep.smena where id=%1 for update").arg(rec),
                      [rec](DataModule &m) { shiftwork::addMaterialUse(m, rec, 2, true, 0.6); },
                      [rec](DataModule &m) { shiftwork::addMaterialUse(m, rec, 2, true, 0.6); }, &f1, &f2);
        QCOMPARE(int(f1.isEmpty()) + int(f2.isEmpty()), 1);
        QCOMPARE(f1 + f2, QStringLiteral("Расход ТМЦ больше нормы по записи: уже списано 0,6 из 1."));
        QCOMPARE(one(QStringLiteral("select sum(f_qty_use)::float8 from accounts_dep.smena_gds_use where id_gds_use=2")), QStringLiteral("0.6"));
    }

    // From the journal: a record entered through the entry window, shared with a brigade member,
    // then its worker changed.
    void entryWindowFromTheJournal()
    {
        launchedLine();
        // Gives every person a staff position, department and role, so they can be picked from the
        // list forms.
        db->exec(QStringLiteral("insert into adm_role.roles(id, s_caption) values (1,'Рабочий');"
                                "insert into hrms_staffpos.staffpos(id, s_caption, id_department) values (1,'Сварщик',1);"
                                "update cmn_contractor.person set id_staffpos=1, id_department=1, id_role=1"));
        ShiftJournalWindow *j = w<ShiftJournalWindow>();
        j->windowShown();
        j->dateEdit->setDate(QDate(2026, 12, 10));
        auto pickPerson = [this](int id) {
            inside<ListForm>([id](ListForm *l) {
                QVERIFY(l->dataset().locate(QStringLiteral("id"), id));
                l->changeOrChooseRow();
            });
        };
        inside<ShiftRecordEditor>([&](ShiftRecordEditor *f) {
            f->productBox->setKeyValue(3);
            f->chooseProduct();
            f->lineBox->setKeyValue(10);
            f->chooseLine();
            // The quantity offered is the whole remaining need of the first task, 5; the label
            // shows that task's operation type.
            QCOMPARE(f->quantityBox->text(), QStringLiteral("5"));
            QCOMPARE(f->operationLabel->text(), QStringLiteral("Сварка"));
            f->saveRecord();
            // Saving without a worker is refused until one is chosen.
            QCOMPARE(sh->lastText(), QStringLiteral("Все поля должны быть заполнены!"));
            pickPerson(1);
            f->chooseWorker();
            f->quantityBox->setText(QStringLiteral("1,,"));  // half typed: no sum, no failure
            // Unparsable text leaves the sum empty instead of raising an error.
            QVERIFY(f->sumBox->text().isEmpty());
            f->quantityBox->setText(QStringLiteral("2"));
            QCOMPARE(f->sumBox->text(), QStringLiteral("24,69"));  // 2 × 12.345, as the lists show decimals
            f->hoursBox->setText(QStringLiteral("6"));
            f->saveRecord();
            QVERIFY(f->rec_id > 0);
            // The save button is disabled after the save.
            QVERIFY(!f->saveButton->isEnabled());
            pickPerson(1);  // the record's own worker: not added
            f->addBrigadeWorker();
            pickPerson(2);
            f->addBrigadeWorker();
            // Only worker 2 joined the brigade.
            QCOMPARE(f->fio_smena_gds->recordCount(), 1);
            f->saveBrigade();
        });
        // Opens the editor, which runs the handler registered above.
        j->addRecord();
        // The 2 pieces were split 1/1 between worker 1 and brigade member 2, each with the 6 h.
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||kol_vo::float8||':'||time, ' ' order by w_id) from "
                                    "accounts_dep.smena where id_doc_item=10")),
                 QStringLiteral("1:1:6 2:1:6"));
        QCOMPARE(one(QStringLiteral("select done::float8 from mnf_app.app_spec where id=10")), QStringLiteral("2"));
        // The list holds the two new records.
        QCOMPARE(dm().firstShiftRecords.recordCount(), 2);
        // a change: another worker for the first record, the hours with him
        QVERIFY(dm().firstShiftRecords.locate(QStringLiteral("w_id"), 1));
        // Opened by changeRecord on the current record, worker 1's; the quantity is locked in a
        // change.
        inside<ShiftRecordEditor>([&](ShiftRecordEditor *f) {
            QCOMPARE(f->worker_id, 1);  // the record's own worker
            QVERIFY(!f->quantityBox->isEnabled());
            db->exec(QStringLiteral("insert into cmn_contractor.person(id, s_caption, id_staffpos, id_department, id_role) "
                                    "values (3,'Сидоров С.С.',1,1,1)"));
            pickPerson(3);
            f->chooseWorker();
            f->hoursBox->setText(QStringLiteral("7"));
            f->saveRecord();
        });
        // Opens the editor for the current record, which runs the handler above.
        j->changeRecord();
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||time, ' ' order by w_id) from accounts_dep.smena where "
                                    "id_doc_item=10")),
                 QStringLiteral("2:6 3:7"));
        // Worker 1's row stays in h_tabel with 0 h in d10; the 7 h went to worker 3.
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||d10, ' ' order by w_id) from accounts_dep.h_tabel")),
                 QStringLiteral("1:0 2:6 3:7"));
    }
};

// Generates main() for the class. The .moc include below is needed because a Q_OBJECT class is
// defined in this .cpp.
QTEST_MAIN(TestShopfloor)
#include "tst_shopfloor.moc"
