#include "app/loginwindow.h"
#include "appfixture.h"
#include "core/errors.h"
#include "orders/documents.h"
#include "orders/orderflow.h"
#include "shopfloor/shiftwork.h"
#include "ui/widgets.h"
#include "warehouse/goodsreceipt.h"
#include "warehouse/movements.h"
#include "warehouse/receipts.h"
#include "warehouse/stockmoves.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The stock movements the server writes: one for every change of stock, naming its cause and
// document; nobody changes them; the window answers "why" for a stock row or a document's line.
// Every test ends with the reconciliation (the fixture's stop()).
class TestLedger : public QObject, public AppFixture {
    Q_OBJECT

    // Raw-material warehouse 1, blank warehouse 2, finished-goods warehouse 3, producing shop 4;
    // sheet 1 (50 in warehouse 1, 30 in warehouse 2, at 80), frame 2 made of 2 of it in one
    // operation; order 1 with a line of 10 frames; receipt order 1 into warehouse 1 with 20 sheets
    // at 90.
    void seed()
    {
        db->exec(QStringLiteral(
            "insert into cmn_department.department(id, s_caption, type, s_type) values (1,'Склад сырья',2,''),"
            "(2,'Склад заготовок',1,''),(3,'Склад ГП',0,''),(4,'Участок',-1,'');"
            "insert into cmn_contractor.person(id, s_caption) values (1,'Иванов И.И.');"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm, massa) values (1,'Лист',0,1,0),"
            "(2,'Рама',2,4,2),(3,'Уголок',0,1,0);"
            "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (1,2,'ТП',1);"
            "insert into mnf_operation.operation_type(id, s_caption) values (1,'Сварка');"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) "
            "values (1,1,0,10,2,1,1);"
            "insert into mnf_app.app_doc(id, d_date, id_jur_person, id_person) values (1,'2026-11-16 09:30',1,1);"
            "insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, id_ral, id_gds) values (1,1,2,10,0,1);"
            "insert into stk_stocks.stock(id_stock, id_ii, count, price) values (1,1,50,80),(2,1,30,80);"
            "insert into stk_stocks.stock_in(id, date_in, id_accomp_doc, id_jur_pers, id_department) values "
            "(1,'2026-12-01','17',1,1),(2,'2026-12-10','0',4,3);"
            "insert into stk_stocks.spec_in(id, id_stock_in, id_gds, id_msm, cnt_gds, price) values (1,1,1,1,20,90)"));
    }

    enum Step { Accept, Reserve, Choose, Launch, WriteOff, Reset, GoodsReceipt, Outside, Hostile, Truncate };

    qint64 issueRow() { return db->scalar(QStringLiteral("select id from stk_stocks.spec_out where id_app_spec=1")).toLongLong(); }
    // A statement of another login, on a connection of its own, as its own transaction.
    void asLogin(const QString &login, const QString &password, const QStringList &statements)
    {
        DataModule as(nullptr, QStringLiteral("as_") + login);
        QVERIFY2(as.openConnection(testenv::connString(db->name(), login, password)), qPrintable(as.lastConnectError()));
        as.transaction([&] {
            for (const QString &st : statements)
                as.execute(sql::Sql::stored(st));
        });
    }
    void run(Step step)
    {
        switch (step) {
        case Accept:
            stockmoves::acceptLine(dm(), 1);
            break;
        case Reserve:
            QVERIFY(orderflow::reserve(dm(), 1).reserved);
            break;
        case Choose:
            orderflow::chooseWarehouse(dm(), issueRow(), 2);
            break;
        case Launch:
            QVERIFY(orderflow::launch(dm(), issueRow()));
            break;
        case WriteOff: {
            // the norm lowered after launch: the record that finishes the line gives the rest back
            db->exec(QStringLiteral("update cmn_inventory_items.inventory_items set massa=1.5 where id=2"));
            shiftwork::NewRecord r;
            r.worker = 1;
            r.line = 1;
            r.qty = QStringLiteral("10");
            r.rejects = QStringLiteral("0");
            r.hours = QStringLiteral("8");
            r.day = QDate(2026, 12, 9);
            QVERIFY(shiftwork::saveNew(dm(), r).shortage.isEmpty());
            break;
        }
        case Reset:
            orderflow::resetWork(dm(), 1);
            break;
        case GoodsReceipt:
            goodsreceipt::toggle(dm(), 1, 0);
            QCOMPARE(goodsreceipt::receiveLine(dm(), 2, 1), goodsreceipt::Outcome::Received);
            break;
        case Outside:
            asLogin(QStringLiteral("acc1"), QStringLiteral("acc1pw"),
                    {QStringLiteral("update stk_stocks.stock set count = count - 5 where id_stock=1 and id_ii=1")});
            break;
        case Hostile:  // a cause and a document that are no such thing
            asLogin(QStringLiteral("acc1"), QStringLiteral("acc1pw"),
                    {QStringLiteral("select set_config('plenor.stock_cause', 'acceptance', true), "
                                    "set_config('plenor.stock_receipt', '1 or 1=1', true)"),
                     QStringLiteral("update stk_stocks.stock set count = count + 1 where id_stock=1 and id_ii=1")});
            break;
        case Truncate:
            asLogin(QStringLiteral("chief"), QStringLiteral("chief1"), {QStringLiteral("truncate stk_stocks.stock")});
            break;
        }
    }
    // The movements after `after`: warehouse/item Δcount/Δreserve → count/reserve after, the
    // price after, the cause as the user reads it, the document's ids, the login.
    QString movementsAfter(qint64 after)
    {
        return one(QStringLiteral(
                       "select coalesce(string_agg(format('%s/%s %s/%s → %s/%s по %s: %s [%s] %s', id_stock, id_ii, "
                       "trim_scale(f_count), trim_scale(f_reserve), trim_scale(count_after), trim_scale(reserve_after), "
                       "trim_scale(price), stk_stocks.movement_cause(n_cause), concat_ws(' ', 'приход ' || id_stock_in || '/' "
                       "|| id_spec_in, 'заявка ' || id_app_doc || '/' || id_app_spec, 'запись ' || id_smena), s_login), "
                       "'; ' order by id), '') from stk_stocks.movement where id > %1")
                       .arg(after));
    }
    qint64 lastMovement() { return db->scalar(QStringLiteral("select coalesce(max(id), 0) from stk_stocks.movement")).toLongLong(); }

private slots:
    void initTestCase() { setClientLocale(); }
    void init()
    {
        start();
        seed();
    }
    void cleanup() { stop(); }

    // Each action moves stock exactly as its movements say, naming why and by which document;
    // launch moves none; a change made outside the client, a label that is no cause, even a
    // truncate of the balances, are written too, under the login that made them.
    void everyChangeOfStockHasItsMovement_data()
    {
        QTest::addColumn<int>("before");  // how many of reserve, choose, launch, write-off come first
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("movements");
        const QString order = QStringLiteral("[заявка 1/1] sys");
        QTest::newRow("acceptance") << 0 << int(Accept)
            << "1/1 20/0 → 70/0 по 82: Приёмка по приходному ордеру [приход 1/1] sys; "
               "2/1 0/0 → 30/0 по 82: Приёмка по приходному ордеру [приход 1/1] sys";
        QTest::newRow("reservation") << 0 << int(Reserve) << "1/1 0/20 → 50/20 по 80: Резерв под заявку " + order;
        QTest::newRow("chooser move") << 1 << int(Choose)
            << "1/1 0/-20 → 50/0 по 80: Перенос резерва на другой склад " + order
                   + "; 2/1 0/20 → 30/20 по 80: Перенос резерва на другой склад " + order;
        QTest::newRow("launch") << 2 << int(Launch) << QString();
        QTest::newRow("shift write-off") << 3 << int(WriteOff)
            << "2/1 -15/-15 → 15/5 по 80: Списание в производство [заявка 1/1 запись {rec}] sys; "
               "2/1 0/-5 → 15/0 по 80: Снятие резерва [заявка 1/1 запись {rec}] sys";
        QTest::newRow("work reset") << 4 << int(Reset) << "2/1 15/15 → 30/15 по 80: Возврат при очистке работ " + order;
        QTest::newRow("finished-goods receipt") << 4 << int(GoodsReceipt)
            << "3/2 10/0 → 10/0 по 130: Приход готовой продукции [приход 2/{line} заявка 1/1] sys";
        QTest::newRow("an update outside the client") << 0 << int(Outside)
            << "1/1 -5/0 → 45/0 по 80: Изменение вне программы [] acc1";
        QTest::newRow("a cause that is none") << 0 << int(Hostile) << "1/1 1/0 → 51/0 по 80: Изменение вне программы [] acc1";
        QTest::newRow("the balances truncated") << 0 << int(Truncate)
            << "1/1 -50/0 → 0/0 по 80: Изменение вне программы [] chief; 2/1 -30/0 → 0/0 по 80: Изменение вне программы [] chief";
    }
    void everyChangeOfStockHasItsMovement()
    {
        QFETCH(int, before);
        QFETCH(int, action);
        QFETCH(QString, movements);
        const Step chain[] = {Reserve, Choose, Launch, WriteOff};
        for (int i = 0; i < before; ++i) {
            run(chain[i]);
            QCOMPARE(db->ledgerMismatches(), QString());
        }
        const qint64 after = lastMovement();
        run(Step(action));
        movements.replace(QStringLiteral("{rec}"), one(QStringLiteral("select max(id) from accounts_dep.smena")))
            .replace(QStringLiteral("{line}"), one(QStringLiteral("select max(id) from stk_stocks.spec_in")));
        QCOMPARE(movementsAfter(after), movements);
        QCOMPARE(db->ledgerMismatches(), QString());
    }

    // Nobody writes a movement but the server: every group is refused an insert, a change, a
    // delete, and a truncate of the movements without the balances; the owner too, but for an
    // insert of his own. Every group reads them and reconciles.
    void movementsAreTheServers_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");  // how the message begins; empty: allowed
        const QString rights = QStringLiteral("Недостаточно прав");
        const QString kept = QStringLiteral("Движения ТМЦ не изменяются и не удаляются.");
        const QStringList writes = {
            QStringLiteral("insert into stk_stocks.movement(id_stock, id_ii, f_count, f_reserve, price, count_after, "
                           "reserve_after) values (1, 1, 100, 0, 0, 100, 0)"),
            QStringLiteral("update stk_stocks.movement set f_count = 0"),
            QStringLiteral("delete from stk_stocks.movement"),
            QStringLiteral("truncate stk_stocks.movement")};
        const QStringList what = {"inserts", "changes", "deletes", "truncates"};
        const QList<QStringList> groups = {{"read-only", "viewer", "viewer1"}, {"acceptor", "acc1", "acc1pw"},
                                           {"ordinary", "plain", "plain1"}, {"full rights", "chief", "chief1"}};
        for (const QStringList &g : groups) {
            for (int i = 0; i < writes.size(); ++i) {
                // the clearing group may truncate, but not the movements alone
                const bool truncates = g[1] == QLatin1String("chief") && i == 3;
                QTest::addRow("%s %s", qPrintable(g[0]), qPrintable(what[i]))
                    << g[1] << g[2] << writes[i]
                    << (truncates ? QStringLiteral("Движения ТМЦ очищаются только вместе с остатками на складах.") : rights);
            }
            QTest::addRow("%s reads and reconciles", qPrintable(g[0]))
                << g[1] << g[2] << QStringLiteral("select count(*) from stk_stocks.movement, stk_stocks.ledger_mismatches()")
                << QString();
        }
        // a balance that is no number would make the ledger's sums NaN for good
        QTest::newRow("acceptor writes NaN")
            << "acc1" << "acc1pw" << QStringLiteral("update stk_stocks.stock set count = 'NaN' where id = (select min(id) from stk_stocks.stock)")
            << "Количество, резерв и цена ТМЦ на складе должны быть числами.";
        QTest::newRow("owner changes") << "sys" << QString() << writes[1] << kept;
        QTest::newRow("owner deletes") << "sys" << QString() << writes[2] << kept;
        QTest::newRow("owner truncates") << "sys" << QString() << writes[3]
                                         << "Движения ТМЦ очищаются только вместе с остатками на складах.";
    }
    void movementsAreTheServers()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        const QString movements = QStringLiteral("select string_agg(id || ':' || f_count, ',' order by id) from stk_stocks.movement");
        const QString before = one(movements);
        DataModule as(nullptr, QStringLiteral("as_group"));
        QVERIFY2(as.openConnection(testenv::connString(db->name(), login, password)), qPrintable(as.lastConnectError()));
        const bool ok = userAction(as, [&] { as.execute(sql::Sql::stored(statement)); });
        QCOMPARE(ok, refusal.isEmpty());
        if (!ok) {
            QCOMPARE(sh->messages.size(), 1);
            QVERIFY2(sh->lastText().startsWith(refusal), qPrintable(sh->lastText()));
        }
        QCOMPARE(one(movements), before);
    }

    // The balances at the start and at the end of the period are the movements' sums before
    // each end; the list holds the period's movements, newest first, with their cause and
    // document as the user knows them (a deleted shift record by its number only). The period
    // starts as the current month.
    void periodBalances_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("balances");  // opening count/reserve, closing count/reserve
        QTest::addColumn<QString>("newest");    // the first row: time | cause | document | changes
        QTest::addColumn<int>("rows");
        QTest::newRow("November") << QDate(2026, 11, 1) << QDate(2026, 11, 30) << "10/0 → 12/2"
            << "30.11.2026 23:59:59 | Списание в производство | Запись журнала № 77, Заявка № 1 от 16.11.2026 | -3/-2" << 3;
        QTest::newRow("one day") << QDate(2026, 11, 15) << QDate(2026, 11, 15) << "15/0 → 15/4"
            << "15.11.2026 12:00:00 | Резерв под заявку | Заявка № 1 от 16.11.2026 | 0/4" << 1;
        QTest::newRow("October") << QDate(2026, 10, 1) << QDate(2026, 10, 31) << "0/0 → 10/0"
            << "20.10.2026 10:00:00 | Приёмка по приходному ордеру | Приходный ордер № 1 от 01.12.2026 | 10/0" << 1;
        QTest::newRow("December") << QDate(2026, 12, 1) << QDate(2026, 12, 31) << "12/2 → 12/2"
            << "01.12.2026 00:00:00 | Изменение вне программы |  | 0/0" << 1;
        QTest::newRow("the year") << QDate(2026, 1, 1) << QDate(2026, 12, 31) << "0/0 → 12/2"
            << "01.12.2026 00:00:00 | Изменение вне программы |  | 0/0" << 5;
        QTest::newRow("nothing yet") << QDate(2025, 1, 1) << QDate(2025, 12, 31) << "0/0 → 0/0" << QString() << 0;
    }
    void periodBalances()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, balances);
        QFETCH(QString, newest);
        QFETCH(int, rows);
        // angle 3 in warehouse 1: 12 with 2 reserved, as its movements of autumn 2026 say
        db->exec(QStringLiteral(
            "alter table stk_stocks.stock disable trigger stock_movement;"
            "insert into stk_stocks.stock(id_stock, id_ii, count, reserve, price) values (1, 3, 12, 2, 7);"
            "alter table stk_stocks.stock enable trigger stock_movement;"
            "insert into stk_stocks.movement(d_datetime, id_stock, id_ii, f_count, f_reserve, price, count_after, reserve_after, "
            "n_cause, id_stock_in, id_spec_in, id_app_doc, id_app_spec, id_smena) values "
            "('2026-10-20 10:00', 1, 3, 10, 0, 7, 10, 0, 2, 1, 1, null, null, null),"
            "('2026-11-03 08:00', 1, 3, 5, 0, 7, 15, 0, 0, null, null, null, null, null),"
            "('2026-11-15 12:00', 1, 3, 0, 4, 7, 15, 4, 3, null, null, 1, 1, null),"
            "('2026-11-30 23:59:59', 1, 3, -3, -2, 7, 12, 2, 6, null, null, 1, 1, 77),"
            "('2026-12-01 00:00', 1, 3, 0, 0, 7, 12, 2, 0, null, null, null, null, null)"));
        QString subject, shownBalances, first;
        QDate presetFrom, presetTo;
        int listed = -1;
        inside<StockWindow>([&](StockWindow *s) {
            if (!dm().stock.locate(QStringLiteral("ii_caption"), QStringLiteral("Уголок")))
                return;
            inside<StockMovementsWindow>([&](StockMovementsWindow *m) {
                subject = m->subjectLabel->text();
                presetFrom = m->dateFromEdit->date();
                presetTo = m->dateToEdit->date();
                m->dateFromEdit->setDate(QDate(1990, 1, 1));  // never after "по" on the way
                m->dateToEdit->setDate(to);
                m->dateFromEdit->setDate(from);
                shownBalances = m->openingCount + QLatin1Char('/') + m->openingReserve + QStringLiteral(" → ")
                    + m->closingCount + QLatin1Char('/') + m->closingReserve;
                const QAbstractItemModel *grid = m->listGrid->model();
                listed = grid->rowCount();
                if (listed > 0)
                    first = QStringList{grid->index(0, 0).data().toString(), grid->index(0, 2).data().toString(),
                                        grid->index(0, 3).data().toString(),
                                        grid->index(0, 4).data().toString() + QLatin1Char('/') + grid->index(0, 5).data().toString()}
                                .join(QStringLiteral(" | "));
            });
            s->movementsButton->click();
        });
        main->entry(QStringLiteral("Склады/Склад сырья и заготовок"))->trigger();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(subject, QStringLiteral("ТМЦ: Уголок    Склад: Склад сырья"));
        const QDate today = QDate::currentDate();
        QCOMPARE(presetFrom, QDate(today.year(), today.month(), 1));
        QCOMPARE(presetTo, QDate(today.year(), today.month(), today.daysInMonth()));
        QCOMPARE(shownBalances, balances);
        QCOMPARE(listed, rows);
        QCOMPARE(first, newest);
    }

    // From a document's line (the button or the line's context menu): every movement of that
    // line, whatever item and warehouse, each named.
    void movementsOfADocumentLine_data()
    {
        QTest::addColumn<bool>("receipt");  // a receipt line, else an order line
        QTest::addColumn<bool>("menu");     // the context menu, else the button
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("rows");  // cause, item, warehouse of each, newest first
        QTest::newRow("receipt line, button") << true << false << "Документ: Приходный ордер № 1 от 01.12.2026, строка «Лист»"
            << "Приёмка по приходному ордеру Лист Склад заготовок; Приёмка по приходному ордеру Лист Склад сырья";
        QTest::newRow("order line, menu") << false << true << "Документ: Заявка № 1 от 16.11.2026, строка «Рама»"
            << "Перенос резерва на другой склад Лист Склад заготовок; Перенос резерва на другой склад Лист Склад сырья; "
               "Резерв под заявку Лист Склад сырья";
    }
    void movementsOfADocumentLine()
    {
        QFETCH(bool, receipt);
        QFETCH(bool, menu);
        QFETCH(QString, subject);
        QFETCH(QString, rows);
        if (receipt) {
            run(Accept);
        } else {
            run(Reserve);
            run(Choose);
        }
        QString shownSubject;
        QStringList shown;
        bool named = false;
        inside<StockMovementsWindow>([&](StockMovementsWindow *m) {
            shownSubject = m->subjectLabel->text();
            named = !m->listGrid->isColumnHidden(9) && !m->listGrid->isColumnHidden(10) && !m->periodPanel->isVisible();
            const QAbstractItemModel *grid = m->listGrid->model();
            for (int r = 0; r < grid->rowCount(); ++r)
                shown << QStringList{grid->index(r, 2).data().toString(), grid->index(r, 9).data().toString(),
                                     grid->index(r, 10).data().toString()}
                             .join(QLatin1Char(' '));
        });
        DataGrid *grid = nullptr;
        QPushButton *button = nullptr;
        if (receipt) {
            Dataset &orders = dm().stock_in;
            orders.reopen();
            QVERIFY(orders.locate(QStringLiteral("id"), 1));
            ReceiptLinesWindow *l = w<ReceiptLinesWindow>();
            l->showOrder(orders);
            grid = l->linesGrid;
            button = l->movementsButton;
        } else {
            Dataset &orders = dm().app_doc;
            orders.reopen();
            QVERIFY(orders.locate(QStringLiteral("id"), 1));
            OrderLinesWindow *l = w<OrderLinesWindow>();
            l->showOrder(orders);
            grid = l->linesGrid;
            button = l->movementsButton;
        }
        if (menu) {
            QCOMPARE(grid->actions().first()->text(), QStringLiteral("Движение"));
            grid->actions().first()->trigger();
        } else {
            button->click();
        }
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(shownSubject, subject);
        QVERIFY(named);
        QCOMPARE(shown.join(QStringLiteral("; ")), rows);
    }

    // "Очистить базу" by the group that may: the movements go with the balances, and the next
    // acceptance starts the ledger again.
    void clearingTakesTheLedgerWithTheBalances()
    {
        run(Accept);
        QVERIFY(count(QStringLiteral("select count(*) from stk_stocks.movement")) > 0);
        main = std::make_unique<MainWindow>(SiteConfig::load(), QStringList{QStringLiteral("127.0.0.1"), db->name()},
                                            testenv::connString(db->name()));
        createWindows(*main);
        main->terminate = [] {};
        main->loginWindow->loginBox->setText(QStringLiteral("chief"));
        main->loginWindow->passwordBox->setText(QStringLiteral("chief1"));
        main->loginWindow->logIn();
        QCOMPARE(dm().scalar(sql::Sql("select current_user")).toString(), QStringLiteral("chief"));
        sh->answers << true;
        main->clearDatabase();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.stock")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.movement")), 0);
        db->exec(QStringLiteral("insert into stk_stocks.stock_in(id, date_in, id_jur_pers, id_department) values (5,'2026-12-11',1,1);"
                                "insert into stk_stocks.spec_in(id, id_stock_in, id_gds, id_msm, cnt_gds, price) values (5,5,1,1,4,2)"));
        stockmoves::acceptLine(dm(), 5);
        QCOMPARE(movementsAfter(0), QStringLiteral("1/1 4/0 → 4/0 по 2: Приёмка по приходному ордеру [приход 5/5] chief"));
    }

    // An acceptance whose connection is lost while its COMMIT waits: the balance and its movement
    // went together or not at all; accepted again, both are there once.
    void lostCommitLeavesTheLedgerAgreeing()
    {
        db->exec(QStringLiteral(
            "create function public.die_at_commit() returns trigger language plpgsql as $$ begin "
            "perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(5); return null; end $$;"
            "create constraint trigger die_at_commit after update on stk_stocks.stock deferrable initially deferred "
            "for each row when (new.count = 70) execute function public.die_at_commit()"));
        bool unknown = false;
        try {
            stockmoves::acceptLine(dm(), 1);
        } catch (const SqlError &e) {
            unknown = e.outcomeUnknown();
        }
        QVERIFY(unknown);
        QCOMPARE(db->ledgerMismatches(), QString());
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in where accept")), 0);
        db->exec(QStringLiteral("drop trigger die_at_commit on stk_stocks.stock"));
        stockmoves::acceptLine(dm(), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.movement where n_cause = 2 and f_count <> 0")), 1);
    }

    // An acceptance and a reservation of the same sheets on two workstations at once: each
    // movement's balance after is the one before it plus its change, in the order the rows were
    // changed (which the movements' times follow), and the ledger agrees.
    void twoWorkstationsKeepTheBalancesAfterInOrder()
    {
        QString acceptFailure, reserveFailure;
        testenv::race(db->name(), QStringLiteral("select id from stk_stocks.stock where id_ii=1 order by id for update"),
                      [](DataModule &m) { stockmoves::acceptLine(m, 1); },
                      [](DataModule &m) { orderflow::reserve(m, 1); }, &acceptFailure, &reserveFailure);
        QCOMPARE(acceptFailure, QString());
        QCOMPARE(reserveFailure, QString());
        QCOMPARE(db->ledgerMismatches(), QString());
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.movement where n_cause in (2, 3)")), 3);
        QCOMPARE(count(QStringLiteral(
                     "select count(*) from (select count_after, reserve_after, d_datetime, sum(f_count) over w c, "
                     "sum(f_reserve) over w r, lag(d_datetime) over w before from stk_stocks.movement window w as "
                     "(partition by id_stock, id_ii order by id)) m where count_after <> c or reserve_after <> r or "
                     "d_datetime < before")),
                 0);
    }
};

QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
