/*
 * Qt Test suite checking that the database a TestDb provides matches what the client expects:
 * tables and columns, reference rows, column defaults, cascading and refused deletes, and several
 * server functions and shared datasets. Each test function gets a new TestDb and ScriptedShell
 * from init, and cleanup fails the test if the stock no longer agrees with its movements. Most
 * tests call seedShop first and then assert through three paths: count for single values, refused
 * for statements the server must reject, and the datasets of db->dm(). Data-driven tests pair a
 * _data function that builds rows with a function that QFETCHes them.
 */
#include "core/errors.h"
#include "scriptedshell.h"
#include "testdb.h"

#include <QtTest>

// The database the client expects: tables, defaults, foreign keys, views and server functions.
class TestSchema : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    // Created before db in init and released after it in cleanup, so its lifetime encloses the
    // database's.
    std::unique_ptr<ScriptedShell> sh;

    // Returns the first value of the query as an int; besides count(*), callers use it to read any
    // single numeric value such as sum(brak) or a defaulted state.
    int count(const QString &sql) { return db->scalar(sql).toInt(); }
    // Returns the server's error text when the statement throws SqlError and an empty string when
    // it succeeds, so a non-empty result means "refused"; an accepted statement has already taken
    // effect.
    QString refused(const QString &sql)
    {
        try {
            db->exec(sql);
        } catch (const SqlError &e) {
            return e.text();
        }
        return QString();
    }

    // A small enterprise: a shop, a raw warehouse, a worker with position and role, an item with
    // a process and an operation, an order line in work and one shift record of 10 pieces.
    void seedShop()
    {
        db->exec(QStringLiteral(
            "insert into cmn_department.department(id, s_caption, type) values (1,'Цех',-1),(2,'Склад сырья',2);"
            "insert into adm_role.roles(id, s_caption) values (1,'Рабочий');"
            "insert into hrms_staffpos.staffpos(id, s_caption, id_department) values (1,'Сварщик',1);"
            "insert into cmn_contractor.person(id, s_caption, id_staffpos, id_department, id_role) values "
            "(1,'Иванов',1,1,1),(2,'Петров',1,1,1),(3,'Сидоров',1,1,1);"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm, massa) values "
            "(1,'Лист',0,1,0),(2,'Эмаль',3,1,0),(3,'Рама',2,4,2.5);"
            "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (1,3,'ТП',1);"
            "insert into mnf_operation.operation_type(id, s_caption) values (1,'Сварка');"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) "
            "values (1,1,0,12.345,3,1,1);"
            "insert into stk_stocks.stock(id_stock, id_ii, count, reserve, price) values (2,1,100,30,80),(2,2,5,0,200);"
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (1,1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds, state) values (1,1,3,10,2,1,2);"
            "insert into accounts_dep.smena(id, w_id, i_id, o_id, cena, kol_vo, brak, data, smena, time, id_doc, id_doc_item, id_gds_use) "
            "values (1,1,3,1,12.345,10,3,'2026-12-07',1,8,1,1,1)"));
        // Called after rows with explicit ids; later inserts that omit id, such as purchase_spec
        // in defaults or staffpos in zeroMeansNone, depend on this.
        db->syncSequences();
    }

private slots:
    // Runs before every test function, so no test sees rows left by another.
    void init()
    {
        sh = std::make_unique<ScriptedShell>();
        db = std::make_unique<TestDb>();
    }
    // Runs after every test function, including ones that failed.
    void cleanup()
    {
        // the stock agrees with its movements after whatever the test did
        const QString ledger = db ? db->ledgerMismatches() : QString();
        db.reset();
        sh.reset();
        // Checked last because QVERIFY2 returns on failure, and both objects must be released
        // either way.
        QVERIFY2(ledger.isEmpty(), qPrintable(ledger));
    }

    // Each row gives "schema.table" and a space-separated list of columns that must exist;
    // v_department is a view, which information_schema.columns also lists.
    void everyTableHasItsColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("ver") << "public.ver" << "d t delim";
        QTest::newRow("users") << "adm_user.users" << "id s_name s_caption d_registered d_closed b_active id_person";
        QTest::newRow("jur_person") << "cmn_contractor.jur_person" << "id s_caption s_full_caption s_ogrn s_inn";
        QTest::newRow("staffpos") << "hrms_staffpos.staffpos" << "id s_caption s_description id_department d_begin d_end";
        QTest::newRow("nomenclature") << "cmn_inventory_items.nomenclature" << "id s_caption id_department";
        QTest::newRow("operation_type") << "mnf_operation.operation_type" << "id s_caption s_description";
        QTest::newRow("person") << "cmn_contractor.person" << "id s_caption s_second_name s_first_name s_third_name b_employee id_staffpos id_department id_role s_code";
        QTest::newRow("department") << "cmn_department.department" << "id s_caption s_description id_parent type s_type";
        QTest::newRow("roles") << "adm_role.roles" << "id s_name s_caption d_begin d_end b_active";
        QTest::newRow("inventory_items") << "cmn_inventory_items.inventory_items" << "id marka id_nom massa id_type width thick ral id_msm ral_cons cost_price";
        QTest::newRow("ii_type") << "cmn_inventory_items.ii_type" << "id s_caption";
        QTest::newRow("msm") << "cmn_msm.msm" << "id s_code s_caption s_identification n_round";
        QTest::newRow("gds_attr") << "cmn_gds_and_srv.gds_attr" << "id i_id f_color_qty";
        QTest::newRow("proc_tech") << "mnf_proc_tech.proc_tech" << "id id_inventory_items s_caption id_gds";
        QTest::newRow("operation") << "mnf_operation.operation" << "id id_type id_state price id_inventory_items id_proc_tech orderby";
        QTest::newRow("operation_state") << "mnf_operation.operation_state" << "id s_caption";
        QTest::newRow("app_doc") << "mnf_app.app_doc" << "id d_date id_jur_person id_person d_mnf d_out m_id id_app_doc id_app_spec";
        QTest::newRow("app_spec") << "mnf_app.app_spec" << "id id_app_doc id_ii cnt done id_ral id_gds price cost_price state accept accept_stock gds_price job_price id_stock_in";
        QTest::newRow("tp_operation") << "mnf_proc_tech.tp_operation" << "id app_spec_id tp_id operation_id done cnt orderby";
        QTest::newRow("smena") << "accounts_dep.smena" << "id w_id i_id o_id cena kol_vo brak data smena color time vvod ok prize id_doc id_doc_item f_gds_qty_use id_gds_use id_cons_use";
        QTest::newRow("person_temp") << "accounts_dep.person_temp" << "id id_smena id_person";
        QTest::newRow("h_tabel") << "accounts_dep.h_tabel" << "id w_id month year smena d1 d15 d31";
        QTest::newRow("oper") << "accounts_dep.oper" << "id vid naimen cena i_id cena_new";
        QTest::newRow("vid_oper") << "accounts_dep.vid_oper" << "id vid";
        QTest::newRow("old inventory_items") << "accounts_dep.inventory_items" << "id marka nom massa";
        QTest::newRow("workers") << "accounts_dep.workers" << "id fio";
        QTest::newRow("smena_gds_use") << "accounts_dep.smena_gds_use" << "id id_smena id_gds_use f_qty_use id_cons_use";
        QTest::newRow("stock") << "stk_stocks.stock" << "id id_stock id_ii count price reserve gds_price job_price";
        QTest::newRow("stock_in") << "stk_stocks.stock_in" << "id date_in id_accomp_doc id_jur_pers id_department d_datetime";
        QTest::newRow("spec_in") << "stk_stocks.spec_in" << "id id_stock_in id_gds id_msm cnt_gds price nds d_datetime accept id_app_spec";
        QTest::newRow("spec_out") << "stk_stocks.spec_out" << "id id_gds id_stock_out cnt_gds price d_datetime accept id_app_doc id_app_spec";
        QTest::newRow("purchase_doc") << "stk_purchase.purchase_doc" << "id d_date id_jur_person id_person d_in";
        QTest::newRow("purchase_spec") << "stk_purchase.purchase_spec" << "id id_purchase_doc id_gds cnt gds_price state";
        QTest::newRow("doc") << "mnf_doc.doc" << "id s_number";
        QTest::newRow("v_department") << "cmn_department.v_department" << "id s_caption";
    }
    void everyTableHasItsColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        // Every row has exactly one dot, e.g. "adm_user.users" gives schema "adm_user" and table
        // "users".
        const QStringList parts = table.split(QLatin1Char('.'));
        for (const QString &c : columns.split(QLatin1Char(' '))) {
            // Each column must appear exactly once; the failure message names table.column.
            QVERIFY2(count(QStringLiteral("select count(*) from information_schema.columns where table_schema='%1' "
                                          "and table_name='%2' and column_name='%3'").arg(parts[0], parts[1], c)) == 1,
                     qPrintable(table + QLatin1Char('.') + c));
        }
    }

    // Runs without seedShop, so these rows must come with the database itself.
    void referenceRows()
    {
        QCOMPARE(count(QStringLiteral("select count(*) from ver")), 1);
        QCOMPARE(db->scalar(QStringLiteral("select delim from ver")).toString(), QStringLiteral("."));
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_inventory_items.ii_type where id in (0,1,2,3)")), 4);
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_operation.operation_state where id in (0,1)")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_msm.msm where id = 4")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.jur_person where id = 1")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_doc")), 0);  // no demo data
    }

    // The inserts leave columns out so their defaults can be read back; app_doc 1 from seedShop
    // was also inserted without d_date.
    void defaults()
    {
        seedShop();
        db->exec(QStringLiteral("insert into cmn_contractor.person(id, s_caption) values (50,'Новый');"
                                "insert into stk_purchase.purchase_doc(id, id_jur_person) values (1,1);"
                                "insert into stk_purchase.purchase_spec(id_purchase_doc, id_gds, cnt) values (1,1,5);"
                                "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt) values (2,1,2,1);"
                                "insert into accounts_dep.h_tabel(w_id, month, year, smena) values (1,12,2026,1)"));
        // A new person is an employee by default, and s_code defaults to the id as text, "50"
        // here.
        QCOMPARE(db->scalar(QStringLiteral("select b_employee::int from cmn_contractor.person where id=50")).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("select s_code from cmn_contractor.person where id=50")).toString(), QStringLiteral("50"));
        // Five defaults are joined into one string so a single comparison checks state, accept,
        // accept_stock, done and id_ral are all 0.
        QCOMPARE(db->scalar(QStringLiteral("select state||'/'||accept::int||'/'||accept_stock||'/'||done::float8||'/'||id_ral from mnf_app.app_spec where id=2")).toString(),
                 QStringLiteral("0/0/0/0/0"));
        QVERIFY(db->scalar(QStringLiteral("select d_date > now() - interval '1 minute' from mnf_app.app_doc where id=1")).toString() == QLatin1String("1"));
        // purchase_spec holds one row, so count here reads its defaulted state.
        QCOMPARE(count(QStringLiteral("select state from stk_purchase.purchase_spec")), 0);
        // Timesheet day columns default to 0, so the sum of three of them is 0.
        QCOMPARE(count(QStringLiteral("select d1+d17+d31 from accounts_dep.h_tabel")), 0);
        // seedShop inserted the shift record without ok; it defaults to "no", which acceptRow
        // later changes.
        QCOMPARE(db->scalar(QStringLiteral("select ok from accounts_dep.smena where id=1")).toString(), QStringLiteral("no"));
    }

    // "del" is run by cascades and "gone" counts rows that must drop from above zero to zero.
    void cascades_data()
    {
        QTest::addColumn<QString>("del");
        QTest::addColumn<QString>("gone");
        // (an order with a line in work is kept: its records go and the line back to entered first)
        QTest::newRow("order lines go with their order")
            << "delete from accounts_dep.smena; update mnf_app.app_spec set state=0; delete from mnf_app.app_doc where id=1"
                                                         << "select count(*) from mnf_app.app_spec";
        // (a process production still refers to is kept: its records and lines go first)
        QTest::newRow("operations go with their process")
            << "delete from accounts_dep.smena; delete from mnf_proc_tech.tp_operation; update mnf_app.app_spec set state=0; delete from mnf_app.app_spec; "
               "delete from mnf_proc_tech.proc_tech where id=1"
            << "select count(*) from mnf_operation.operation";
        // The receipt and request rows are inserted by cascades itself, not by seedShop.
        QTest::newRow("receipt lines go with their receipt") << "delete from stk_stocks.stock_in" << "select count(*) from stk_stocks.spec_in";
        QTest::newRow("request lines go with their request") << "delete from stk_purchase.purchase_doc" << "select count(*) from stk_purchase.purchase_spec";
    }
    void cascades()
    {
        QFETCH(QString, del);
        QFETCH(QString, gone);
        seedShop();
        db->exec(QStringLiteral("insert into stk_stocks.stock_in(id, id_jur_pers, id_department) values (1,1,2);"
                                "insert into stk_stocks.spec_in(id_stock_in, id_gds, id_msm, cnt_gds) values (1,1,1,5);"
                                "insert into stk_purchase.purchase_doc(id, id_jur_person) values (1,1);"
                                "insert into stk_purchase.purchase_spec(id_purchase_doc, id_gds, cnt) values (1,1,5)"));
        // Requiring rows before the delete makes a zero afterwards prove they were removed, not
        // that none existed.
        QVERIFY(count(gone) > 0);
        db->exec(del);
        QCOMPARE(count(gone), 0);
    }

    // seedShop makes every target referenced: department 1 by position 1 and the persons,
    // department 2 by both stock rows, legal person 1 by order 1, person 1 by the shift record,
    // operation type 1 by operation 1.
    void referencedDirectoryRowsCannotBeDeleted_data()
    {
        QTest::addColumn<QString>("del");
        QTest::newRow("department of a position") << "delete from cmn_department.department where id=1";
        QTest::newRow("warehouse holding stock") << "delete from cmn_department.department where id=2";
        QTest::newRow("position of a person") << "delete from hrms_staffpos.staffpos";
        QTest::newRow("role of a person") << "delete from adm_role.roles";
        QTest::newRow("customer of an order") << "delete from cmn_contractor.jur_person where id=1";
        QTest::newRow("worker of a shift record") << "delete from cmn_contractor.person where id=1";
        QTest::newRow("item in stock") << "delete from cmn_inventory_items.inventory_items where id=1";
        QTest::newRow("operation type in use") << "delete from mnf_operation.operation_type";
    }
    void referencedDirectoryRowsCannotBeDeleted()
    {
        QFETCH(QString, del);
        seedShop();
        // If the server accepted the delete, refused returns empty and the test fails.
        QVERIFY(!refused(del).isEmpty());
    }

    // A zero in a reference column is accepted as "none", while an id with no row, 999, is
    // refused.
    void zeroMeansNone()
    {
        seedShop();
        // Wrapped so a refusal fails the test with the server's message instead of an uncaught
        // exception.
        try {
        db->exec(QStringLiteral("insert into hrms_staffpos.staffpos(s_caption, id_department) values ('Без отдела', 0);"
                                "insert into cmn_department.department(s_caption, id_parent) values ('Без родителя', 0)"));
        } catch (const SqlError &e) { QFAIL(qPrintable(e.text())); }
        QVERIFY(!refused(QStringLiteral("insert into hrms_staffpos.staffpos(s_caption, id_department) values ('x', 999)")).isEmpty());
        // the department list joins the parent view, which knows "no parent"
        db->dm().department.open();
        QVERIFY(db->dm().department.locate(QStringLiteral("s_caption"), QStringLiteral("Без родителя")));
        // The parent-less department is still listed, with an empty parent caption.
        QCOMPARE(db->dm().department.asString(QStringLiteral("s_parent")), QString());
    }

    // truncate_tables must empty only the named schema: mnf_app's order tables go while the shift
    // record, both stock rows and the three persons from seedShop stay.
    void truncateTablesEmptiesOneOperationalSchema()
    {
        seedShop();
        db->exec(QStringLiteral("select truncate_tables('mnf_app')"));
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_doc")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_spec")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.stock")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.person")), 3);
        // A directory schema is refused with a message about operational schemas, and its rows
        // stay.
        QVERIFY(refused(QStringLiteral("select truncate_tables('cmn_contractor')")).contains(QStringLiteral("оперативным")));
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.person")), 3);
    }

    // "brigade" holds (id_smena, id_person) pairs for person_temp and "people" the number of shift
    // records expected after dividing record 1.
    void divideBetweenPersonKeepsTotals_data()
    {
        QTest::addColumn<QString>("brigade");
        QTest::addColumn<int>("people");
        QTest::newRow("no brigade") << "" << 1;
        QTest::newRow("two helpers") << "(1,2),(1,3)" << 3;
        // The repeated helper and the worker himself count once, so only persons 1 and 2 remain:
        // 2.
        QTest::newRow("helper named twice and the worker himself") << "(1,2),(1,2),(1,1)" << 2;
    }
    // divide_between_person(1) returns the number of records it leaves and must keep record 1's
    // totals whatever the split.
    void divideBetweenPersonKeepsTotals()
    {
        QFETCH(QString, brigade);
        QFETCH(int, people);
        seedShop();
        if (!brigade.isEmpty())
            db->exec(QStringLiteral("insert into accounts_dep.person_temp(id_smena, id_person) values ") + brigade);
        QCOMPARE(db->scalar(QStringLiteral("select accounts_dep.divide_between_person(1)")).toInt(), people);
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena")), people);
        // 10 pieces and 3 defects stay in total; good-piece pay stays (10 - 3) × 12.345 = 86.415.
        QCOMPARE(db->scalar(QStringLiteral("select sum(kol_vo) from accounts_dep.smena")).toString(), QStringLiteral("10.000000"));
        QCOMPARE(count(QStringLiteral("select sum(brak) from accounts_dep.smena")), 3);
        QCOMPARE(db->scalar(QStringLiteral("select sum((kol_vo-brak)*cena) from accounts_dep.smena")).toString().toDouble(), 7 * 12.345);
        // Every resulting record keeps the 8 hours, and the brigade list is consumed.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where time <> 8")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.person_temp")), 0);
        // helpers' timesheet cells carry their hours
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.h_tabel where d7 = 8 and month=12 and year=2026 and smena=1")),
                 people - 1);
    }

    // Accepting record 1 turns its ok from the default "no" into "ok".
    void acceptRow()
    {
        seedShop();
        db->exec(QStringLiteral("select accounts_dep.smena__accept_row_hwo(1)"));
        QCOMPARE(db->scalar(QStringLiteral("select ok from accounts_dep.smena where id=1")).toString(), QStringLiteral("ok"));
    }

    void materialsAndRemainders()
    {
        seedShop();
        // Materials of shift record 1 ordered by id: the first is Лист, not a colour, and the next
        // is one.
        db->dm().Control.setSql(QStringLiteral("select * from accounts_dep.get_gds_from_by_smena(1) order by id"));
        db->dm().Control.open();
        QCOMPARE(db->dm().Control.recordCount(), 2);
        QCOMPARE(db->dm().Control.asString(QStringLiteral("s_caption")), QStringLiteral("Лист"));
        QCOMPARE(db->dm().Control.asInt(QStringLiteral("b_is_color")), 0);
        db->dm().Control.next();
        QCOMPARE(db->dm().Control.asInt(QStringLiteral("b_is_color")), 1);
        // Free quantity of item 1 in warehouse 2 is count minus reserve, 100 - 30 = 70.
        QCOMPARE(db->scalar(QStringLiteral("select f_qty from accounts_dep.get_reminder_qty_by_smena(1, 1, 'free')")).toDouble(), 70.0);
        db->exec(QStringLiteral("insert into stk_stocks.spec_out(id_gds, id_stock_out, cnt_gds, accept, id_app_doc, id_app_spec) values (1,2,25,true,1,1);"
                                "insert into accounts_dep.smena_gds_use(id_smena, id_gds_use, f_qty_use) values (1,1,5)"));
        // The expected 20 equals the 25 issued less the 5 this shift used.
        QCOMPARE(db->scalar(QStringLiteral("select f_qty from accounts_dep.get_reminder_qty_by_smena(1, 1, 'reserved')")).toDouble(), 20.0);
        QVERIFY(db->scalar(QStringLiteral("select s_full_caption from accounts_dep.get_reminder_qty_by_smena(1, 1, 'free')")).toString().startsWith(QStringLiteral("Лист")));
        // A mode other than 'free' or 'reserved' is refused.
        QVERIFY(!refused(QStringLiteral("select * from accounts_dep.get_reminder_qty_by_smena(1, 1, 'other')")).isEmpty());
    }

    // The December 2026 window contains only seedShop's shift record, so one row with worker
    // Иванов and 10 pieces.
    void reportsFindShiftRecords()
    {
        seedShop();
        Dataset &w = db->dm().w_Report;
        w.setParam(QStringLiteral("data1"), QDate(2026, 12, 1));
        w.setParam(QStringLiteral("data2"), QDate(2027, 1, 1));
        w.open();
        QCOMPARE(w.recordCount(), 1);
        QCOMPARE(w.asString(QStringLiteral("fio")), QStringLiteral("Иванов"));
        QCOMPARE(w.asInt(QStringLiteral("kolvo")), 10);
        QCOMPARE(w.asInt(QStringLiteral("naimen")), 0);
        // seedShop inserts no mnf_doc.doc row, yet one numbered '1' must exist once the report has
        // run.
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_doc.doc where s_number='1'")), 1);
    }

    // Replaces the per-test database with the demo one; the old one is released first.
    void everySharedDatasetOpensOnTheDemo()
    {
        db.reset();
        db = std::make_unique<TestDb>(TestDb::demo());
        DataModule &dm = db->dm();
        // Every parameter is set before anything opens, so a failure below points at the dataset's
        // SQL, not a missing parameter.
        for (Dataset *d : {&dm.firstShiftRecords, &dm.secondShiftRecords, &dm.thirdShiftRecords, &dm.overtimeRecords}) {
            d->setParam(QStringLiteral("data"), QDate(2026, 12, 7));
            d->setParam(QStringLiteral("OK"), QStringLiteral("ta"));
        }
        for (Dataset *d : {&dm.firstShiftHours, &dm.secondShiftHours, &dm.thirdShiftHours}) {
            d->setParam(QStringLiteral("mnth"), 12);
            d->setParam(QStringLiteral("yea"), 2026);
        }
        for (Dataset *d : {&dm.w_Report, &dm.i_Report}) {
            d->setParam(QStringLiteral("data1"), QDate(2026, 1, 1));
            d->setParam(QStringLiteral("data2"), QDate(2027, 1, 1));
        }
        dm.operation.setParam(QStringLiteral("id_proc_tech"), 4);
        dm.app_spec.setParam(QStringLiteral("ii_id"), 11);
        dm.user.setParam(QStringLiteral("s_name"), QStringLiteral("director"));
        // Each failure is reported with the dataset's name so the broken query can be found.
        for (Dataset *d : dm.sharedDatasets()) {
            try {
                d->open();
            } catch (const SqlError &e) {
                QFAIL(qPrintable(d->name() + QStringLiteral(": ") + e.text()));
            }
        }
        // Lower bounds on the demo data; the operation dataset must return exactly the 4
        // operations of process 4.
        QVERIFY(dm.workers.recordCount() >= 10);
        QCOMPARE(dm.operation.recordCount(), 4);
        QVERIFY(dm.inventory_items.recordCount() >= 13);
        QVERIFY(dm.stock.recordCount() >= 8);
        QCOMPARE(dm.user.asInt(QStringLiteral("id_person")), 1);
        QVERIFY(dm.app_spec.recordCount() >= 1);
        QCOMPARE(dm.department.recordCount(), 9);  // none hidden by a missing parent
    }
};

// Runs the suite without a GUI application object.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
