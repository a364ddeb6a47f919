/*
 * Drives production-order handling end to end against a seeded database and checks the rows it
 * leaves with SQL. Each test starts the application fixture, seeds it, then calls windows or
 * orderflow functions. Dialog answers are queued on the scripted shell sh before the action that
 * asks, and the messages and questions it records are compared afterwards. A handler passed to
 * inside is picked up by the window that a later call opens, which is why each handler is written
 * before the call that opens its window. The concurrency cases use separate connections from
 * testenv. race runs two actions alongside a given locking select, and LockHolder keeps a third
 * session's change open until release.
 */
#include "app/mainwindow.h"
#include "app/startup.h"
#include "catalogue/items.h"
#include "core/errors.h"
#include "drive.h"
#include "orders/documents.h"
#include "orders/issue.h"
#include "orders/orderflow.h"
#include "orders/planning.h"
#include "appfixture.h"
#include "scriptedshell.h"
#include "shopfloor/journal.h"
#include "testdb.h"
#include "ui/bandedreport.h"
#include "ui/grid.h"
#include "ui/lookups.h"
#include "ui/widgets.h"
#include "warehouse/receipts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <thread>
#include <QtTest>

// Production orders: entry, reservation against free stock per warehouse with sub-orders for
// short blanks, issue from chosen warehouses and launch into the tasks of the line's own process;
// two workstations at once through real connections.
class TestOrders : public QObject, public AppFixture {
    Q_OBJECT

    // Warehouses 1 and 2; sheet 100 and tube 101 (purchased), blank 200 made from sheet, cabinet
    // 300 (painted, 2 of material and 0.5 of paint a piece) by a sheet process of three
    // operations or a tube process of two, shelf 301 from the blank; paint 400. Order 1 of
    // customer 5, executor 12.
    void seed()
    {
        db->exec(QStringLiteral(
            "insert into cmn_department.department(id, s_caption, type, s_type) values (1,'Склад сырья',2,'Склад сырья'),"
            "(2,'Склад сырья 2',2,'Склад сырья');"
            "insert into cmn_contractor.jur_person(id, s_caption, s_full_caption) values (5,'Заказчик','ООО «Заказчик»');"
            "insert into adm_role.roles(id, s_caption) values (1,'Мастер');"
            "insert into hrms_staffpos.staffpos(id, s_caption, id_department) values (1,'Мастер',1);"
            "insert into cmn_contractor.person(id, s_caption, id_staffpos, id_department, id_role) values (12,'Петров П.П.',1,1,1);"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm, massa, ral, ral_cons, cost_price) values "
            "(100,'Лист 2 мм',0,1,0,false,0,80),(101,'Труба 40x20',0,1,0,false,0,60),(200,'Боковина',1,4,0,false,0,7.5),"
            "(300,'Шкаф ШМ-1',2,4,2,true,0.5,100),(301,'Полка П-1',2,4,1.5,false,0,0),(400,'RAL 7035',3,1,0,false,0,200);"
            "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (10,300,'Из листа',100),"
            "(11,300,'Из трубы',101),(12,301,'Полка',200),(13,200,'Боковина',100);"
            "insert into mnf_operation.operation_type(id, s_caption) values (1,'Резка'),(2,'Гибка'),(3,'Окраска');"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) values "
            "(1,1,0,10,300,10,1),(2,2,0,10,300,10,2),(3,3,0,10,300,10,3),(4,1,0,5,300,11,1),(5,2,0,5,300,11,2),"
            "(6,1,0,3,301,12,1),(7,1,0,2,200,13,1);"
            "insert into mnf_app.app_doc(id, id_jur_person, id_person, d_mnf, d_out) values (1,5,12,'2026-12-14','2026-12-18')"));
        // Run after every seeded insert that gives explicit ids, before the code under test adds
        // rows whose ids the server chooses.
        db->syncSequences();
    }
    // Adds line id to order `order` (1 by default) for product from source, at price 1, with paint
    // 0 meaning none. cnt is spliced in as SQL text, so fractions such as 12.5 pass unchanged. For
    // example, line(1, 300, "5", 100, 400) is five cabinets by the sheet process, painted.
    void line(int id, int product, const QString &cnt, int source, int paint = 0, int order = 1)
    {
        db->exec(QStringLiteral("insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_gds, id_ral, price) values (%1,%2,%3,%4,%5,%6,1)")
                     .arg(id).arg(order).arg(product).arg(cnt).arg(source).arg(paint));
        db->syncSequences();
    }
    // Takes raw value tuples in the column order warehouse, item, count, reserve, price; an empty
    // string inserts nothing. Free stock is count minus reserve. For example, 12 with 5 reserved
    // leaves 7 free against 10 needed, which is 3 short.
    void stock(const QString &rows)  // (warehouse, item, count, reserve, price), …
    {
        if (!rows.isEmpty())
            db->exec(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, reserve, price) values ") + rows);
    }
    // One token per stock row, ordered by item and then warehouse, such as "1:100=6 2:100=4". The
    // float8 cast prints 2.5 and 10 without trailing zeros, so expected strings can be written
    // plainly.
    QString reserves()  // warehouse:item=reserve, per stock row
    {
        return one(QStringLiteral("select string_agg(id_stock||':'||id_ii||'='||reserve::float8, ' ' order by id_ii, id_stock) "
                                  "from stk_stocks.stock"));
    }
    // One token per issue row, ordered by item and then by the warehouse the reserve is booked at.
    // A line split over two warehouses therefore reads "100@1x6 100@2x4".
    QString issueRows()  // item@booked warehouse x quantity
    {
        return one(QStringLiteral("select string_agg(id_gds||'@'||id_stock_res||'x'||cnt_gds::float8, ' ' order by id_gds, "
                                  "id_stock_res) from stk_stocks.spec_out"));
    }
    // Reopens the planning list so rows written straight into the database are seen, then makes
    // lineId the current row. A missing line stops the whole run with qFatal rather than failing
    // one case.
    PlanningWindow *planningOn(int lineId)
    {
        PlanningWindow *p = w<PlanningWindow>();
        p->app_spec->reopen();
        if (!p->app_spec->locate(QStringLiteral("id"), lineId))
            qFatal("line %d not listed", lineId);
        return p;
    }
    // Picks a product row (one per process) in the catalogue picker.
    void pickProduct(const QString &marka, int source)
    {
        // The handler walks the catalogue rows, making each one current, and opens the first whose
        // trimmed marka and source both match. The source is what tells the cabinet's sheet
        // process (100) from its tube process (101). If no row matches, the run stops with qFatal.
        inside<ItemsWindow>([=](ItemsWindow *l) {
            Dataset &ds = l->dataset();
            for (int r = 0; r < ds.recordCount(); ++r) {
                ds.setCurrentRow(r);
                if (ds.asString(QStringLiteral("marka")).trimmed() == marka && ds.asKey(QStringLiteral("id_gds")) == source) {
                    l->openRow();
                    return;
                }
            }
            qFatal("no %s from %d", qPrintable(marka), source);
        });
    }

private slots:
    // Set once before any test. lineEntry types "12,5" and "99,5" and expects 12.5 and 99.5
    // stored.
    void initTestCase() { setClientLocale(); }
    // Each test function, and each data row, starts the fixture and seeds the same rows anew;
    // cleanup stops the fixture afterwards.
    void init()
    {
        start();
        seed();
    }
    void cleanup() { stop(); }

    // --- documents ----------------------------------------------------------------------------------

    // An order entered with its customer and executor from their directories; a second
    // "Добавить" keeps both. Deleting: refused while a line is reserved.
    void orderHeaderAndDelete()
    {
        // The OrderEditor handler below runs in the editor that list->addRow() opens later. The
        // nested ListForm handlers run in the directory windows that chooseCustomer and
        // chooseExecutor open.
        OrdersWindow *list = w<OrdersWindow>();
        list->manageRows();
        dm().app_doc.reopen();
        inside<OrderEditor>([&](OrderEditor *f) {
            // Clearing both ids makes the first save fail its required-field check before either
            // directory has been used.
            f->doc_jp_id = f->doc_person_id = 0;
            f->save();
            QCOMPARE(sh->lastText(), QStringLiteral("Все поля должны быть заполнены!"));
            // Row 5 is the seeded customer and, in the next handler, row 12 is the seeded
            // executor; the box text checked after shows the choice reached the editor.
            inside<ListForm>([](ListForm *l) {
                QVERIFY(l->dataset().locate(QStringLiteral("id"), 5));
                l->changeOrChooseRow();
            });
            f->chooseCustomer();
            inside<ListForm>([](ListForm *l) {
                QVERIFY(l->dataset().locate(QStringLiteral("id"), 12));
                l->changeOrChooseRow();
            });
            f->chooseExecutor();
            QCOMPARE(f->customerBox->text(), QStringLiteral("ООО «Заказчик»"));
            // shipping before production: asked, and "Нет" keeps the window with the input
            f->productionDateEdit->setDate(QDate(2027, 1, 10));
            f->save();
            QCOMPARE(sh->questions.size(), 1);
            QCOMPARE(sh->questions[0].text, QStringLiteral("Дата отгрузки (%1) раньше даты производства (10.01.2027). Продолжить?")
                                                .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
            QVERIFY(f->isVisible());
            QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_doc")), 1);
            // Queued before the second save, so the same question is accepted this time and the
            // order is written.
            sh->answers << true;
            f->save();
        });
        list->addRow();
        inside<OrderEditor>([&](OrderEditor *f) {
            QCOMPARE(f->doc_jp_id, 5);  // kept from the last entry
            f->save();  // both dates today: nothing to ask
        });
        // Opened with no handler registered, this editor saves nothing. The query below still
        // finds only the two orders entered above, the first with the future production date and
        // the second dated today.
        list->addRow();
        QCOMPARE(one(QStringLiteral("select string_agg(id_jur_person||'/'||id_person||'/'||d_mnf, ' ' order by id) from "
                                    "mnf_app.app_doc where id > 1")),
                 QStringLiteral("5/12/2027-01-10 5/12/%1").arg(QDate::currentDate().toString(Qt::ISODate)));
        // Three orders: the seeded one plus the two entered. There are two questions, both from
        // the first entry, because the second entry asked nothing.
        QCOMPARE(dm().app_doc.recordCount(), 3);
        QCOMPARE(sh->questions.size(), 2);

        line(1, 301, QStringLiteral("4"), 200);
        db->exec(QStringLiteral("update mnf_app.app_spec set state=1, accept=true"));
        dm().app_doc.reopen();
        QVERIFY(dm().app_doc.locate(QStringLiteral("id"), 1));
        list->deleteRow();
        QCOMPARE(sh->lastText(), QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
        // the line was reserved after the check: the delete inside the action re-checks
        db->exec(QStringLiteral("update mnf_app.app_spec set state=0, accept=false"));
        // The lambda is invoked at once. It reserves the line again just before deleteOrder, so
        // the refusal has to come from deleteOrder's own check, not from the list's earlier one.
        QVERIFY_THROWS_EXCEPTION(UserError, [&] {
            db->exec(QStringLiteral("update mnf_app.app_spec set state=1"));
            orderflow::deleteOrder(dm(), 1);
        }());
        db->exec(QStringLiteral("update mnf_app.app_spec set state=0"));
        // With the line back at state 0, the delete is confirmed and both the order and its lines
        // are gone.
        sh->answers << true;
        list->deleteRow();
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_doc where id=1")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_spec")), 0);
    }

    // Printed, the order lines' column titles stay whole words ("Количество" in its narrow
    // column is set smaller, not broken).
    void orderLinesPrintWholeTitles()
    {
        // Five painted cabinets from sheet give the grid one row to print under its titles.
        line(1, 300, QStringLiteral("5"), 100, 400);
        dm().app_doc.reopen();
        QVERIFY(dm().app_doc.locate(QStringLiteral("id"), 1));
        OrderLinesWindow *lines = w<OrdersWindow>()->linesWindow;
        lines->showOrder(dm().app_doc);
        // Only bold, non-empty items on the first page are taken as titles. An item broken over
        // several lines is joined with '/', so a split title shows up as fragments separated by
        // slashes and fails the contains check.
        const report::Rendered r = report::render(lines->linesGrid->printLayout());
        QStringList titles;
        for (const report::Item &i : r.pages.value(0).items)
            if (i.bold && !i.text.isEmpty())
                titles << (i.lines.isEmpty() ? i.text : i.lines.join(QLatin1Char('/')));
        QVERIFY2(titles.contains(QStringLiteral("Количество")), qPrintable(titles.join(QStringLiteral(" | "))));
        lines->lines->close();
    }

    // Each row enters one line into order 2 (created empty) or into order 1, which already holds
    // the shelf from blank. Cabinets cost 100 and shelves 0, so only cabinet prices below 100 ask
    // the question. A price of 99 declined writes nothing, while 99,5 accepted is stored.
    void lineEntry_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("paint");
        QTest::addColumn<QString>("cnt");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("answer");  // to "Цена ниже себестоимости!": -1 not asked
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");  // product|cnt|paint|source|price|cost of the new line
        // Typed with a comma, 12,5 is stored as 12.5. The tube process is chosen by source 101 and
        // the stored cost is still the cabinet's 100.
        QTest::newRow("painted, second process, fraction") << 2 << "Шкаф ШМ-1" << 101 << 400 << "12,5" << "150" << -1 << "" << "300|12.5|400|101|150|100";
        QTest::newRow("painted without paint") << 2 << "Шкаф ШМ-1" << 100 << 0 << "5" << "150" << -1 << "Необходимо указать RAL!" << "";
        // The shelf is not painted, so the paint picked in the box is dropped and 0 is stored.
        QTest::newRow("unpainted keeps no paint") << 2 << "Полка П-1" << 200 << 400 << "3" << "10,5" << -1 << "" << "301|3|0|200|10.5|0";
        QTest::newRow("price at cost, no question") << 2 << "Шкаф ШМ-1" << 100 << 400 << "1" << "100" << -1 << "" << "300|1|400|100|100|100";
        QTest::newRow("below cost refused") << 2 << "Шкаф ШМ-1" << 100 << 400 << "1" << "99" << 0 << "" << "";
        QTest::newRow("below cost accepted") << 2 << "Шкаф ШМ-1" << 100 << 400 << "1" << "99,5" << 1 << "" << "300|1|400|100|99.5|100";
        QTest::newRow("price 0 is refused by name") << 2 << "Полка П-1" << 200 << 0 << "1" << "0" << -1 << "Поле «Цена» должно быть больше нуля." << "";
        QTest::newRow("not a number") << 2 << "Полка П-1" << 200 << 0 << "1" << "," << -1 << "Поле «Цена»: «,» не является числом." << "";
        QTest::newRow("product twice in one order") << 1 << "Полка П-1" << 200 << 0 << "1" << "5" << -1 << "Такая позиция есть в спецификации!" << "";
    }
    void lineEntry()
    {
        QFETCH(int, order);
        QFETCH(QString, product);
        QFETCH(int, source);
        QFETCH(int, paint);
        QFETCH(QString, cnt);
        QFETCH(QString, price);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        db->exec(QStringLiteral("insert into mnf_app.app_doc(id, id_jur_person, id_person) values (2,5,12)"));
        line(1, 301, QStringLiteral("4"), 200);
        dm().app_doc.reopen();
        QVERIFY(dm().app_doc.locate(QStringLiteral("id"), order));
        OrderLinesWindow *lines = w<OrderLinesWindow>();
        lines->showOrder(dm().app_doc);
        // Counted first, so refusals can be checked as no change in the number of lines.
        const int before = count(QStringLiteral("select count(*) from mnf_app.app_spec"));
        // Only rows expecting the below-cost question queue an answer. The check after addLine
        // requires exactly one question for them and none for the others.
        if (answer >= 0)
            sh->answers << bool(answer);
        inside<OrderLineEditor>([&](OrderLineEditor *f) {
            pickProduct(product, source);
            f->chooseProduct();
            // Paint 0 clears the box with a null QVariant instead of setting key 0.
            f->paintBox->setKeyValue(paint ? QVariant(paint) : QVariant());
            f->quantityBox->setText(cnt);
            f->priceBox->setText(price);
            f->save();
        });
        // Opens the editor that runs the handler above; the message checked next is the last thing
        // the save said, empty when it said nothing.
        lines->addLine();
        QCOMPARE(sh->lastText(), message);
        QCOMPARE(sh->questions.size(), answer >= 0 ? 1 : 0);
        if (stored.isEmpty()) {
            QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_spec")), before);
        } else {
            QCOMPARE(one(QStringLiteral("select id_ii||'|'||cnt::float8||'|'||id_ral||'|'||id_gds||'|'||price::float8||'|'||"
                                        "cost_price::float8 from mnf_app.app_spec where id_app_doc=2")),
                     stored);
            // The new line of order 2 is the only row in the window's lines dataset.
            QCOMPARE(lines->lines->recordCount(), 1);
        }
    }

    // A line leaves the list only while nothing is reserved; one reserved meanwhile stays.
    void lineDelete()
    {
        line(1, 301, QStringLiteral("4"), 200);
        line(2, 300, QStringLiteral("1"), 100, 400);
        dm().app_doc.reopen();
        OrderLinesWindow *lines = w<OrderLinesWindow>();
        lines->showOrder(dm().app_doc);
        QVERIFY(lines->lines->locate(QStringLiteral("id"), 2));
        db->exec(QStringLiteral("update mnf_app.app_spec set state=1, accept=true where id=2"));
        sh->answers << true;
        lines->deleteLine();  // the list still showed it unreserved
        QCOMPARE(sh->lastText(), QStringLiteral("Невозможно удалить принятую в работу строку спецификации!"));
        QVERIFY(lines->lines->locate(QStringLiteral("id"), 2));
        lines->deleteLine();
        QCOMPARE(sh->messages.size(), 2);
        QVERIFY(lines->lines->locate(QStringLiteral("id"), 1));
        sh->answers << true;
        lines->deleteLine();
        QCOMPARE(one(QStringLiteral("select string_agg(id::text, ',') from mnf_app.app_spec")), QStringLiteral("2"));
    }

    // --- processes the lines name ------------------------------------------------------------------

    // A planner entering a line of the shelf while a technologist deletes its process (12): the
    // one who holds the process first wins, the other is told; never a line without its process.
    // Each way held by a third session, then both let go together, either one started first.
    void processDeleteAgainstLineEntry_data()
    {
        QTest::addColumn<QString>("held");  // what a third session has done, uncommitted; empty: a race
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("lineStartsFirst");
        QTest::addColumn<bool>("bySql");  // the line written by a bare INSERT, not the client's action
        // entered inserts a shelf line into order 2, and deleted removes its process 12. In the
        // held rows, whichever statement the third session holds is the one expected to survive.
        const QString entered = QStringLiteral("insert into mnf_app.app_spec(id_app_doc, id_ii, cnt, id_gds, price) values (2, 301, 2, 200, 1)");
        const QString deleted = QStringLiteral("delete from mnf_proc_tech.proc_tech where id=12");
        QTest::newRow("line entered first") << entered << 1 << true << false;
        QTest::newRow("process deleted first") << deleted << 1 << true << false;
        QTest::newRow("process deleted first, line by SQL") << deleted << 1 << true << true;
        QTest::newRow("together, line started first") << "" << 6 << true << false;
        QTest::newRow("together, delete started first") << "" << 6 << false << false;
        QTest::newRow("together, line by SQL") << "" << 6 << true << true;
    }
    void processDeleteAgainstLineEntry()
    {
        QFETCH(QString, held);
        QFETCH(int, rounds);
        QFETCH(bool, lineStartsFirst);
        QFETCH(bool, bySql);
        // Order 2 receives the shelf line. The NewLine fields carry the values as text, in the
        // form the editor passes them.
        db->exec(QStringLiteral("insert into mnf_app.app_doc(id, id_jur_person, id_person) values (2,5,12)"));
        orderflow::NewLine shelf;
        shelf.order = 2;
        shelf.item = 301;
        shelf.source = 200;
        shelf.cnt = QStringLiteral("4");
        shelf.price = QStringLiteral("10");
        shelf.costPrice = QStringLiteral("0");
        // enter goes through the client's addLine or, with bySql, through a bare insert in a
        // transaction of its own. The bare insert leaves only the server to refuse it.
        auto enter = [&](DataModule &m) {
            if (!bySql)
                orderflow::addLine(m, shelf);
            else
                m.transaction([&] {
                    m.execute(sql::Sql("insert into mnf_app.app_spec(id_app_doc, id_ii, cnt, id_gds, price) values (2, 301, 4, 200, 10)"));
                });
        };
        // remove deletes process 12 in a transaction of its own, as the technologist's workstation
        // would.
        auto remove = [](DataModule &m) {
            m.transaction([&] { m.execute(sql::Sql("delete from mnf_proc_tech.proc_tech where id=") << sql::key(12)); });
        };
        int lineWon = 0, deleteWon = 0;
        // Rows with held data run once. Races run six rounds, and every round must keep the
        // invariant whichever side wins.
        for (int round = 0; round < rounds; ++round) {
            QString lineFailure, deleteFailure;
            if (!held.isEmpty()) {
                // The third session applies held and keeps it open. The opposite action then
                // starts on its own connection and is already waiting when the session is
                // released.
                testenv::LockHolder other(db->name(), held);
                const bool heldLine = held.startsWith(QLatin1String("insert"));
                std::thread t = heldLine ? testenv::workstation(db->name(), remove, &deleteFailure)
                                         : testenv::workstation(db->name(), enter, &lineFailure);
                QThread::msleep(600);  // waiting for the third session by now
                other.release();
                t.join();
                // In held rounds the winner is fixed in advance: the held change commits at
                // release, and the waiting action must fail.
                if (heldLine)
                    lineWon = 1;
                else
                    deleteWon = 1;
                QCOMPARE(heldLine ? deleteFailure.isEmpty() : lineFailure.isEmpty(), false);
            } else if (lineStartsFirst) {
                // race is given a select that locks process 12 and the two actions, and
                // lineStartsFirst decides which action is passed first. Each action's failure text
                // goes to the matching string.
                testenv::race(db->name(), QStringLiteral("select id from mnf_proc_tech.proc_tech where id=12 for update"), enter,
                              remove, &lineFailure, &deleteFailure);
            } else {
                testenv::race(db->name(), QStringLiteral("select id from mnf_proc_tech.proc_tech where id=12 for update"), remove,
                              enter, &deleteFailure, &lineFailure);
            }
            const int lines = count(QStringLiteral("select count(*) from mnf_app.app_spec where id_ii=301"));
            const int processes = count(QStringLiteral("select count(*) from mnf_proc_tech.proc_tech where id=12"));
            // one wins, the other is told why: the line with its process, or neither
            QCOMPARE(lines, processes);
            // With a held change the outcome is fixed: the line survives only when the insert was
            // the one held.
            if (!held.isEmpty())
                QCOMPARE(lines, held.startsWith(QLatin1String("insert")) ? 1 : 0);
            if (held.isEmpty()) {
                // In a race exactly one action fails, and the winner is tallied from whether the
                // line survived.
                QCOMPARE(int(lineFailure.isEmpty()) + int(deleteFailure.isEmpty()), 1);
                (lines ? lineWon : deleteWon) += 1;
            }
            // The delete's refusal names order 2, the order whose line uses process 12.
            if (!deleteFailure.isEmpty())
                QVERIFY2(deleteFailure.contains(QStringLiteral("Техпроцесс № 12 используется в заявках в производство (№ 2")),
                         qPrintable(deleteFailure));
            if (!lineFailure.isEmpty())  // the server's refusal, or the client's when the server's came too late
                QVERIFY2(lineFailure.contains(bySql ? QStringLiteral("Техпроцесс изделия только что удалил или изменил другой пользователь")
                                                    : QStringLiteral("Техпроцесс изделия")),
                         qPrintable(lineFailure));
            // After every round, no line may name a product and source pair that no process has,
            // which is the rule the race is about.
            QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_spec as1 where not exists (select 1 from "
                                          "mnf_proc_tech.proc_tech pt where pt.id_inventory_items = as1.id_ii and pt.id_gds = as1.id_gds)")),
                     0);
            // the next round from the start
            db->exec(QStringLiteral("delete from mnf_app.app_spec where id_app_doc=2;"
                                    "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) select 12, 301, 'Полка', 200 "
                                    "where not exists (select 1 from mnf_proc_tech.proc_tech where id=12);"
                                    "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) "
                                    "select 6, 1, 0, 3, 301, 12, 1 where not exists (select 1 from mnf_operation.operation where id=6)"));
        }
        // Reported only and never asserted, since either winner is correct.
        qInfo("%d round(s): the line won %d, the delete %d", rounds, lineWon, deleteWon);
    }

    // The product was picked, then its process deleted before "Записать": the line is refused and
    // the window stays for another choice.
    void lineOfAProcessDeletedMeanwhile()
    {
        // Order 2 is empty, so the line being saved is the only one that could be written.
        db->exec(QStringLiteral("insert into mnf_app.app_doc(id, id_jur_person, id_person) values (2,5,12)"));
        dm().app_doc.reopen();
        QVERIFY(dm().app_doc.locate(QStringLiteral("id"), 2));
        OrderLinesWindow *lines = w<OrderLinesWindow>();
        lines->showOrder(dm().app_doc);
        bool open = false;
        inside<OrderLineEditor>([&](OrderLineEditor *f) {
            pickProduct(QStringLiteral("Полка П-1"), 200);
            f->chooseProduct();
            // Process 12 is deleted after the product was picked but before the save, as another
            // user's delete would be.
            db->exec(QStringLiteral("delete from mnf_proc_tech.proc_tech where id=12"));
            f->quantityBox->setText(QStringLiteral("3"));
            f->priceBox->setText(QStringLiteral("10"));
            f->save();
            open = f->isVisible();
        });
        lines->addLine();
        // The editor is still visible after the refused save, so another product can be picked in
        // it.
        QVERIFY(open);
        QCOMPARE(sh->lastText(), QStringLiteral("Техпроцесс изделия не найден: возможно, его удалил другой пользователь. "
                                                "Выберите изделие заново."));
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_spec")), 0);
    }

    // A planner reserving a line while a technologist takes its process away: deletes it, deletes
    // its one operation, moves that to another process or leaves it without its type. The line
    // exists, so each is refused whichever goes first, the reservation goes through and the line
    // then launches with its task.
    void processDeleteAgainstReservation_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        const QString used = QStringLiteral("используется в заявках в производство (№ 1)");
        QTest::newRow("process deleted") << "delete from mnf_proc_tech.proc_tech where id=12"
                                         << "Техпроцесс № 12 " + used + ": удалить его нельзя.";
        QTest::newRow("its operation deleted") << "delete from mnf_operation.operation where id=6"
                                               << "Операция № 1 — последняя в техпроцессе № 12, который " + used + ": удалить её нельзя.";
        const QString kept = "Операция № 1 — последняя в техпроцессе № 12, который " + used
                             + ": перенести её в другой техпроцесс или оставить без вида операции нельзя.";
        // Moving operation 6 to the blank's process 13 or to no process, or clearing its type, all
        // take the last operation away from process 12. All three share one refusal.
        QTest::newRow("its operation moved to another process") << "update mnf_operation.operation set id_proc_tech=13, orderby=5 where id=6" << kept;
        QTest::newRow("its operation moved to no process") << "update mnf_operation.operation set id_proc_tech=0 where id_proc_tech=12" << kept;
        QTest::newRow("its operation left without a type") << "update mnf_operation.operation set id_type=null where id=6" << kept;
    }
    void processDeleteAgainstReservation()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        line(1, 301, QStringLiteral("4"), 200);
        stock(QStringLiteral("(1,200,6,0,7.5)"));
        // Four rounds alternate which action race is given first. The state is reset at the end of
        // each round.
        for (int round = 0; round < 4; ++round) {
            orderflow::Reservation r;
            QString reserveFailure, changeFailure;
            // r is written by the workstation running reserve and read only after race returns.
            auto reserve = [&](DataModule &m) { r = orderflow::reserve(m, 1); };
            // The row's SQL is run as stored text inside a transaction of its own.
            auto take = [change](DataModule &m) { m.transaction([&] { m.execute(sql::Sql::stored(change)); }); };
            const QString both = QStringLiteral("select 1 from mnf_proc_tech.proc_tech pt, mnf_app.app_spec s where pt.id=12 and s.id=1 for update");
            if (round % 2 == 0)
                testenv::race(db->name(), both, reserve, take, &reserveFailure, &changeFailure);
            else
                testenv::race(db->name(), both, take, reserve, &changeFailure, &reserveFailure);
            // Whatever the order, the reservation succeeds and the change is refused with its
            // exact text. Operation 6 stays first in process 12 with type 1, and all 6 blanks are
            // reserved at warehouse 1.
            QVERIFY2(reserveFailure.isEmpty(), qPrintable(reserveFailure));
            QVERIFY(r.reserved);
            QCOMPARE(changeFailure, refusal);
            QCOMPARE(one(QStringLiteral("select string_agg(id||':'||id_type||':'||orderby, ',') from mnf_operation.operation where "
                                        "id_proc_tech=12")),
                     QStringLiteral("6:1:1"));
            QCOMPARE(reserves(), QStringLiteral("1:200=6"));
            // Issuing from warehouse 1, where the blanks are booked, and then launching must
            // create one task, for operation 6.
            orderflow::chooseWarehouse(dm(), db->scalar(QStringLiteral("select id from stk_stocks.spec_out")).toLongLong(), 1);
            QVERIFY(orderflow::launch(dm(), db->scalar(QStringLiteral("select id from stk_stocks.spec_out")).toLongLong()));
            QCOMPARE(one(QStringLiteral("select string_agg(operation_id::text, ',') from mnf_proc_tech.tp_operation")), QStringLiteral("6"));
            // Undoes the launch and the reservation so the next round starts again from an entered
            // line.
            db->exec(QStringLiteral("delete from mnf_proc_tech.tp_operation; delete from stk_stocks.spec_out; "
                                    "update stk_stocks.stock set reserve=0; update mnf_app.app_spec set state=0, accept=false"));
        }
    }

    // A reserved line whose process was deleted before processes in use were kept can never be
    // launched: deleting it, or its order, gives its reserve back where it was booked (also after
    // the storekeeper chose another warehouse). A launched one stays.
    void strandedLineGivesItsReserveBack_data()
    {
        QTest::addColumn<QString>("action");  // line, order
        QTest::addColumn<bool>("chosen");     // the storekeeper moved the sheet's reserve to warehouse 2
        QTest::addColumn<int>("state");       // the line's state when its process went
        QTest::addColumn<QString>("gone");    // process; operations: moved to another process or left without a type
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("message");
        const QString line = QStringLiteral("У строки нет техпроцесса с операциями: запустить её в работу нельзя.\n"
                                            "Удалить строку и снять резерв ТМЦ по ней?");
        const QString order = QStringLiteral("Удалить заявку (будут удалены все строки спецификации)?\n"
                                             "Резерв ТМЦ по строкам, у которых нет техпроцесса с операциями, будет снят.");
        // Each of the three ways the process is lost runs with both deletes and with the sheet's
        // reserve either left or moved. Two more rows launch first and so must be refused.
        for (const char *gone : {"process", "operations moved", "operations untyped"}) {
            QTest::addRow("%s: line", gone) << "line" << false << 1 << gone << line << "";
            QTest::addRow("%s: line, warehouse chosen", gone) << "line" << true << 1 << gone << line << "";
            QTest::addRow("%s: order", gone) << "order" << false << 1 << gone << order << "";
            QTest::addRow("%s: order, warehouse chosen", gone) << "order" << true << 1 << gone << order << "";
        }
        QTest::newRow("launched line stays") << "line" << true << 2 << "process" << ""
                                             << "Невозможно удалить принятую в работу строку спецификации!";
        QTest::newRow("order of a launched line stays")
            << "order" << true << 2 << "process" << "" << "У ордера есть принятые строки спецификации!\nУдаление невозможно.";
    }
    void strandedLineGivesItsReserveBack()
    {
        QFETCH(QString, action);
        QFETCH(bool, chosen);
        QFETCH(int, state);
        QFETCH(QString, gone);
        QFETCH(QString, question);
        QFETCH(QString, message);
        line(1, 300, QStringLiteral("5"), 100, 400);  // 10 of sheet, 2.5 of paint
        line(2, 301, QStringLiteral("4"), 200);       // entered only
        // Sheet is 20 at each warehouse, paint 5 only at warehouse 2, and blank 1 at warehouse 1.
        // The sheet tie is booked at warehouse 1, as booked shows, and all the paint at warehouse
        // 2.
        stock(QStringLiteral("(1,100,20,0,80),(2,100,20,0,80),(2,400,5,0,200),(1,200,1,0,7.5)"));
        QVERIFY(orderflow::reserve(dm(), 1).reserved);
        const QString sheet = QStringLiteral("select id from stk_stocks.spec_out where id_gds=");
        // Choosing warehouse 2 for the sheet moves its 10 of reserve there. The paint is always
        // issued from warehouse 2, where it is already booked.
        if (chosen)
            orderflow::chooseWarehouse(dm(), db->scalar(sheet + QStringLiteral("100")).toLongLong(), 2);
        orderflow::chooseWarehouse(dm(), db->scalar(sheet + QStringLiteral("400")).toLongLong(), 2);
        // Kept to show later that a refused delete leaves every reserve where it was.
        const QString booked = reserves();
        QCOMPARE(booked, chosen ? QStringLiteral("1:100=0 2:100=10 1:200=0 2:400=2.5") : QStringLiteral("1:100=10 2:100=0 1:200=0 2:400=2.5"));
        // Only the launched rows start work, and they do so before the process is taken away.
        if (state == 2)
            QVERIFY(orderflow::launch(dm(), db->scalar(sheet + QStringLiteral("100")).toLongLong()));
        // as data from before: the cabinet's sheet process, or what launch could do of it, gone under the line
        if (gone == QLatin1String("process"))
            db->exec(QStringLiteral("alter table mnf_proc_tech.proc_tech disable trigger proc_tech_not_in_use;"
                                    "delete from mnf_proc_tech.tp_operation; delete from mnf_proc_tech.proc_tech where id=10;"
                                    "alter table mnf_proc_tech.proc_tech enable trigger proc_tech_not_in_use"));
        else
            db->exec(QStringLiteral("alter table mnf_operation.operation disable trigger operation_keeps_a_route;"
                                    "update mnf_operation.operation set %1 where id_proc_tech=10;"
                                    "alter table mnf_operation.operation enable trigger operation_keeps_a_route")
                         .arg(gone == QLatin1String("operations moved") ? QStringLiteral("id_proc_tech=11, orderby=orderby+100")
                                                                        : QStringLiteral("id_type=null")));
        // Tried once per lost-process kind, on a reserved line whose sheet warehouse was chosen.
        // The process case and the operation cases give different texts.
        if (state == 1 && chosen) {
            // launching tells what is wrong and what to do
            try {
                orderflow::launch(dm(), db->scalar(sheet + QStringLiteral("100")).toLongLong());
                QFAIL("launched without a process");
            } catch (const UserError &e) {
                QCOMPARE(e.text(), gone == QLatin1String("process")
                                       ? QStringLiteral("Техпроцесс строки не найден: запустить её в работу нельзя. Строку можно "
                                                        "удалить из заявки, резерв ТМЦ по ней будет снят.")
                                       : QStringLiteral("Нет опреаций!\nУ техпроцесса строки нет операций: запустить её в работу "
                                                        "нельзя. Строку можно удалить из заявки, резерв ТМЦ по ней будет снят."));
            }
        }
        dm().app_doc.reopen();
        QVERIFY(dm().app_doc.locate(QStringLiteral("id"), 1));
        // The confirmation is queued before either delete. For the launched rows no question is
        // asked, so the answer goes unused.
        sh->answers << true;
        if (action == QLatin1String("line")) {
            OrderLinesWindow *lines = w<OrderLinesWindow>();
            lines->showOrder(dm().app_doc);
            QVERIFY(lines->lines->locate(QStringLiteral("id"), 1));
            lines->deleteLine();
        } else {
            OrdersWindow *orders = w<OrdersWindow>();
            orders->manageRows();
            QVERIFY(dm().app_doc.locate(QStringLiteral("id"), 1));
            orders->deleteRow();
        }
        QCOMPARE(sh->lastText(), message);
        if (!question.isEmpty()) {
            QCOMPARE(sh->questions.size(), 1);
            QCOMPARE(sh->questions.last().text, question);
            QCOMPARE(sh->questions.last().caption, QStringLiteral("Удаление"));
            QCOMPARE(reserves(), QStringLiteral("1:100=0 2:100=0 1:200=0 2:400=0"));
            QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_out")), 0);
            QCOMPARE(one(QStringLiteral("select string_agg(id::text, ',' order by id) from mnf_app.app_spec")),
                     action == QLatin1String("line") ? QStringLiteral("2") : QString());
            QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_doc where id=1")), action == QLatin1String("line") ? 1 : 0);
        } else {
            // A refused delete asks nothing and changes no reserve, issue row or line.
            QVERIFY(sh->questions.isEmpty());
            QCOMPARE(reserves(), booked);
            QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_out")), 2);
            QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_spec")), 2);
        }
    }

    // --- reservation --------------------------------------------------------------------------------

    void reservation_data()
    {
        QTest::addColumn<QString>("stockRows");
        QTest::addColumn<bool>("reserved");
        QTest::addColumn<QString>("reservesAfter");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("message");
        // the line: 5 cabinets from sheet with paint: 10 of sheet, 2.5 of paint
        QTest::newRow("one warehouse") << "(1,100,10,0,80),(1,400,3,0,200)" << true << "1:100=10 1:400=2.5"
                                       << "100@1x10 400@1x2.5" << "";
        // Sheet is 6 and 6 free: warehouse 1 gives its 6 and warehouse 2 the remaining 4.
        QTest::newRow("two warehouses count together") << "(1,100,6,0,80),(2,100,6,0,80),(2,400,5,0,200)" << true
                                                       << "1:100=6 2:100=4 2:400=2.5" << "100@1x6 100@2x4 400@2x2.5" << "";
        // Warehouse 2 with 20 free covers all 10 alone, so warehouse 1's 6 stays untouched.
        QTest::newRow("most free first") << "(1,100,6,0,80),(2,100,20,0,80),(1,400,5,0,200)" << true
                                         << "1:100=0 2:100=10 1:400=2.5" << "100@2x10 400@1x2.5" << "";
        // 12 with 5 reserved leaves 7 free against 10 needed: 3 short, nothing booked, and the
        // earlier reserve of 5 kept.
        QTest::newRow("reserved stock is not free") << "(1,100,12,5,80),(1,400,3,0,200)" << false << "1:100=5 1:400=0" << ""
                                                    << "Нужно создать заявку на закупку!\nНе хватает «Лист 2 мм»: 3 кг.";
        // Paint is 2 against 2.5 needed, so 0.5 short. The sheet, which would suffice, is not
        // booked either.
        QTest::newRow("paint short") << "(1,100,10,0,80),(1,400,2,0,200)" << false << "1:100=0 1:400=0" << ""
                                     << "Не хватает ресурсов для производства! Создать заявку на закупку?\nНе хватает «RAL 7035»: 0,5 кг.";
    }
    void reservation()
    {
        QFETCH(QString, stockRows);
        QFETCH(bool, reserved);
        QFETCH(QString, reservesAfter);
        QFETCH(QString, rows);
        QFETCH(QString, message);
        line(1, 300, QStringLiteral("5"), 100, 400);
        stock(stockRows);
        PlanningWindow *p = planningOn(1);
        QCOMPARE(p->app_spec->recordCount(), 1);  // one row per line, whatever the processes
        p->reserveLine();
        QCOMPARE(sh->lastText(), message);
        QCOMPARE(reserves(), reservesAfter);
        QCOMPARE(issueRows(), rows);
        // A reserved line has state 1 with accept set; a short one stays at 0/0.
        QCOMPARE(one(QStringLiteral("select state||'/'||accept::int from mnf_app.app_spec")), reserved ? QStringLiteral("1/1") : QStringLiteral("0/0"));
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_doc")), 1);  // nothing raised
        QCOMPARE(p->app_spec->asString(QStringLiteral("yesno")), reserved ? QStringLiteral("Да") : QStringLiteral("Нет"));
        // A second reserve of a reserved line is refused and books nothing more.
        if (reserved) {
            p->reserveLine();
            QCOMPARE(sh->lastText(), QStringLiteral("Позиция уже в работе!"));
            QCOMPARE(reserves(), reservesAfter);
        }
    }

    // A blank short: a sub-order of the difference at price 0 (its id the one this insert got).
    // Asked again while it is open, the line is told it is on its way and nothing more is made;
    // a sub-order that covers part of it (its line changed) is named and only the rest is asked for.
    void shortBlankRaisesSubOrders()
    {
        line(2, 301, QStringLiteral("4"), 200);  // 6 blanks needed
        PlanningWindow *p = planningOn(2);              // listed with no stock at all
        // The line is listed even while the blank has no stock row at all, with stk_gds null.
        QVERIFY(p->app_spec->value(QStringLiteral("stk_gds")).isNull());
        stock(QStringLiteral("(1,200,2,0,7.5)"));
        db->exec(QStringLiteral("insert into mnf_app.app_doc(id, id_jur_person, id_person, id_app_doc, id_app_spec) values (40,5,12,9,9)"));
        // Two answers are queued: the first for this shortage, the second for the remaining 1
        // asked later.
        sh->answers << true << true;
        p = planningOn(2);
        // 2 blanks are free of the 6 needed, so 4 are short.
        p->reserveLine();
        QCOMPARE(sh->questions.size(), 1);
        QVERIFY(!sh->questions[0].text.contains(QStringLiteral("уже создана")));
        QVERIFY2(sh->questions[0].text.endsWith(QStringLiteral("\nНе хватает «Боковина»: 4 шт.")), qPrintable(sh->questions[0].text));
        const QString first = one(QStringLiteral("select id from mnf_app.app_doc where id_app_spec=2"));
        QCOMPARE(sh->lastText(), QStringLiteral("Создана заявка в производство № %1.").arg(first));
        // The sub-order copies the customer, executor and both dates of order 1, and points back
        // to it through id_app_doc.
        QCOMPARE(one(QStringLiteral("select id_jur_person||'/'||id_person||'/'||d_mnf||'/'||d_out||'/'||id_app_doc from mnf_app.app_doc where id=") + first),
                 QStringLiteral("5/12/2026-12-14/2026-12-18/1"));
        // Its single line is 4 blanks at price 0 from sheet (source 100, the blank's process 13),
        // unpainted, at the blank's cost 7.5, and not yet reserved.
        QCOMPARE(one(QStringLiteral("select id_ii||'|'||cnt::float8||'|'||price::float8||'|'||id_gds||'|'||id_ral||'|'||cost_price::float8||'|'||state "
                                    "from mnf_app.app_spec where id_app_doc=") + first),
                 QStringLiteral("200|4|0|100|0|7.5|0"));
        QCOMPARE(one(QStringLiteral("select state from mnf_app.app_spec where id=2")), QStringLiteral("0"));
        // covered: told, not asked, nothing made
        p->reserveLine();
        QCOMPARE(sh->questions.size(), 1);
        const QString covered = QStringLiteral("Не хватает ресурсов для производства!\nНе хватает «Боковина»: 4 шт.\nДля этой "
                                               "строки уже создана заявка в производство № %1 на 4 шт, заготовки по ней ещё "
                                               "не приняты на склад.").arg(first);
        QVERIFY2(sh->lastText() == covered, qPrintable(sh->lastText()));
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_doc where id_app_spec=2")), 1);
        // Creating one directly, with the open sub-order listed as known, is refused as well.
        QVERIFY_THROWS_EXCEPTION(UserError, orderflow::createSubOrder(dm(), 2, {first.toLongLong()}));
        // covered in part: the rest is asked for
        db->exec(QStringLiteral("update mnf_app.app_spec set cnt=3 where id_app_doc=") + first);
        p->reserveLine();
        QVERIFY2(sh->questions.size() == 2, qPrintable(sh->lastText()));
        QVERIFY2(sh->questions[1].text.startsWith(QStringLiteral("Для этой строки уже создана заявка в производство № %1 на 3 шт,").arg(first)), qPrintable(sh->questions[1].text));
        QVERIFY2(sh->questions[1].text.endsWith(QStringLiteral("\nЕщё не заказано: 1 шт.")), qPrintable(sh->questions[1].text));
        const QString second = one(QStringLiteral("select max(id) from mnf_app.app_doc where id_app_spec=2"));
        QVERIFY(second != first);
        QCOMPARE(sh->lastText(), QStringLiteral("Создана заявка в производство № %1.").arg(second));
        // The blank lines of the two sub-orders, in id order, are 3 and 1.
        QCOMPARE(one(QStringLiteral("select string_agg(id_app_doc||':'||cnt::float8, ' ' order by id) from mnf_app.app_spec "
                                    "where id_ii=200")),
                 QStringLiteral("%1:3 %2:1").arg(first, second));
    }

    // Two workstations (or two clicks) answering "Да" to the same shortage: one sub-order is made,
    // the other is told which one covers it; a third try in sequence makes none either.
    void oneSubOrderForOneShortage()
    {
        line(2, 301, QStringLiteral("4"), 200);  // 6 blanks needed, 2 in stock
        stock(QStringLiteral("(1,200,2,0,7.5)"));
        qint64 a = 0, b = 0;
        QString fa, fb;
        testenv::race(db->name(), QStringLiteral("select id from mnf_app.app_spec where id=2 for update"),
                      [&](DataModule &m) { a = orderflow::createSubOrder(m, 2, {}); },
                      [&](DataModule &m) { b = orderflow::createSubOrder(m, 2, {}); }, &fa, &fb);
        // Exactly one call returns an id, and the other's failure names that id.
        QCOMPARE(int(a > 0) + int(b > 0), 1);
        const qint64 made = a > 0 ? a : b;
        QCOMPARE(fa + fb, QStringLiteral("Для этой строки только что создана заявка в производство № %1 (возможно, на "
                                         "другом рабочем месте): недостающее «Боковина» ею заказано, новая заявка не нужна.")
                              .arg(made));
        QString third;
        try {
            // A third call that lists the new sub-order as known is refused with a different text
            // naming it.
            orderflow::createSubOrder(dm(), 2, {made});
        } catch (const UserError &e) {
            third = e.text();
        }
        QCOMPARE(third, QStringLiteral("Недостающее «Боковина» уже заказано: заявка в производство № %1.").arg(made));
        // Only one blank line of 4 exists in the whole database.
        QCOMPARE(one(QStringLiteral("select string_agg(cnt::float8::text, ' ') from mnf_app.app_spec where id_ii=200")),
                 QStringLiteral("4"));
    }

    // The acceptor group takes orders: a line entered through the service (its process held by
    // the server's trigger, which the acceptor may not write) and a sub-order for a short blank.
    void acceptorEntersLinesAndSubOrders()
    {
        // A second DataModule logged in as acc1, checked with current_user, so both calls run with
        // that role's rights.
        DataModule as(nullptr, QStringLiteral("as_acceptor"));
        QVERIFY2(as.openConnection(testenv::connString(db->name(), QStringLiteral("acc1"), QStringLiteral("acc1pw"))),
                 qPrintable(as.lastConnectError()));
        QCOMPARE(as.scalar(sql::Sql("select current_user")).toString(), QStringLiteral("acc1"));
        orderflow::NewLine shelf;
        shelf.order = 1;
        shelf.item = 301;
        shelf.source = 200;
        shelf.cnt = QStringLiteral("4");
        shelf.price = QStringLiteral("10");
        shelf.costPrice = QStringLiteral("0");
        qint64 line = 0;
        // userAction runs the call as the client's action would. On failure, the text left in sh
        // is printed.
        QVERIFY2(userAction(as, [&] { line = orderflow::addLine(as, shelf); }), qPrintable(sh->lastText()));
        QCOMPARE(one(QStringLiteral("select id_ii||'/'||id_gds||'/'||cnt::float8||'/'||state from mnf_app.app_spec where id=%1").arg(line)),
                 QStringLiteral("301/200/4/0"));
        qint64 sub = 0;
        // With no blank stock, all 6 blanks for 4 shelves are short. The sub-order's line is
        // therefore 6 from sheet and links back to the new line.
        QVERIFY2(userAction(as, [&] { sub = orderflow::createSubOrder(as, line, {}); }), qPrintable(sh->lastText()));
        QCOMPARE(one(QStringLiteral("select id_app_spec||'/'||s.id_ii||'/'||s.id_gds||'/'||s.cnt::float8 from mnf_app.app_doc d join "
                                    "mnf_app.app_spec s on s.id_app_doc = d.id where d.id=%1").arg(sub)),
                 QStringLiteral("%1/200/100/6").arg(line));
        // No message at all: neither call was refused.
        QVERIFY(sh->messages.isEmpty());
    }

    // Two planners reserving the last stock for two lines at once: one gets it, the other is
    // told it is short, nothing booked twice.
    void twoWorkstationsReserveTheLastStock()
    {
        // Two orders, each with a line of 4 shelves needing 6 blanks, against exactly 6 in stock.
        db->exec(QStringLiteral("insert into mnf_app.app_doc(id, id_jur_person, id_person) values (2,5,12)"));
        line(1, 301, QStringLiteral("4"), 200);
        line(2, 301, QStringLiteral("4"), 200, 0, 2);
        stock(QStringLiteral("(1,200,6,0,7.5)"));
        orderflow::Reservation r1, r2;
        QString f1, f2;
        testenv::race(db->name(), QStringLiteral("select id from stk_stocks.stock where id_ii=200 for update"),
                      [&](DataModule &m) { r1 = orderflow::reserve(m, 1); },
                      [&](DataModule &m) { r2 = orderflow::reserve(m, 2); }, &f1, &f2);
        // A shortage is a result, not a failure: both calls return, and only one reports reserved.
        QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(f1 + f2));
        QCOMPARE(int(r1.reserved) + int(r2.reserved), 1);
        // The loser is short of all 6, since the winner's reserve leaves none free.
        QCOMPARE((r1.reserved ? r2 : r1).gdsShort, 6.0);
        QCOMPARE(reserves(), QStringLiteral("1:200=6"));
        // One line is at state 1 and one still at 0, with a single issue row.
        QCOMPARE(one(QStringLiteral("select string_agg(state::text, ',' order by state) from mnf_app.app_spec")), QStringLiteral("0,1"));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_out")), 1);
    }

    // The per-product window reserves too, but raises no sub-order when short.
    void reservationWindowOfOneProduct()
    {
        line(1, 301, QStringLiteral("4"), 200);
        db->exec(QStringLiteral("insert into mnf_app.app_doc(id, id_jur_person, id_person) values (2,5,12)"));
        line(2, 301, QStringLiteral("2"), 200, 0, 2);
        stock(QStringLiteral("(1,200,7,0,7.5)"));
        ReservationWindow *f = w<ReservationWindow>();
        // Lists the lines of product 301 and names its material, the blank.
        f->showProduct(301);
        QCOMPARE(f->materialBox->text(), QStringLiteral("Боковина"));
        QVERIFY(dm().app_spec.locate(QStringLiteral("id"), 2));
        f->reserveLine();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(dm().app_spec.asString(QStringLiteral("yesno")), QStringLiteral("Да"));
        QVERIFY(dm().app_spec.locate(QStringLiteral("id"), 1));
        f->reserveLine();  // 6 needed, 4 free
        QCOMPARE(sh->lastText(), QStringLiteral("Не хватает ресурсов для производства!\nНе хватает «Боковина»: 2 шт."));
        QCOMPARE(reserves(), QStringLiteral("1:200=3"));
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_app.app_doc")), 2);
    }

    // "На склад": an empty order of customer 1 for the logged-in person, refused without one.
    void orderForStock()
    {
        // With no person in the session, the stock order is refused with a warning caption.
        PlanningWindow *p = w<PlanningWindow>();
        main->ctx.session.person_id = 0;
        p->createStockOrder();
        QCOMPARE(sh->lastText(), QStringLiteral("Нет данных о работнике?"));
        QCOMPARE(sh->messages.last().caption, QStringLiteral("Внимание"));
        main->ctx.session.person_id = 12;
        main->ctx.session.user_id = 3;
        // id_person comes from person_id (12) and m_id from user_id (3). Customer 1 and both dates
        // today make the expected "1/12/3/11".
        p->createStockOrder();
        const QString id = one(QStringLiteral("select max(id) from mnf_app.app_doc"));
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Создана заявка № %1 на склад.").arg(id)), qPrintable(sh->lastText()));
        QCOMPARE(one(QStringLiteral("select id_jur_person||'/'||id_person||'/'||m_id||'/'||(d_mnf=current_date)::int||(d_out=current_date)::int "
                                    "from mnf_app.app_doc where id=") + id),
                 QStringLiteral("1/12/3/11"));
    }

    // --- issue and launch ---------------------------------------------------------------------------

    void chooser_data()
    {
        QTest::addColumn<QString>("second");  // count of blanks at warehouse 2
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reservesAfter");
        // 6 are booked at warehouse 1, and warehouse 2 with 6 free can take them. The reserve
        // moves there and warehouse 2 becomes the issue warehouse.
        QTest::newRow("equal free stock elsewhere") << "6" << 2 << "" << "1:200=0 2:200=6";
        // 5.999 is just short of 6, so the move is refused and no issue warehouse is set.
        QTest::newRow("less free stock elsewhere") << "5.999" << 2 << "Недостаточно ТМЦ на складе!" << "1:200=6 2:200=0";
        // Choosing warehouse 1, where the blanks are booked, sets it without moving any reserve.
        QTest::newRow("where it is booked") << "0" << 1 << "" << "1:200=6 2:200=0";
    }
    void chooser()
    {
        QFETCH(QString, second);
        QFETCH(int, chosen);
        QFETCH(QString, message);
        QFETCH(QString, reservesAfter);
        line(1, 301, QStringLiteral("4"), 200);
        stock(QStringLiteral("(1,200,6,0,7.5),(2,200,%1,0,7.5)").arg(second));
        QVERIFY(orderflow::reserve(dm(), 1).reserved);
        IssueWarehousePicker *f = w<IssueWarehousePicker>();
        // The picker lists both warehouses for the single issue row.
        f->openFor(db->scalar(QStringLiteral("select id from stk_stocks.spec_out")).toLongLong());
        QCOMPARE(f->warehouses->recordCount(), 2);
        f->warehouseBox->setKeyValue(chosen);
        f->chooseWarehouse();
        QCOMPARE(sh->lastText(), message);
        QCOMPARE(reserves(), reservesAfter);
        // id_stock_out holds the chosen warehouse, and stays 0 when the choice was refused.
        QCOMPARE(one(QStringLiteral("select id_stock_out from stk_stocks.spec_out")), message.isEmpty() ? QString::number(chosen) : QStringLiteral("0"));
    }

    // From the stock view's "Расход": warehouses chosen for material and paint, the line launched
    // into the three operations of its own process (not the tube process), fractions kept.
    void launchFromTheIssueRows()
    {
        line(1, 300, QStringLiteral("12.5"), 100, 400);  // 25 of sheet, 6.25 of paint
        // Sheet is only at warehouse 1 and paint only at warehouse 2, so each issue row has a
        // single place to come from.
        stock(QStringLiteral("(1,100,30,0,80),(2,400,10,0,200)"));
        QVERIFY(orderflow::reserve(dm(), 1).reserved);
        dm().stock.open();
        // The handler runs in the issue rows window that openIssues opens at the end.
        inside<IssueRowsWindow>([&](IssueRowsWindow *f) {
            Dataset &ds = dm().spec_out;
            QCOMPARE(ds.recordCount(), 2);  // listed without a warehouse yet
            QVERIFY(ds.locate(QStringLiteral("ii_id"), 100));
            // Issuing before any warehouse is chosen is refused.
            f->issueRow();
            QCOMPARE(sh->lastText(), QStringLiteral("Необходимо указать склад отгрузки ТМЦ!"));
            // The picker handler runs when f->chooseWarehouse opens the picker. Setting warehouse
            // 1 chooses where the sheet is.
            inside<IssueWarehousePicker>([](IssueWarehousePicker *c) {
                c->warehouseBox->setKeyValue(1);
                c->chooseWarehouse();
            });
            f->chooseWarehouse();
            QCOMPARE(ds.asString(QStringLiteral("s_caption")).trimmed(), QStringLiteral("Склад сырья"));
            f->issueRow();
            QCOMPARE(sh->lastText(), QStringLiteral("Необходимо указать склад отгрузки для краски!"));
            QVERIFY(ds.locate(QStringLiteral("ii_id"), 400));
            // Left at its default, the picker takes its first listed warehouse, the only one
            // holding paint.
            inside<IssueWarehousePicker>([](IssueWarehousePicker *c) { c->chooseWarehouse(); });  // the first (only) warehouse
            f->chooseWarehouse();
            // Cleared so that the check after issuing sees only what this issue says.
            sh->clear();
            f->issueRow();
            QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
            QCOMPARE(ds.asString(QStringLiteral("yesno")), QStringLiteral("Да"));
            f->issueRow();  // the line's other row: already issued with it
            QVERIFY(ds.locate(QStringLiteral("ii_id"), 100));
            f->issueRow();
            QVERIFY(sh->messages.isEmpty());
        });
        w<StockWindow>()->openIssues();
        // The three tasks follow operations 1–3 of process 10 in orderby order, each for 12.5
        // pieces with nothing done. The tube process 11 gets none.
        QCOMPARE(one(QStringLiteral("select string_agg(tp_id||':'||operation_id||':'||orderby||':'||cnt::float8||':'||done::float8, ' ' "
                                    "order by orderby) from mnf_proc_tech.tp_operation")),
                 QStringLiteral("10:1:1:12.5:0 10:2:2:12.5:0 10:3:3:12.5:0"));
        // State 2 is launched. gds_price 3250 is 25 of sheet at 80 (2000) plus 6.25 of paint at
        // 200 (1250).
        QCOMPARE(one(QStringLiteral("select state||'/'||gds_price::float8 from mnf_app.app_spec")), QStringLiteral("2/3250"));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_out where accept")), 2);
        // Reserves stay as booked: 25 of sheet and 6.25 of paint.
        QCOMPARE(reserves(), QStringLiteral("1:100=25 2:400=6.25"));
        QCOMPARE(one(QStringLiteral("select sum(count)::float8 from stk_stocks.stock")), QStringLiteral("40"));  // launching moves no stock
    }

    // Two storekeepers launching one line at once: one set of tasks, the other told.
    void twoWorkstationsLaunchOneLine()
    {
        line(1, 301, QStringLiteral("4"), 200);
        stock(QStringLiteral("(1,200,6,0,7.5)"));
        QVERIFY(orderflow::reserve(dm(), 1).reserved);
        db->exec(QStringLiteral("update stk_stocks.spec_out set id_stock_out=id_stock_res"));
        const qint64 row = db->scalar(QStringLiteral("select id from stk_stocks.spec_out")).toLongLong();
        QString f1, f2;
        testenv::race(db->name(), QStringLiteral("select id from mnf_app.app_spec where id=1 for update"),
                      [&](DataModule &m) { orderflow::launch(m, row); },
                      [&](DataModule &m) { orderflow::launch(m, row); }, &f1, &f2);
        // One launch succeeds and the other is refused with the already-launched text.
        QCOMPARE(int(f1.isEmpty()) + int(f2.isEmpty()), 1);
        QVERIFY2((f1 + f2).startsWith(QStringLiteral("Строку уже запустили в работу")), qPrintable(f1 + f2));
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_proc_tech.tp_operation")), 1);
        // One task for operation 6, and gds_price 45 from 6 blanks at 7.5.
        QCOMPARE(one(QStringLiteral("select state||'/'||gds_price::float8 from mnf_app.app_spec")), QStringLiteral("2/45"));
    }

    // A launch whose line another workstation changed between reading the issue row and claiming
    // the line (held uncommitted by a third session, then committed): told what happened.
    void launchOfALineChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        // deleted removes the issue row, returns the line to state 0 and then deletes it, all
        // within the third session.
        QTest::newRow("deleted") << "delete from stk_stocks.spec_out where id_app_spec=1; update mnf_app.app_spec set state=0, "
                                    "accept=false where id=1; delete from mnf_app.app_spec where id=1"
                                 << "Строку заявки удалил другой пользователь.";
        QTest::newRow("launched") << "update mnf_app.app_spec set state=2 where id=1"
                                  << "Строку уже запустили в работу (возможно, на другом рабочем месте).";
        // The issue row is removed and the line reset, so the launch finds nothing to run and
        // reports the text given in this row.
        QTest::newRow("its reserve given back") << "delete from stk_stocks.spec_out where id_app_spec=1; update mnf_app.app_spec "
                                                   "set state=0, accept=false where id=1"
                                                << "Нет опреаций!";
    }
    void launchOfALineChangedMeanwhile()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        line(1, 301, QStringLiteral("4"), 200);
        stock(QStringLiteral("(1,200,6,0,7.5)"));
        QVERIFY(orderflow::reserve(dm(), 1).reserved);
        db->exec(QStringLiteral("update stk_stocks.spec_out set id_stock_out=id_stock_res"));
        const qint64 row = db->scalar(QStringLiteral("select id from stk_stocks.spec_out")).toLongLong();
        QString failure;
        {
            testenv::LockHolder other(db->name(), change);
            std::thread t = testenv::workstation(db->name(), [&](DataModule &m) { orderflow::launch(m, row); }, &failure);
            QThread::msleep(600);  // the launch waits for the line by now
            other.release();
            t.join();
        }
        // The launch reports exactly the change's text and creates no task.
        QCOMPARE(failure, message);
        QCOMPARE(count(QStringLiteral("select count(*) from mnf_proc_tech.tp_operation")), 0);
    }

    // --- work reset ---------------------------------------------------------------------------------

    void workResetRefusals_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("acceptStock");
        QTest::addColumn<QString>("ok");  // the mark of the line's shift record; empty: none
        QTest::addColumn<QString>("message");
        // A line that is only reserved, at state 1, is refused before any work is looked at.
        QTest::newRow("reserved, not launched") << 1 << 0 << "" << "Очистить работы можно только у строки, запущенной в работу.";
        // accept_stock 2 is refused outright. State 3 with accept_stock 0, in the next row, goes
        // on to the journal-mark check.
        QTest::newRow("received into stock") << 3 << 2 << "" << "Строка уже принята на склад готовой продукции: работы по ней не очищаются.";
        QTest::newRow("a record accepted") << 3 << 0 << "ok"
                                           << "Работы по строке уже приняты (записи журнала отмечены «ok»): очистить их нельзя.";
    }
    void workResetRefusals()
    {
        QFETCH(int, state);
        QFETCH(int, acceptStock);
        QFETCH(QString, ok);
        QFETCH(QString, message);
        line(1, 301, QStringLiteral("4"), 200);
        // Every line gets accept and done=4, so an unchanged state/done pair afterwards shows the
        // refusal changed nothing.
        db->exec(QStringLiteral("update mnf_app.app_spec set state=%1, accept=true, accept_stock=%2, done=4").arg(state).arg(acceptStock));
        // The shift record for item 1 of document 1 is written only in the accepted case, marked
        // with ok.
        if (!ok.isEmpty())
            db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, kol_vo, data, smena, time, id_doc, id_doc_item, ok) "
                                    "values (12,301,6,4,'2026-12-07',1,8,1,1,'%1')").arg(ok));
        PlanningWindow *p = planningOn(1);
        // The confirmation is queued, so each refusal comes from the line itself, not from a
        // declined question.
        sh->answers << true;
        p->resetWork();
        QCOMPARE(sh->lastText(), message);
        QCOMPARE(one(QStringLiteral("select state||'/'||done::float8 from mnf_app.app_spec")), QStringLiteral("%1/4").arg(state));
    }

    // From the journal's "Заявки": a done line back to state 2 with nothing done; what shift work
    // wrote off returns to the warehouse it left; its records go with their material use and
    // brigade, and the timesheet cell keeps the hours of the worker's other record that day.
    void workResetFromTheJournal()
    {
        line(1, 300, QStringLiteral("12.5"), 100, 400);
        stock(QStringLiteral("(1,100,30,0,80),(2,400,10,0,200)"));
        // 12.5 cabinets reserve 25 of sheet at warehouse 1 and 6.25 of paint at warehouse 2. Both
        // rows are issued where booked, then the line is launched from the first.
        QVERIFY(orderflow::reserve(dm(), 1).reserved);
        db->exec(QStringLiteral("update stk_stocks.spec_out set id_stock_out=id_stock_res"));
        QVERIFY(orderflow::launch(dm(), db->scalar(QStringLiteral("select min(id) from stk_stocks.spec_out")).toLongLong()));
        // shift work as the journal will have recorded it: the sheet written off at warehouse 1
        db->exec(QStringLiteral(
            "update stk_stocks.spec_out set cnt_written=cnt_gds where id_gds=100;"
            "update stk_stocks.stock set count=count-25, reserve=reserve-25 where id_ii=100;"
            "update mnf_proc_tech.tp_operation set done=12.5;"
            "update mnf_app.app_spec set done=12.5, state=3, accept_stock=1;"
            "insert into accounts_dep.smena(id, w_id, i_id, o_id, kol_vo, data, smena, time, id_doc, id_doc_item) values "
            "(1,12,300,1,12.5,'2026-12-07',1,8,1,1),(2,12,301,6,3,'2026-12-07',1,3,1,99);"
            "insert into accounts_dep.smena_gds_use(id_smena, id_gds_use, f_qty_use) values (1,100,25),(2,200,1);"
            "insert into accounts_dep.person_temp(id_smena, id_person) values (1,12),(2,12);"
            "insert into accounts_dep.h_tabel(w_id, month, year, smena, d7) values (12,12,2026,1,11)"));
        // In the simulated shift work, record 1 is this line's (8 hours, 25 of sheet used). Record
        // 2 belongs to document item 99 (3 hours) and must survive, and the timesheet day holds 11
        // = 8 + 3. The handler runs in the planning window that the journal's openPlanning opens
        // below.
        inside<PlanningWindow>([&](PlanningWindow *p) {
            QVERIFY(p->resetButton->isVisible());
            QVERIFY(p->app_spec->locate(QStringLiteral("id"), 1));
            // No answer is queued, so the question is declined and the line stays at state 3.
            p->resetWork();  // answered No
            QCOMPARE(one(QStringLiteral("select state from mnf_app.app_spec")), QStringLiteral("3"));
            sh->answers << true;
            p->resetWork();
        });
        w<ShiftJournalWindow>()->openPlanning();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        // A planning window obtained through w<> does not show the reset button that the journal's
        // window did.
        QVERIFY(!w<PlanningWindow>()->resetButton->isVisible());
        QCOMPARE(one(QStringLiteral("select state||'/'||done::float8||'/'||accept_stock from mnf_app.app_spec")), QStringLiteral("2/0/0"));
        QCOMPARE(one(QStringLiteral("select string_agg(done::float8::text, ',') from mnf_proc_tech.tp_operation")), QStringLiteral("0,0,0"));
        // Sheet is back at 30 with 25 still reserved at warehouse 1, as before the write-off;
        // paint is unchanged.
        QCOMPARE(one(QStringLiteral("select string_agg(id_stock||':'||id_ii||'='||count::float8||'/'||reserve::float8, ' ' "
                                    "order by id_ii) from stk_stocks.stock")),
                 QStringLiteral("1:100=30/25 2:400=10/6.25"));
        QCOMPARE(one(QStringLiteral("select sum(cnt_written)::float8 from stk_stocks.spec_out")), QStringLiteral("0"));
        // Only record 2, of the other document item, remains, together with its material use and
        // brigade row.
        QCOMPARE(one(QStringLiteral("select string_agg(id::text, ',') from accounts_dep.smena")), QStringLiteral("2"));
        QCOMPARE(one(QStringLiteral("select string_agg(id_smena::text, ',') from accounts_dep.smena_gds_use")), QStringLiteral("2"));
        QCOMPARE(one(QStringLiteral("select string_agg(id_smena::text, ',') from accounts_dep.person_temp")), QStringLiteral("2"));
        // The timesheet cell drops record 1's 8 hours, so 11 becomes 3.
        QCOMPARE(one(QStringLiteral("select d7 from accounts_dep.h_tabel")), QStringLiteral("3"));
    }
};

// Expands to a main() that creates the application object and runs every private slot of
// TestOrders.
QTEST_MAIN(TestOrders)
#include "tst_orders.moc"
