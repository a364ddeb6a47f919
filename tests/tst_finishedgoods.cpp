#include "core/errors.h"
#include "appfixture.h"
#include "orders/overview.h"
#include "orders/planning.h"
#include "ui/lookups.h"
#include "ui/widgets.h"
#include "warehouse/finishedgoods.h"
#include "warehouse/goodsreceipt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

// Finished order lines received into stock at material + labour cost; the current production
// and demand views over what is still open.
class TestFinishedGoods : public QObject, public AppFixture {
    Q_OBJECT

    // Producing department 3, finished-goods warehouse 9, blank warehouse 8; material 100,
    // products 200 and 201, paint 300; orders 1..3 of customer 1.
    void seed()
    {
        db->exec(QStringLiteral(
            "insert into cmn_department.department(id, s_caption, type, s_type) values (3,'Сборочный участок',-1,''),"
            "(7,'Склад сырья',2,''),(8,'Склад заготовок',1,''),(9,'Склад ГП',0,'');"
            "insert into cmn_contractor.person(id, s_caption) values (1,'Иванов И.И.');"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm, massa) values "
            "(100,'Лист 2 мм',0,1,0),(101,'Труба 40x20',0,2,0),(200,'Стеллаж СТ-1',2,4,2.5),(201,'Ворота В-2',2,4,10),"
            "(300,'RAL 9005',3,1,0);"
            "insert into mnf_app.app_doc(id, id_jur_person, id_person) values (1,1,1),(2,1,1),(3,1,1);"
            "insert into stk_stocks.stock_in(id, date_in, id_accomp_doc, id_jur_pers, id_department) values "
            "(1,'2026-12-01','0',3,9)"));
    }
    // A finished line (state 3) unless told otherwise; materials cost gds.
    void line(int id, int doc, int item, const QString &done, const QString &gds, int ral = 300, int state = 3,
              const QString &cnt = QString())
    {
        db->exec(QStringLiteral("insert into mnf_app.app_spec(id, id_app_doc, id_ii, cnt, done, id_ral, id_gds, state, accept, "
                                "gds_price) values (%1,%2,%3,%4,%5,%6,100,%7,%8,%9)")
                     .arg(id).arg(doc).arg(item).arg(cnt.isEmpty() ? done : cnt, done).arg(ral).arg(state)
                     .arg(state > 0 ? QStringLiteral("true") : QStringLiteral("false"), gds));
    }
    // A shift record of the line: pieces made, rejects among them, piece rate.
    void work(int line, int item, int made, int rejects, const QString &rate)
    {
        db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, id_doc, "
                                "id_doc_item) values (1,%1,1,%2,%3,%4,'2026-12-01',1,1,%5)")
                     .arg(item).arg(rate).arg(made).arg(rejects).arg(line));
    }
    void stock(int warehouse, int item, const QString &cnt, const QString &price, const QString &job = QStringLiteral("0"),
               const QString &gds = QStringLiteral("0"), const QString &reserve = QStringLiteral("0"))
    {
        db->exec(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, price, job_price, gds_price, reserve) "
                                "values (%1,%2,%3,%4,%5,%6,%7)")
                     .arg(warehouse).arg(item).arg(cnt, price, job, gds, reserve));
    }
    // warehouse:count@price/labour/materials per row of the item
    QString stockRows(int item = 200)
    {
        return one(QStringLiteral("select string_agg(id_stock||':'||count::float8||'@'||price::float8||'/'||job_price::float8"
                                  "||'/'||gds_price::float8, ' ' order by id_stock) from stk_stocks.stock where id_ii=%1")
                       .arg(item));
    }
    // The receipt window of an order, as its list opens it.
    GoodsReceiptLinesWindow *openOrder(int order = 1)
    {
        GoodsReceiptOrdersWindow *list = w<GoodsReceiptOrdersWindow>();
        list->stock_in->reopen();
        if (!list->stock_in->locate(QStringLiteral("id"), order))
            qFatal("no order %d", order);
        GoodsReceiptLinesWindow *f = list->linesWindow;
        f->showOrder(*list->stock_in);
        return f;
    }
    void choose(GoodsReceiptLinesWindow *f, int lineId)
    {
        QVERIFY(f->app_spec_in->locate(QStringLiteral("id"), lineId));
        f->toggleLine();
    }

private slots:
    void initTestCase() { setClientLocale(); }
    void init()
    {
        start();
        seed();
    }
    void cleanup() { stop(); }

    // --- receipt at material + labour cost ----------------------------------------------------------

    // 5 in stock at 100/40/60; a line of 3 with materials 210 and labour 150 as the workers are
    // paid (3×30 + (4−1)×20: the reject earns nothing) comes in at 107.50/43.75/63.75.
    void workedExample()
    {
        stock(9, 200, QStringLiteral("5"), QStringLiteral("100"), QStringLiteral("40"), QStringLiteral("60"));
        line(1, 1, 200, QStringLiteral("3"), QStringLiteral("210"));
        work(1, 200, 3, 0, QStringLiteral("30"));
        work(1, 200, 4, 1, QStringLiteral("20"));
        // the order made in its header window, as "Добавить" of the list does
        GoodsReceiptOrdersWindow *list = w<GoodsReceiptOrdersWindow>();
        list->stock_in->reopen();
        list->manageRows();
        inside<GoodsReceiptOrderEditor>([](GoodsReceiptOrderEditor *h) {
            h->save();
            QCOMPARE(h->warehouseBox->count() > 0, true);
            h->departmentBox->setKeyValue(3);
            h->warehouseBox->setKeyValue(9);
            h->save();
        });
        list->addRow();
        QCOMPARE(sh->messages.value(0).text, QStringLiteral("Все поля должны быть заполнены!"));
        const int order = list->stock_in->asInt(QStringLiteral("id"));  // the new order is the first row
        QVERIFY(order > 1);
        QCOMPARE(list->stock_in->asString(QStringLiteral("jp_caption")), QStringLiteral("Сборочный участок"));

        GoodsReceiptLinesWindow *f = openOrder(order);
        QVERIFY(f->receiptMode());
        QCOMPARE(f->app_spec_in->asString(QStringLiteral("job_price_s")).toDouble(), 150.0);
        choose(f, 1);
        QCOMPARE(one(QStringLiteral("select accept_stock||'/'||job_price::float8 from mnf_app.app_spec where id=1")), QStringLiteral("1/150"));
        QCOMPARE(f->app_spec_in->asString(QStringLiteral("plus")), QStringLiteral("+"));
        f->show();
        f->receiveChosen();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY(!f->isVisible());
        QCOMPARE(stockRows(), QStringLiteral("9:8@107.5/43.75/63.75"));
        QCOMPARE(one(QStringLiteral("select cost_price::float8 from cmn_inventory_items.inventory_items where id=200")), QStringLiteral("107.5"));
        QCOMPARE(one(QStringLiteral("select accept_stock||'/'||id_stock_in from mnf_app.app_spec where id=1")),
                 QStringLiteral("2/%1").arg(order));
        QCOMPARE(one(QStringLiteral("select string_agg(ok, ',') from accounts_dep.smena")), QStringLiteral("ok,ok"));
        QCOMPARE(one(QStringLiteral("select cnt_gds::float8||'|'||price::float8||'|'||id_msm||'|'||accept::int||'|'||id_app_spec "
                                    "from stk_stocks.spec_in")), QStringLiteral("3|360|4|1|1"));

        // filled once: the order now only shows its line, and cannot be deleted
        f = openOrder(order);
        QVERIFY(!f->receiptMode());
        QVERIFY(f->saveButton->isHidden() && f->candidatesGrid->isHidden());
        QCOMPARE(f->spec_in->asString(QStringLiteral("one_price")).toDouble(), 120.0);
        QCOMPARE(f->spec_in->asInt(QStringLiteral("id_app_doc")), 1);
        QVERIFY(list->stock_in->locate(QStringLiteral("id"), order));
        list->deleteRow();
        QCOMPARE(sh->lastText(), QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
        // the finished-goods stock window shows the shares
        FinishedGoodsWindow *goods = w<FinishedGoodsWindow>();
        goods->stock->reopen();
        QCOMPARE(goods->stock->asString(QStringLiteral("ii_caption")), QStringLiteral("Стеллаж СТ-1"));
        QCOMPARE(goods->stock->asDouble(QStringLiteral("job_price")), 43.75);
    }

    // "Принять все" chooses what is offered, as "Принять" does one by one: finished lines, the
    // unpainted one too, each with its labour; a line still in work is neither offered nor
    // chosen.
    void chooseAllEqualsOneByOne_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("one by one") << false;
        QTest::newRow("all") << true;
    }
    void chooseAllEqualsOneByOne()
    {
        QFETCH(bool, all);
        stock(9, 200, QStringLiteral("5"), QStringLiteral("100"), QStringLiteral("40"), QStringLiteral("60"));
        line(1, 1, 200, QStringLiteral("3"), QStringLiteral("210"));
        work(1, 200, 5, 0, QStringLiteral("30"));
        line(2, 2, 200, QStringLiteral("2"), QStringLiteral("100"), 0);  // no paint
        work(2, 200, 2, 0, QStringLiteral("25"));
        line(3, 3, 200, QStringLiteral("1"), QStringLiteral("50"), 300, 2);  // still in work
        GoodsReceiptLinesWindow *f = openOrder();
        QCOMPARE(f->app_spec_in->recordCount(), 2);
        QVERIFY(f->app_spec_in->locate(QStringLiteral("id"), 2));
        QVERIFY(f->app_spec_in->isNull(QStringLiteral("ral_s_caption")));
        if (all) {
            f->chooseAll();
        } else {
            choose(f, 1);
            choose(f, 2);
        }
        QCOMPARE(one(QStringLiteral("select string_agg(id||':'||accept_stock||'/'||job_price::float8, ' ' order by id) from "
                                    "mnf_app.app_spec")), QStringLiteral("1:1/150 2:1/50 3:0/0"));
        f->show();
        f->receiveChosen();
        // (5·100 + 360 + 150) / 10 = 101; labour (200 + 150 + 50) / 10 = 40; materials (300 + 210 + 100) / 10 = 61
        QCOMPARE(stockRows(), QStringLiteral("9:10@101/40/61"));
        QCOMPARE(one(QStringLiteral("select string_agg(id||':'||accept_stock, ' ' order by id) from mnf_app.app_spec")),
                 QStringLiteral("1:2 2:2 3:0"));
    }

    // Unchoosing takes the labour back to 0 and the line out of the receipt.
    void unchoosingLeavesTheReceipt()
    {
        line(1, 1, 200, QStringLiteral("3"), QStringLiteral("210"));
        work(1, 200, 3, 0, QStringLiteral("50"));
        line(2, 2, 201, QStringLiteral("1"), QStringLiteral("40"));
        GoodsReceiptLinesWindow *f = openOrder();
        choose(f, 1);
        choose(f, 2);
        choose(f, 1);
        QCOMPARE(one(QStringLiteral("select accept_stock||'/'||job_price::float8 from mnf_app.app_spec where id=1")), QStringLiteral("0/0"));
        f->show();
        f->receiveChosen();
        QCOMPARE(stockRows(200), QString());
        QCOMPARE(stockRows(201), QStringLiteral("9:1@40/0/40"));  // first receipt: the line's cost per piece
    }

    // Halves go to the even hundredth.
    void roundingHalfToEven_data()
    {
        QTest::addColumn<QString>("gds");  // materials of 8 pieces, no labour, nothing in stock
        QTest::addColumn<QString>("cost");
        QTest::newRow("2.125 -> 2.12") << "17" << "2.12";
        QTest::newRow("2.375 -> 2.38") << "19" << "2.38";
        QTest::newRow("2.135 -> 2.14") << "17.08" << "2.14";  // not a half in binary, but one here
        QTest::newRow("1/3 -> 0.33") << "2.666667" << "0.33";
    }
    void roundingHalfToEven()
    {
        QFETCH(QString, gds);
        QFETCH(QString, cost);
        line(1, 1, 200, QStringLiteral("8"), gds);
        GoodsReceiptLinesWindow *f = openOrder();
        choose(f, 1);
        f->show();
        f->receiveChosen();
        QCOMPARE(stockRows(), QStringLiteral("9:8@%1/0/%1").arg(cost));
    }

    // A line of quantity 0 is skipped with a message and stays chosen; no order becomes
    // unopenable by a division by zero.
    void quantityZero()
    {
        line(1, 1, 200, QStringLiteral("0"), QStringLiteral("10"), 300, 3, QStringLiteral("2"));
        line(2, 2, 201, QStringLiteral("1"), QStringLiteral("40"));
        GoodsReceiptLinesWindow *f = openOrder();
        f->chooseAll();
        f->show();
        f->receiveChosen();
        QCOMPARE(sh->lastText(), QStringLiteral("Принято строк: 1.\nНе приняты строки с количеством 0: Стеллаж СТ-1."));
        QCOMPARE(one(QStringLiteral("select string_agg(id||':'||accept_stock, ' ' order by id) from mnf_app.app_spec")),
                 QStringLiteral("1:1 2:2"));
        QCOMPARE(stockRows(200), QString());
        db->exec(QStringLiteral("insert into stk_stocks.stock_in(id, date_in, id_jur_pers, id_department) values (2,'2026-12-02',3,9);"
                                "insert into stk_stocks.spec_in(id_stock_in, id_gds, id_msm, cnt_gds, price, accept) values (2,200,4,0,10,true)"));
        f = openOrder(2);
        QVERIFY(!f->receiptMode());
        QVERIFY(f->spec_in->isNull(QStringLiteral("one_price")));
    }

    // --- two storekeepers ---------------------------------------------------------------------------

    // One line received at two workstations at once enters stock once; two lines of one item
    // at once average in turn, never from the same old stock.
    void twoSavesAtOnce()
    {
        stock(9, 200, QStringLiteral("5"), QStringLiteral("100"), QStringLiteral("40"), QStringLiteral("60"));
        line(1, 1, 200, QStringLiteral("3"), QStringLiteral("210"));
        work(1, 200, 5, 0, QStringLiteral("30"));
        line(2, 2, 200, QStringLiteral("2"), QStringLiteral("100"));
        goodsreceipt::chooseAll(dm());
        goodsreceipt::Outcome o1{}, o2{};
        QString f1, f2;
        testenv::race(db->name(), QStringLiteral("select id from mnf_app.app_spec where id=1 for update"),
                      [&](DataModule &m) { o1 = goodsreceipt::receiveLine(m, 1, 1); },
                      [&](DataModule &m) { o2 = goodsreceipt::receiveLine(m, 1, 1); }, &f1, &f2);
        QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(f1 + f2));
        QCOMPARE(int(o1 == goodsreceipt::Outcome::Received) + int(o2 == goodsreceipt::Outcome::Received), 1);
        QCOMPARE(int(o1 == goodsreceipt::Outcome::TakenElsewhere) + int(o2 == goodsreceipt::Outcome::TakenElsewhere), 1);
        QCOMPARE(stockRows(), QStringLiteral("9:8@107.5/43.75/63.75"));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in")), 1);
        // the second line and a third of the same item, each into its own order, at once
        db->exec(QStringLiteral("insert into stk_stocks.stock_in(id, date_in, id_jur_pers, id_department) values (2,'2026-12-02',3,8)"));
        line(3, 3, 200, QStringLiteral("2"), QStringLiteral("300"));
        goodsreceipt::chooseAll(dm());
        testenv::race(db->name(), QStringLiteral("select id from cmn_inventory_items.inventory_items where id=200 for update"),
                      [&](DataModule &m) { goodsreceipt::receiveLine(m, 1, 2); },
                      [&](DataModule &m) { goodsreceipt::receiveLine(m, 2, 3); }, &f1, &f2);
        QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(f1 + f2));
        // 8 at 107.5/43.75/63.75 plus two lines of materials 100 and 300 without labour, whichever
        // went first: (860 + 400) / 12 = 105, 350 / 12 = 29.17, (510 + 400) / 12 = 75.83
        QCOMPARE(stockRows(), QStringLiteral("8:2@105/29.17/75.83 9:10@105/29.17/75.83"));
    }

    // What the window received is what its user saw chosen: a line chosen at another
    // workstation since is not received here, one unchosen there is skipped with a message.
    void onlyWhatThisWindowShowsChosen()
    {
        line(1, 1, 200, QStringLiteral("3"), QStringLiteral("210"));
        line(2, 2, 201, QStringLiteral("1"), QStringLiteral("40"));
        line(3, 3, 200, QStringLiteral("1"), QStringLiteral("10"));
        GoodsReceiptLinesWindow *f = openOrder();
        choose(f, 1);
        choose(f, 3);
        QString failure;
        testenv::workstation(db->name(), [](DataModule &m) {
            goodsreceipt::toggle(m, 2, 0);  // chosen there
            goodsreceipt::toggle(m, 3, 1);  // unchosen there
        }, &failure).join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        f->show();
        f->receiveChosen();
        QCOMPARE(sh->lastText(), QStringLiteral("Принято строк: 1.\nНе приняты строки, которые уже принял или изменил другой "
                                                "пользователь: Стеллаж СТ-1."));
        QCOMPARE(one(QStringLiteral("select string_agg(id||':'||accept_stock, ' ' order by id) from mnf_app.app_spec")),
                 QStringLiteral("1:2 2:1 3:0"));
        // choosing from a stale list is refused too
        db->exec(QStringLiteral("insert into stk_stocks.stock_in(id, date_in, id_jur_pers, id_department) values (2,'2026-12-02',3,9)"));
        f = openOrder(2);
        db->exec(QStringLiteral("update mnf_app.app_spec set accept_stock=0 where id=2"));
        choose(f, 2);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Строку уже изменил")), qPrintable(sh->lastText()));
        QCOMPARE(f->app_spec_in->asString(QStringLiteral("plus")), QStringLiteral("-"));
    }

    // --- current production and demand --------------------------------------------------------------

    // Received and finished lines are no longer need; reserved or launched lines have their
    // material; the stock is what no one reserved.
    void demandAfterReceipts()
    {
        db->exec(QStringLiteral("update cmn_inventory_items.inventory_items set massa=2 where id=200"));
        line(1, 1, 200, QStringLiteral("0"), QStringLiteral("0"), 300, 0, QStringLiteral("10"));  // new: needs 20
        line(2, 2, 200, QStringLiteral("0"), QStringLiteral("0"), 300, 1, QStringLiteral("4"));   // reserved
        line(3, 3, 200, QStringLiteral("6"), QStringLiteral("0"), 300, 3, QStringLiteral("6"));   // finished
        line(4, 3, 201, QStringLiteral("0"), QStringLiteral("0"), 300, 0, QStringLiteral("1"));   // needs 10
        stock(7, 100, QStringLiteral("30"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("8"));
        MaterialDemandWindow *demand = w<MaterialDemandWindow>();
        demand->gds_needed->reopen();
        QCOMPARE(demand->gds_needed->recordCount(), 1);
        QCOMPARE(demand->gds_needed->asString(QStringLiteral("marka")), QStringLiteral("Лист 2 мм"));
        QCOMPARE(demand->gds_needed->asDouble(QStringLiteral("all_gds_need")), 30.0);
        QCOMPARE(demand->gds_needed->asDouble(QStringLiteral("gds_stk")), 22.0);
        QCOMPARE(demand->gds_needed->asDouble(QStringLiteral("gds_need")), 8.0);
        QCOMPARE(demand->demandGrid->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 0, 0));
        // the finished line is received: nothing of it counts
        db->exec(QStringLiteral("update mnf_app.app_spec set accept_stock=2 where id=3; update stk_stocks.stock set reserve=0"));
        demand->gds_needed->reopen();
        QCOMPARE(demand->gds_needed->asDouble(QStringLiteral("gds_need")), 0.0);

        CurrentProductionWindow *current = w<CurrentProductionWindow>();
        current->app_spec->reopen();
        QCOMPARE(current->app_spec->recordCount(), 2);
        QVERIFY(current->app_spec->locate(QStringLiteral("id_ii"), 200));
        QCOMPARE(current->app_spec->asDouble(QStringLiteral("sum_all")), 14.0);
        QCOMPARE(current->app_spec->asDouble(QStringLiteral("gds_need")), 20.0);
        QCOMPARE(current->app_spec->asDouble(QStringLiteral("stk_gds")), 30.0);
        inside<ReservationWindow>([](ReservationWindow *r) { QCOMPARE(r->productBox->text(), QStringLiteral("Стеллаж СТ-1")); });
        current->openReservation();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(sh->shown, QStringList{QStringLiteral("ReservationWindow")});
        QVERIFY(!dm().app_spec.isOpen());
        db->exec(QStringLiteral("delete from stk_stocks.stock"));
        current->app_spec->reopen();
        current->openReservation();
        QCOMPARE(sh->lastText(), QStringLiteral("Нет ТМЦ на складе!"));
    }
};

QTEST_MAIN(TestFinishedGoods)
#include "tst_finishedgoods.moc"
