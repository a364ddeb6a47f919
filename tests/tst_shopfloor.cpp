#include "appfixture.h"
#include "core/errors.h"
#include "shopfloor/journal.h"
#include "shopfloor/materialuse.h"
#include "shopfloor/shiftentry.h"
#include "ui/listform.h"
#include "ui/widgets.h"
#include "shopfloor/shiftwork.h"
#include "ui/grid.h"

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
    void initTestCase() { setClientLocale(); }
    void init()
    {
        start();
        seed();
    }
    void cleanup() { stop(); }

    void shiftsAndDates()
    {
        TForm45 *j = w<TForm45>();
        j->FormShow();
        QCOMPARE(j->DateT->date(), QDate::currentDate());
        QCOMPARE(j->CBox1->isChecked(), QDate::currentDate().dayOfWeek() >= 6);
        QVERIFY(dm().Smena1.isOpen());
        QVERIFY(!dm().Smena2.isOpen());

        j->DateT->setDate(QDate(2026, 12, 9));  // a Wednesday: every list read for it
        QVERIFY(!j->CBox1->isChecked());
        Dataset &s1 = dm().Smena1;
        QCOMPARE(s1.recordCount(), 2);  // the unpainted line's record too; "ta" never
        QVERIFY(s1.locate(QStringLiteral("fio"), QStringLiteral("Иванов И.И.")));
        QCOMPARE(s1.asString(QStringLiteral("summa")), QStringLiteral("98.76"));
        QCOMPARE(s1.asString(QStringLiteral("s_caption_color")), QStringLiteral("RAL 7035"));
        QCOMPARE(s1.asString(QStringLiteral("nmn")), QStringLiteral("Готовая продукция"));
        QVERIFY(s1.locate(QStringLiteral("fio"), QStringLiteral("Петров П.П.")));
        QVERIFY(s1.value(QStringLiteral("s_caption_color")).isNull());
        QCOMPARE(s1.asString(QStringLiteral("nmn")), QStringLiteral("Заготовки"));

        j->RadioButton4->setChecked(true);  // overtime
        QCOMPARE(main->ctx.session.cur_smena, 4);
        QCOMPARE(j->DBGrid2->dataset(), &dm().Smena4);
        QCOMPARE(dm().Smena4.recordCount(), 1);
        QVERIFY(j->RadioButton4->font().bold());
        QVERIFY(!j->RadioButton1->font().bold());

        j->DateT->setDate(QDate(2026, 12, 12));  // a Saturday
        QVERIFY(j->CBox1->isChecked());
        QCOMPARE(dm().Smena4.recordCount(), 0);

        // shown again on overtime: only shift 1's list is read until "Обновить"
        j->FormShow();
        QVERIFY(!dm().Smena4.isOpen());
        j->DateT->setDate(QDate(2026, 12, 9));
        db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time, id_doc, "
                                "id_doc_item, ok) values (2,4,2,5,2,'2026-12-09',4,1,1,2,'no')"));
        QCOMPARE(dm().Smena4.recordCount(), 1);
        j->Button8Click();
        QCOMPARE(dm().Smena4.recordCount(), 2);
    }

    // --- shift work -----------------------------------------------------------------------------

    // The hidden commands: acceptance needs the record's material use; a record is not deleted.
    void acceptAndDelete()
    {
        TForm45 *j = w<TForm45>();
        j->FormShow();
        j->DateT->setDate(QDate(2026, 12, 9));
        db->exec(QStringLiteral("insert into accounts_dep.smena_gds_use(id_smena, id_gds_use, f_qty_use) "
                                "select id, 1, 2 from accounts_dep.smena where w_id=1 and smena=1"));
        j->Button6Click();
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->lastText(), QStringLiteral("Не заведен расход ТМЦ!"));
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||ok, ' ' order by w_id) from accounts_dep.smena where "
                                    "smena=1 and ok<>'ta'")),
                 QStringLiteral("1:ok 2:no"));
        QVERIFY(dm().Smena1.locate(QStringLiteral("w_id"), 1));
        j->Button2Click();  // accepted: "Изменить" opens nothing
        QVERIFY(sh->shown.isEmpty());
        j->Button3Click();
        QVERIFY(sh->lastText().startsWith(QStringLiteral("Запись журнала не удаляется")));
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena")), 4);
    }

private:
    // Line 10: 5 cabinets (2 of sheet and 0.5 of paint a piece) launched on a route of two tasks,
    // the sheet issued from warehouse 2 although warehouse 1 holds it too.
    void launchedLine()
    {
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
    void entryChecks_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("rejects");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the whole need") << "5" << "1" << "8" << "";
        QTest::newRow("one more") << "6" << "0" << "8" << "Количество изделий не может быть больше требуемого!";
        QTest::newRow("nothing") << "0" << "0" << "8" << "Количество должно быть больше нуля.";
        QTest::newRow("more rejects than pieces") << "2" << "3" << "8" << "Брак — целое число от 0 до количества.";
        QTest::newRow("a day has 24 hours") << "2" << "0" << "25" << "Часы — целое число от 0 до 24.";
        QTest::newRow("not a number") << "2,5,1" << "0" << "8" << "«2,5,1» не является числом.";
    }
    void entryChecks()
    {
        QFETCH(QString, qty);
        QFETCH(QString, rejects);
        QFETCH(QString, hours);
        QFETCH(QString, refusal);
        launchedLine();
        QString met;
        try {
            shiftwork::saveNew(dm(), record(qty, rejects, hours));
        } catch (const UserError &e) {
            met = e.text();
        }
        QCOMPARE(met, refusal);
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where id_doc_item=10")), refusal.isEmpty() ? 1 : 0);
    }

    // Through the route: the first task writes the material and paint off where they were issued,
    // the line's counter starts again for the second task, whose end closes the line; fractions
    // and the timesheet cell follow.
    void routeStockAndTimesheet()
    {
        launchedLine();
        shiftwork::saveNew(dm(), record(QStringLiteral("2,5"), QStringLiteral("0"), QStringLiteral("3")));
        QCOMPARE(one(QStringLiteral("select done::float8||'/'||state from mnf_app.app_spec where id=10")), QStringLiteral("2.5/2"));
        QCOMPARE(one(QStringLiteral("select string_agg(id_stock||':'||id_ii||'='||count::float8||'/'||reserve::float8, ' ' order by id_ii, id_stock) "
                                    "from stk_stocks.stock")),
                 QStringLiteral("1:1=50/0 2:1=25/5 2:2=2.75/1.25"));
        shiftwork::saveNew(dm(), record(QStringLiteral("2,5"), QStringLiteral("0"), QStringLiteral("5")));
        QCOMPARE(one(QStringLiteral("select done::float8||'/'||state from mnf_app.app_spec where id=10")), QStringLiteral("0/2"));
        QCOMPARE(one(QStringLiteral("select sum(cnt_written)::float8 from stk_stocks.spec_out")), QStringLiteral("12.5"));
        QCOMPARE(one(QStringLiteral("select d10 from accounts_dep.h_tabel where w_id=1 and smena=1")), QStringLiteral("8"));
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.h_tabel")), 1);  // one row for the month
        const qint64 last = shiftwork::saveNew(dm(), record(QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("1")));
        QCOMPARE(one(QStringLiteral("select done::float8||'/'||state from mnf_app.app_spec where id=10")), QStringLiteral("5/3"));
        QCOMPARE(one(QStringLiteral("select sum(count)::float8 from stk_stocks.stock where id_ii=1")), QStringLiteral("70"));  // later tasks take nothing
        QVERIFY_THROWS_EXCEPTION(ConflictError, shiftwork::saveNew(dm(), record(QStringLiteral("1"))));
        // a change of worker rebooks both workers' cells of the record's own day and shift
        shiftwork::change(dm(), last,
                          sql::RowVersion::seen(one(QStringLiteral("select xmin::text from accounts_dep.smena where id=%1").arg(last))),
                          2, QStringLiteral("4"));
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||d10, ' ' order by w_id) from accounts_dep.h_tabel")),
                 QStringLiteral("1:8 2:4"));
    }

    // Two masters recording the last pieces of one line at once: one is saved, the other told.
    void twoMastersOnOneLine()
    {
        launchedLine();
        QString f1, f2;
        const shiftwork::NewRecord a = record(QStringLiteral("3")), b = record(QStringLiteral("3"), QStringLiteral("0"),
                                                                            QStringLiteral("4"), 2);
        testenv::race(db->name(), QStringLiteral("select id from mnf_app.app_spec where id=10 for update"),
                      [a](TDataModule6 &m) { shiftwork::saveNew(m, a); },
                      [b](TDataModule6 &m) { shiftwork::saveNew(m, b); }, &f1, &f2);
        QCOMPARE(int(f1.isEmpty()) + int(f2.isEmpty()), 1);
        QCOMPARE(f1 + f2, QStringLiteral("Количество изделий не может быть больше требуемого!"));
        QCOMPARE(one(QStringLiteral("select done::float8 from mnf_app.app_spec where id=10")), QStringLiteral("3"));
        QCOMPARE(one(QStringLiteral("select sum(cnt_written)::float8 from stk_stocks.spec_out where id_gds=1")), QStringLiteral("6"));
    }

    // Material use of a record of 4 cabinets: sheet normed at 2 a piece (8), paint by the
    // product's colour quantity 0.25 (1); the rest of the norm offered, more asked, none refused,
    // two entries at once never both past the norm.
    void materialUse()
    {
        launchedLine();
        db->exec(QStringLiteral("insert into cmn_gds_and_srv.gds_attr(i_id, f_color_qty) values (3, 0.25)"));
        const qint64 rec = shiftwork::saveNew(dm(), record(QStringLiteral("4")));
        TForm11 *entry = w<TForm11>();
        TForm24 *f = entry->Form24;
        auto choose = [&](int material) {
            f->openFor(rec);
            f->LCB_id_gds_use->setKeyValue(material);
            f->MaterialChange();
        };
        choose(1);
        QCOMPARE(f->Edit7->text(), QStringLiteral("8"));
        f->Edit7->setText(QStringLiteral("3"));
        f->Button1Click();
        choose(1);
        QCOMPARE(f->Edit7->text(), QStringLiteral("5"));
        f->Edit7->setText(QStringLiteral("6"));
        sh->answers << true;  // book the rest of the norm
        f->Button1Click();
        QCOMPARE(one(QStringLiteral("select sum(f_qty_use)::float8 from accounts_dep.smena_gds_use where id_gds_use=1")), QStringLiteral("8"));
        choose(1);
        QCOMPARE(f->Edit7->text(), QStringLiteral("0"));
        f->Edit7->setText(QStringLiteral("1"));
        sh->answers << false;
        f->Button1Click();
        QCOMPARE(sh->questions.size(), 2);
        choose(2);  // paint
        QCOMPARE(f->Edit7->text(), QStringLiteral("1"));
        f->Edit7->setText(QStringLiteral("0"));
        f->Button1Click();
        QCOMPARE(sh->lastText(), QStringLiteral("Расход ТМЦ не может быть 0!"));
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena_gds_use")), 2);

        // two entries of 0.6 paint at once against a norm of 1
        QString f1, f2;
        testenv::race(db->name(), QStringLiteral("select id from accounts_dep.smena where id=%1 for update").arg(rec),
                      [rec](TDataModule6 &m) { shiftwork::addMaterialUse(m, rec, 2, true, 0.6); },
                      [rec](TDataModule6 &m) { shiftwork::addMaterialUse(m, rec, 2, true, 0.6); }, &f1, &f2);
        QCOMPARE(int(f1.isEmpty()) + int(f2.isEmpty()), 1);
        QVERIFY2((f1 + f2).startsWith(QStringLiteral("Расход ТМЦ больше нормы")), qPrintable(f1 + f2));
        QCOMPARE(one(QStringLiteral("select sum(f_qty_use)::float8 from accounts_dep.smena_gds_use where id_gds_use=2")), QStringLiteral("0.6"));
    }

    // From the journal: a record entered through the entry window, shared with a brigade member,
    // then its worker changed.
    void entryWindowFromTheJournal()
    {
        launchedLine();
        db->exec(QStringLiteral("insert into adm_role.roles(id, s_caption) values (1,'Рабочий');"
                                "insert into hrms_staffpos.staffpos(id, s_caption, id_department) values (1,'Сварщик',1);"
                                "update cmn_contractor.person set id_staffpos=1, id_department=1, id_role=1"));
        TForm45 *j = w<TForm45>();
        j->FormShow();
        j->DateT->setDate(QDate(2026, 12, 10));
        auto pickPerson = [this](int id) {
            inside<ListForm>([id](ListForm *l) {
                QVERIFY(l->dataset().locate(QStringLiteral("id"), id));
                l->Button2Click();
            });
        };
        inside<TForm11>([&](TForm11 *f) {
            f->LCB_id_doc->setKeyValue(3);
            f->ProductChange();
            f->LCB_id_doc_item->setKeyValue(10);
            f->LineChange();
            QCOMPARE(f->Edit3->text(), QStringLiteral("5"));
            QCOMPARE(f->DBText1->text(), QStringLiteral("Сварка"));
            f->Button1Click();
            QCOMPARE(sh->lastText(), QStringLiteral("Все поля должны быть заполнены!"));
            pickPerson(1);
            f->Button3Click();
            f->Edit3->setText(QStringLiteral("1,,"));  // half typed: no sum, no failure
            QVERIFY(f->Edit5->text().isEmpty());
            f->Edit3->setText(QStringLiteral("2"));
            QCOMPARE(f->Edit5->text(), QStringLiteral("24,69"));  // 2 × 12.345, as the lists show decimals
            f->Edit6->setText(QStringLiteral("6"));
            f->Button1Click();
            QVERIFY(f->rec_id > 0);
            QVERIFY(!f->Button1->isEnabled());
            pickPerson(1);  // the record's own worker: not added
            f->Button7Click();
            pickPerson(2);
            f->Button7Click();
            QCOMPARE(f->fio_smena_gds->recordCount(), 1);
            f->Button9Click();
        });
        j->Button1Click();
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||kol_vo::float8||':'||time, ' ' order by w_id) from "
                                    "accounts_dep.smena where id_doc_item=10")),
                 QStringLiteral("1:1:6 2:1:6"));
        QCOMPARE(one(QStringLiteral("select done::float8 from mnf_app.app_spec where id=10")), QStringLiteral("2"));
        QCOMPARE(dm().Smena1.recordCount(), 2);
        // a change: another worker for the first record, the hours with him
        QVERIFY(dm().Smena1.locate(QStringLiteral("w_id"), 1));
        inside<TForm11>([&](TForm11 *f) {
            QCOMPARE(f->worker_id, 1);  // the record's own worker
            QVERIFY(!f->Edit3->isEnabled());
            db->exec(QStringLiteral("insert into cmn_contractor.person(id, s_caption, id_staffpos, id_department, id_role) "
                                    "values (3,'Сидоров С.С.',1,1,1)"));
            pickPerson(3);
            f->Button3Click();
            f->Edit6->setText(QStringLiteral("7"));
            f->Button1Click();
        });
        j->Button2Click();
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||time, ' ' order by w_id) from accounts_dep.smena where "
                                    "id_doc_item=10")),
                 QStringLiteral("2:6 3:7"));
        QCOMPARE(one(QStringLiteral("select string_agg(w_id||':'||d10, ' ' order by w_id) from accounts_dep.h_tabel")),
                 QStringLiteral("1:0 2:6 3:7"));
    }
};

QTEST_MAIN(TestShopfloor)
#include "tst_shopfloor.moc"
