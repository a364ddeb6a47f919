/*
 * Drives the warehouse windows and stockmoves functions against a test database. Before each test,
 * init starts the fixture and seeds warehouses 1 and 2, items 100 and 101 and receipt order 1;
 * cleanup stops the fixture afterwards. Helpers insert receipt lines and stock rows with raw SQL
 * and open the lines window on an order. stockRows reads item 100's stock back through a side
 * connection, so checks compare stored rows rather than cached datasets. Concurrency tests run
 * stockmoves calls on two threads through testenv::workstation; each thread reports failure as
 * text, which stays empty on success.
 */
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/errors.h"
#include "drive.h"
#include "appfixture.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "ui/lookups.h"
#include "ui/widgets.h"
#include "warehouse/purchases.h"
#include "warehouse/receipts.h"
#include "warehouse/stockmoves.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <thread>

// Stock intake: receipt orders accepted at moving-average cost, purchase requests taken into
// receipts; two workstations at once through real connections in two threads.
class TestWarehouse : public QObject, public AppFixture {
    Q_OBJECT

    // Warehouses 1 and 2 (raw material), item 100 (purchased, kg), order 1 into warehouse 1.
    void seed()
    {
        // One exec carries three statements with fixed ids, so tests name warehouse 1 or 2, item
        // 100 or 101 and order 1 directly. Item 100's id_msm is 1, which a line taken from a
        // purchase request later copies.
        db->exec(QStringLiteral(
            "insert into cmn_department.department(id, s_caption, type, s_type) values (1,'Склад сырья',2,'Склад сырья'),"
            "(2,'Склад сырья 2',2,'Склад сырья');"
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm) values (100,'Лист 2 мм',0,1),"
            "(101,'Труба 40x20',0,2);"
            "insert into stk_stocks.stock_in(id, date_in, id_accomp_doc, id_jur_pers, id_department) values "
            "(1,'2026-12-01','17',1,1)"));
    }
    // Inserts a receipt line of order `order` with unit 1 and no accept value. cnt and price are
    // pasted into the SQL as text, so "30" and "7" go in as numeric literals.
    void line(int id, const QString &cnt, const QString &price, int item = 100, int order = 1)
    {
        db->exec(QStringLiteral("insert into stk_stocks.spec_in(id, id_stock_in, id_gds, id_msm, cnt_gds, price) values (%1,%2,%3,1,%4,%5)")
                     .arg(id).arg(order).arg(item).arg(cnt, price));
    }
    // Writes a stock row directly, without any acceptance, to set the state a receipt averages
    // against. A negative count is allowed, as noAverageWithoutStock needs.
    void stock(int warehouse, const QString &cnt, const QString &price, int item = 100)
    {
        db->exec(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, price) values (%1,%2,%3,%4)")
                     .arg(warehouse).arg(item).arg(cnt, price));
    }
    // The order's lines window, as the order list opens it.
    ReceiptLinesWindow *openLines(int order = 1)
    {
        Dataset &si = dm().stock_in;
        // Reopening first lets locate see orders inserted by raw SQL after the dataset was last
        // read. A missing order aborts the whole run through qFatal.
        si.reopen();
        if (!si.locate(QStringLiteral("id"), order))
            qFatal("no order %d", order);
        ReceiptLinesWindow *l = w<ReceiptLinesWindow>();
        l->showOrder(si);
        return l;
    }
    void acceptLineOf(ReceiptLinesWindow *l, int id)
    {
        // A failed locate records the failure and returns from this helper before acceptLine, so
        // no other line gets accepted; the calling test still goes on to its next check.
        QVERIFY(l->spec_in->locate(QStringLiteral("id"), id));
        l->acceptLine();
    }
    QString stockRows()  // warehouse:count@price, per row
    {
        // Reads through the connection named side_ plus the database name, not through the
        // application's datasets.
        QSqlQuery q = QSqlQuery(QSqlDatabase::database(QStringLiteral("side_") + db->name()));
        QStringList out;
        q.exec(QStringLiteral("select id_stock||':'||count::float8||'@'||price::float8 from stk_stocks.stock where id_ii=100 order by id_stock"));
        while (q.next())
            out << q.value(0).toString();
        // No stock rows give an empty string, which is how the first test row expects "no stock".
        return out.join(QLatin1Char(' '));
    }
    static std::thread workstation(const QString &database, std::function<void(DataModule &)> act, QString *failure)
    {
        // The caller must join the returned thread before reading *failure. The tests treat an
        // empty failure as success and otherwise expect the refusal text there.
        return testenv::workstation(database, std::move(act), failure);
    }

private slots:
    // The client locale is set once for the run, before any window is built.
    void initTestCase() { setClientLocale(); }
    void init()
    {
        start();
        seed();
    }
    void cleanup() { stop(); }

    // --- acceptance at moving-average cost -------------------------------------------------------

    void movingAverage_data()
    {
        // Each value is space-separated rows in the stockRows format; an empty string means item
        // 100 has no stock yet.
        QTest::addColumn<QString>("before");  // warehouse:count@price rows of item 100
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("cost");
        // With no prior stock the average is the line's own price: 30 at 7 gives cost 7.
        QTest::newRow("first receipt anywhere") << "" << "1:30@7" << "7";
        // 10 at 5 plus 30 at 7: (10×5 + 30×7) / 40 = 260 / 40 = 6.5, with count 40.
        QTest::newRow("same warehouse (worked example)") << "1:10@5" << "1:40@6.5" << "6.5";
        // The average spans all warehouses. 10 at 5 in warehouse 2 plus 30 at 7 received into
        // warehouse 1 gives 6.5, and the old row takes that price as well as the new one.
        QTest::newRow("second warehouse: every row repriced") << "2:10@5" << "1:30@6.5 2:10@6.5" << "6.5";
    }
    void movingAverage()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, cost);
        for (const QString &row : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Splits "1:10@5" on either separator into warehouse 1, count 10 and price 5.
            const QStringList p = row.split(QRegularExpression(QStringLiteral("[:@]")));
            stock(p[0].toInt(), p[1], p[2]);
        }
        line(1, QStringLiteral("30"), QStringLiteral("7"));
        ReceiptLinesWindow *l = openLines();
        // Before acceptance the line is drawn with the pink row background; after it the role
        // returns no value.
        QCOMPARE(l->linesGrid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 238, 238));
        acceptLineOf(l, 1);
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(stockRows(), after);
        // The item's cost price must equal the price just written to stock.
        QCOMPARE(one(QStringLiteral("select cost_price::float8 from cmn_inventory_items.inventory_items where id=100")), cost);
        // The window's own dataset reflects the acceptance through its plus field.
        QCOMPARE(l->spec_in->asString(QStringLiteral("plus")), QStringLiteral("ok"));
        QVERIFY(!l->linesGrid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    }

    // A line typed with a comma and a point, accepted: the quantities reach stock exactly.
    void lineTypedWithCommaAndPoint()
    {
        ReceiptLinesWindow *l = openLines();
        ReceiptLineEditor *e = l->lineEditor;
        e->mode = 1;
        // The item and unit keys are set directly rather than chosen through a lookup; the box
        // text only matches the item's caption.
        e->item_id = 100;
        e->msm_id = 1;
        e->itemBox->setText(QStringLiteral("Лист 2 мм"));
        // Both decimal separators must parse: 12,5 is stored as 12.5 and 7.25 stays 7.25, and the
        // saved line has accept 0.
        e->quantityBox->setText(QStringLiteral("12,5"));
        e->priceBox->setText(QStringLiteral("7.25"));
        e->show();
        e->save();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(one(QStringLiteral("select cnt_gds::float8||'|'||price::float8||'|'||accept::int from stk_stocks.spec_in")),
                 QStringLiteral("12.5|7.25|0"));
        // The new line is found by the id the window's dataset is positioned on after save.
        acceptLineOf(l, l->spec_in->asKey(QStringLiteral("id")));
        QCOMPARE(stockRows(), QStringLiteral("1:12.5@7.25"));
        // a quantity of zero is refused at entry
        e->mode = 1;
        e->quantityBox->setText(QStringLiteral("0"));
        e->show();
        e->save();
        QCOMPARE(sh->lastText(), QStringLiteral("Поле «Количество» должно быть больше нуля."));
        // Only the line saved first exists.
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in")), 1);
    }

    void acceptedLineIsNeitherAcceptedTwiceNorDeleted()
    {
        line(1, QStringLiteral("30"), QStringLiteral("7"));
        ReceiptLinesWindow *l = openLines();
        acceptLineOf(l, 1);
        acceptLineOf(l, 1);  // accepted: nothing happens
        // Stock shows a single receipt of 30, not 60.
        QCOMPARE(stockRows(), QStringLiteral("1:30@7"));
        QVERIFY(sh->messages.isEmpty());
        l->deleteLine();
        QCOMPARE(sh->lastText(), QStringLiteral("Невозможно удалить принятую строку спецификации!"));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in")), 1);
    }

    // Once write-offs drove the count negative, C + q ≤ 0 has no average: refused, nothing written.
    void noAverageWithoutStock()
    {
        // Count −50 with a line of 30 gives C + q = −20, so there is no positive quantity to
        // divide by.
        stock(1, QStringLiteral("-50"), QStringLiteral("5"));
        line(1, QStringLiteral("30"), QStringLiteral("7"));
        ReceiptLinesWindow *l = openLines();
        acceptLineOf(l, 1);
        // Exactly one message, the refusal. Stock and the line's accept flag are left as they
        // were.
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Строку нельзя принять")), qPrintable(sh->lastText()));
        QCOMPARE(stockRows(), QStringLiteral("1:-50@5"));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in where accept")), 0);
    }

    void orderDeleteRules()
    {
        db->exec(QStringLiteral("insert into stk_stocks.stock_in(id, date_in, id_accomp_doc, id_jur_pers, id_department) values (2,'2026-12-02','0',1,1)"));
        line(1, QStringLiteral("30"), QStringLiteral("7"));
        line(2, QStringLiteral("5"), QStringLiteral("7"));
        line(3, QStringLiteral("5"), QStringLiteral("7"), 100, 2);
        // Acceptance goes through stockmoves directly, so the windows open on data already
        // accepted.
        stockmoves::acceptLine(dm(), 1);
        ReceiptOrdersWindow *orders = w<ReceiptOrdersWindow>();
        orders->manageRows();
        // The list is reopened to see order 2, then positioned on order 1 for the refused delete.
        dm().stock_in.reopen();
        QVERIFY(dm().stock_in.locate(QStringLiteral("id"), 1));
        orders->deleteRow();
        QCOMPARE(sh->lastText(), QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно."));
        QVERIFY(sh->questions.isEmpty());
        // its unaccepted line can still go, one by one
        ReceiptLinesWindow *l = openLines(1);
        QVERIFY(l->spec_in->locate(QStringLiteral("id"), 2));
        // The queued answer true confirms the question the line deletion asks.
        sh->answers << true;
        l->deleteLine();
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in where id_stock_in=1")), 1);
        // an order without accepted lines goes with its lines
        QVERIFY(dm().stock_in.locate(QStringLiteral("id"), 2));
        sh->answers << true;
        orders->deleteRow();
        QCOMPARE(sh->questions.last().text, QStringLiteral("Удалить ордер (будут удалены все строки спецификации)?"));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.stock_in where id=2")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in where id_stock_in=2")), 0);
    }

    // An order whose lines are in stock keeps its warehouse; other header changes go through.
    void headerRules()
    {
        line(1, QStringLiteral("30"), QStringLiteral("7"));
        stockmoves::acceptLine(dm(), 1);
        ReceiptOrdersWindow *orders = w<ReceiptOrdersWindow>();
        orders->manageRows();
        dm().stock_in.reopen();
        QVERIFY(dm().stock_in.locate(QStringLiteral("id"), 1));
        // The editor script is queued before changeOrChooseRow opens the editor on order 1. It
        // checks the document number loaded from the seed and tries to move the order to warehouse
        // 2.
        inside<ReceiptOrderEditor>([](ReceiptOrderEditor *e) {
            QCOMPARE(e->documentBox->text(), QStringLiteral("17"));
            e->warehouseBox->setKeyValue(2);
            e->save();
        });
        orders->changeOrChooseRow();
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("В ордере есть принятые строки")), qPrintable(sh->lastText()));
        // The warehouse stays 1.
        QCOMPARE(one(QStringLiteral("select id_department from stk_stocks.stock_in where id=1")), QStringLiteral("1"));
        // a new header needs its supplier and warehouse; an empty document number is "0"
        inside<ReceiptOrderEditor>([](ReceiptOrderEditor *e) {
            // The first save of an empty new header leaves the dialog rejected and shows the
            // all-fields message. The second save, with supplier 1 and warehouse 2, goes through.
            e->save();
            QCOMPARE(e->result(), int(QDialog::Rejected));
            e->contractorBox->setKeyValue(1);
            e->warehouseBox->setKeyValue(2);
            e->save();
        });
        orders->addRow();
        // Two messages in all: the warehouse refusal and the empty-fields message.
        QCOMPARE(sh->messages.size(), 2);
        QCOMPARE(sh->lastText(), QStringLiteral("Все поля должны быть заполнены!"));
        // The new order's document number was left empty and is stored as 0.
        QCOMPARE(one(QStringLiteral("select id_accomp_doc||'|'||id_department from stk_stocks.stock_in where id<>1")), QStringLiteral("0|2"));
    }

    // --- two storekeepers at once ---------------------------------------------------------------

    // Stock 10 at 5; 30 at 7 and 10 at 11 accepted at the same moment on two workstations: the
    // item's lock makes them average one after the other (7.4 either way), never from the same
    // old state (6.5 or 8), into one stock row.
    void concurrentAcceptancesOfOneItem()
    {
        stock(1, QStringLiteral("10"), QStringLiteral("5"));
        line(1, QStringLiteral("30"), QStringLiteral("7"));
        line(2, QStringLiteral("10"), QStringLiteral("11"));
        // A third connection, apart from both workstations, holds item 100's row lock so both
        // acceptances are blocked before either averages.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("holder"));
        holder.setDatabaseName(testenv::connString(db->name()));
        QVERIFY(holder.open());
        QSqlQuery hold(holder);
        QVERIFY(hold.exec(QStringLiteral("begin")));
        // for update inside the open transaction takes the row lock on item 100 and keeps it until
        // commit.
        QVERIFY(hold.exec(QStringLiteral("select id from cmn_inventory_items.inventory_items where id=100 for update")));
        QString f1, f2;
        std::thread a = workstation(db->name(), [](DataModule &m) { stockmoves::acceptLine(m, 1); }, &f1);
        std::thread b = workstation(db->name(), [](DataModule &m) { stockmoves::acceptLine(m, 2); }, &f2);
        QTest::qWait(600);  // both are waiting on the item now
        // Committing releases the lock, and the two acceptances then proceed one at a time.
        QVERIFY(hold.exec(QStringLiteral("commit")));
        a.join();
        b.join();
        QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(f1 + f2));
        QCOMPARE(stockRows(), QStringLiteral("1:50@7.4"));
        QCOMPARE(one(QStringLiteral("select cost_price::float8 from cmn_inventory_items.inventory_items where id=100")), QStringLiteral("7.4"));
        // The query and the handle are released before removeDatabase, because Qt warns and keeps
        // the connection while any QSqlQuery or QSqlDatabase still refers to it.
        hold = QSqlQuery();
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }

    // One line accepted on two workstations at once: it enters stock once.
    void oneLineAcceptedOnTwoWorkstations()
    {
        line(1, QStringLiteral("30"), QStringLiteral("7"));
        QString f1, f2;
        std::thread a = workstation(db->name(), [](DataModule &m) { stockmoves::acceptLine(m, 1); }, &f1);
        std::thread b = workstation(db->name(), [](DataModule &m) { stockmoves::acceptLine(m, 1); }, &f2);
        a.join();
        b.join();
        QCOMPARE(int(f1.isEmpty()) + int(f2.isEmpty()), 1);  // one accepted, the other told
        QVERIFY((f1 + f2).startsWith(QStringLiteral("Строка уже принята")));
        // Stock holds one receipt of 30 at 7.
        QCOMPARE(stockRows(), QStringLiteral("1:30@7"));
        // and in the window: a line accepted elsewhere since the list was read
        line(2, QStringLiteral("5"), QStringLiteral("7"));
        ReceiptLinesWindow *l = openLines();
        stockmoves::acceptLine(dm(), 2);
        acceptLineOf(l, 2);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Строка уже принята")), qPrintable(sh->lastText()));
        // Only the direct acceptance reached stock: 30 at 7 plus 5 at 7 is 35 at 7.
        QCOMPARE(stockRows(), QStringLiteral("1:35@7"));
        QCOMPARE(l->spec_in->asString(QStringLiteral("plus")), QStringLiteral("ok"));  // the list read again
    }

    // --- purchase requests -------------------------------------------------------------------------

    void requestLineStatesAndOneItemPerRequest()
    {
        // A buyer and one purchase request with no lines.
        db->exec(QStringLiteral("insert into cmn_contractor.person(id, s_caption) values (1,'Снабженец');"
                                "insert into stk_purchase.purchase_doc(id, id_jur_person, id_person, d_in) values (1,1,1,'2026-12-20')"));
        PurchaseRequestsWindow *requests = w<PurchaseRequestsWindow>();
        requests->manageRows();
        requests->purchase_doc->reopen();
        QVERIFY(requests->purchase_doc->asString(QStringLiteral("all_price")).isEmpty());  // no lines: no total
        PurchaseLinesWindow *lines = requests->linesWindow;
        lines->showRequest(*requests->purchase_doc);
        PurchaseLineEditor *add = lines->lineEditor;
        // Adds a line by setting the item key directly; the placeholder text only fills the item
        // box, and every call saves through the same editor.
        auto addLine = [&](qint64 item, const QString &cnt, const QString &price) {
            add->item_id = item;
            add->itemBox->setText(QStringLiteral("x"));
            add->quantityBox->setText(cnt);
            add->priceBox->setText(price);
            add->show();
            add->save();
        };
        // A comma price: 10 at 5,5 makes the request total 55, which the two refused lines below
        // leave unchanged.
        addLine(100, QStringLiteral("10"), QStringLiteral("5,5"));
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(lines->purchase_spec->asString(QStringLiteral("s_state")), QStringLiteral("Оформление"));
        // A second line for item 100 is refused whatever its quantity and price.
        addLine(100, QStringLiteral("3"), QStringLiteral("1"));
        QCOMPARE(sh->lastText(), QStringLiteral("Такая позиция есть в спецификации!"));
        // Item 101 passes the duplicate check, but a zero price is refused.
        addLine(101, QStringLiteral("3"), QStringLiteral("0"));
        QCOMPARE(sh->lastText(), QStringLiteral("Поле «Цена» должно быть больше нуля."));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_purchase.purchase_spec")), 1);
        QCOMPARE(requests->purchase_doc->asDecimalText(QStringLiteral("all_price")), QStringLiteral("55"));
        // 0 -> 1 -> 0; a line in 1 is not deleted
        lines->toggleLineState();
        QCOMPARE(lines->purchase_spec->asString(QStringLiteral("s_state")), QStringLiteral("Закупка"));
        // The message count is taken so the deletion below can be shown to add exactly one
        // message.
        const int before = int(sh->messages.size());
        lines->deleteLine();
        QCOMPARE(sh->lastText(), QStringLiteral("Невозможно удалить принятую строку спецификации!"));
        QCOMPARE(int(sh->messages.size()), before + 1);
        lines->toggleLineState();
        QCOMPARE(lines->purchase_spec->asString(QStringLiteral("s_state")), QStringLiteral("Оформление"));
        // a stale toggle: taken into a receipt meanwhile, the line stays on stock
        db->exec(QStringLiteral("update stk_purchase.purchase_spec set state=2"));
        // The toggle is refused and the database keeps 2, while the window's row shows the stored
        // state.
        lines->toggleLineState();
        QVERIFY(sh->lastText().startsWith(QStringLiteral("Состояние строки уже изменил")));
        QCOMPARE(one(QStringLiteral("select state from stk_purchase.purchase_spec")), QStringLiteral("2"));
        QCOMPARE(lines->purchase_spec->asString(QStringLiteral("s_state")), QStringLiteral("На складе"));
    }

    // Lines in "Закупка" taken into the receipt open in the lines window, one deleted back.
    void takingLinesIntoAReceipt()
    {
        db->exec(QStringLiteral(
            "insert into cmn_contractor.person(id, s_caption) values (1,'Снабженец');"
            "insert into stk_purchase.purchase_doc(id, id_jur_person, id_person, d_in) values (1,1,1,'2026-12-20');"
            "insert into stk_purchase.purchase_spec(id, id_purchase_doc, id_gds, cnt, gds_price, state) values "
            "(1,1,100,10,5.5,1),(2,1,101,4,12,1),(3,1,101,1,1,0)"));
        ReceiptLinesWindow *l = openLines();
        PurchaseLinePicker *take = w<PurchaseLinePicker>();
        int offered = -1;
        // The modal script counts the offered lines, selects grid rows 0 and 1 and takes them. It
        // returns the picker's result as the modal's result.
        sh->modals << [&](QDialog *) {
            offered = take->purchase_spec->recordCount();  // only lines being bought
            for (int r = 0; r < 2; ++r)
                take->linesGrid->selectionModel()->select(take->linesGrid->model()->index(r, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
            take->takeChosenLines();
            return take->result();
        };
        l->takeFromRequests();
        QCOMPARE(offered, 2);
        QCOMPARE(l->spec_in->recordCount(), 2);
        QCOMPARE(one(QStringLiteral("select string_agg(state::text, ',' order by id) from stk_purchase.purchase_spec")), QStringLiteral("2,2,0"));
        QCOMPARE(one(QStringLiteral("select cnt_gds::float8||'@'||price::float8||'|'||id_msm from stk_stocks.spec_in where id_gds=100")),
                 QStringLiteral("10@5.5|1"));
        // deleted before acceptance: the request line is being bought again
        QVERIFY(l->spec_in->locate(QStringLiteral("id_gds"), 100));
        sh->answers << true;
        l->deleteLine();
        QCOMPARE(one(QStringLiteral("select string_agg(state::text, ',' order by id) from stk_purchase.purchase_spec")), QStringLiteral("1,2,0"));
    }

    // One requested line taken on two workstations at once: one receipt line.
    void oneRequestedLineTakenTwice()
    {
        db->exec(QStringLiteral(
            "insert into cmn_contractor.person(id, s_caption) values (1,'Снабженец');"
            "insert into stk_purchase.purchase_doc(id, id_jur_person, id_person, d_in) values (1,1,1,'2026-12-20');"
            "insert into stk_purchase.purchase_spec(id, id_purchase_doc, id_gds, cnt, gds_price, state) values (1,1,100,10,5.5,1);"
            "insert into stk_stocks.stock_in(id, date_in, id_accomp_doc, id_jur_pers, id_department) values (2,'2026-12-02','0',1,2)"));
        QString f1, f2;
        int taken1 = -1, taken2 = -1;
        // taken1 and taken2 are captured by reference, so both threads are joined before the
        // counts are read.
        std::thread a = workstation(db->name(), [&](DataModule &m) { taken1 = stockmoves::takePurchaseLines(m, 1, {1}); }, &f1);
        std::thread b = workstation(db->name(), [&](DataModule &m) { taken2 = stockmoves::takePurchaseLines(m, 2, {1}); }, &f2);
        a.join();
        b.join();
        // Losing the race is not a failure: the late call takes nothing and reports no text.
        QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(f1 + f2));
        // Exactly one line was taken, one receipt line exists, and the request line is in state 2.
        QCOMPARE(taken1 + taken2, 1);
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in")), 1);
        QCOMPARE(one(QStringLiteral("select state from stk_purchase.purchase_spec")), QStringLiteral("2"));
    }

    // Two storekeepers taking the same requested lines, chosen in opposite orders: each line goes
    // into one receipt, and neither is refused for waiting on the other crosswise.
    void sameLinesTakenInOppositeOrders()
    {
        // Orders 31 and 32, both into warehouse 2, receive the lines.
        db->exec(QStringLiteral(
            "insert into cmn_contractor.person(id, s_caption) values (1,'Снабженец');"
            "insert into stk_purchase.purchase_doc(id, id_jur_person, id_person, d_in) values (1,1,1,'2026-12-20');"
            "insert into stk_stocks.stock_in(id, date_in, id_accomp_doc, id_jur_pers, id_department) values "
            "(31,'2026-12-02','0',1,2), (32,'2026-12-02','0',1,2)"));
        // Twelve rounds repeat the race so the crosswise interleaving has many chances to occur.
        for (int round = 0; round < 12; ++round) {
            // Each round inserts six new ids: round 0 gets 1..6 and round 11 gets 111..116.
            const qint64 first = 10 * round + 1, last = first + 5;
            db->exec(QStringLiteral("insert into stk_purchase.purchase_spec(id, id_purchase_doc, id_gds, cnt, gds_price, state) "
                                    "select i, 1, 100, 1, 5, 1 from generate_series(%1, %2) i").arg(first).arg(last));
            QList<qint64> up, down;
            // up lists the ids ascending, and down lists the same ids descending.
            for (qint64 id = first; id <= last; ++id) {
                up << id;
                down.prepend(id);
            }
            QString f1, f2;
            int taken1 = -1, taken2 = -1;
            // up and down are captured by reference and live until both threads are joined at the
            // end of the round.
            std::thread a = workstation(db->name(), [&](DataModule &m) { taken1 = stockmoves::takePurchaseLines(m, 31, up); }, &f1);
            std::thread b = workstation(db->name(), [&](DataModule &m) { taken2 = stockmoves::takePurchaseLines(m, 32, down); }, &f2);
            a.join();
            b.join();
            QVERIFY2(f1.isEmpty() && f2.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + f1 + f2));
            // The six lines are split between the two receipts in some way, with none taken twice
            // and none left out.
            QCOMPARE(taken1 + taken2, 6);
        }
        // 12 rounds × 6 lines = 72 receipt lines, and 72 distinct request ids, so no request line
        // sits in both receipts.
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in where id_stock_in in (31, 32)")), 72);
        QCOMPARE(count(QStringLiteral("select count(distinct id_purchase_spec) from stk_stocks.spec_in where id_stock_in in (31, 32)")), 72);
    }
};

// Expands to main, which creates the application object and runs TestWarehouse's private slots as
// tests, with init and cleanup around each one.
QTEST_MAIN(TestWarehouse)
#include "tst_warehouse.moc"
