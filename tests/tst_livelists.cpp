#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "catalogue/processes.h"
#include "core/changefeed.h"
#include "core/connstrings.h"
#include "core/datamodule.h"
#include "core/relations.h"
#include "directories/contractors.h"
#include "drive.h"
#include "orders/documents.h"
#include "orders/issue.h"
#include "orders/overview.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "typing.h"
#include "ui/grid.h"
#include "ui/listform.h"
#include "ui/livelists.h"
#include "ui/widgets.h"
#include "warehouse/finishedgoods.h"
#include "warehouse/purchases.h"
#include "warehouse/receipts.h"
#include "shopfloor/journal.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <libpq-fe.h>

// Lists follow what another connection commits: the client listens on its own connection and a
// shown list reads itself again within a second, keeping the user's place; never under a window
// opened from it or while the user is in the middle of something; once after the listening
// connection came back. Every registered list window and picker, reached as the user reaches it,
// follows a change of a table its query reads.
class TestLiveLists : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedShell> sh;
    std::unique_ptr<TestDb> db;
    std::unique_ptr<MainWindow> main;
    QList<Dataset *> m_reread;  // the lists read again, in order

    DataModule &dm() { return *main->dataModule; }
    template <class W>
    W *w() { return main->ctx.registry.window<W>(); }

    // The client over a demo database, logged in, its feed listening; 60 more contractors so
    // that their list scrolls.
    void start(const QString &login = QStringLiteral("sys"), const QString &password = QString())
    {
        db = std::make_unique<TestDb>(TestDb::demo());
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(id, s_caption, s_full_caption, s_ogrn, s_inn) "
                                "select 100 + i, 'Поставщик ' || lpad(i::text, 2, '0'), 'ООО «Поставщик ' || "
                                "lpad(i::text, 2, '0') || '»', '', '' from generate_series(0, 59) i"));
        main = std::make_unique<MainWindow>(SiteConfig::load(), QStringList{QStringLiteral("127.0.0.1"), db->name()},
                                            testenv::connString(db->name()));
        createWindows(*main);
        main->terminate = [] {};
        main->loginWindow->loginBox->setText(login);
        main->loginWindow->passwordBox->setText(password.isNull() ? SiteConfig::load().accessCode : password);
        main->loginWindow->logIn();
        connect(main->liveLists, &LiveLists::reread, this, [this](Dataset *ds) { m_reread << ds; });
        QVERIFY(QTest::qWaitFor([&] { return main->changeFeed->isListening(); }, 10000));
        QVERIFY(!main->stampTimer->isActive());
        m_reread.clear();
    }
    int rereads(const Dataset *ds) const { return int(m_reread.count(const_cast<Dataset *>(ds))); }
    // Waits until the feed has brought a notification of the table (what it does with it is
    // done by then, its fold timer started), then as long as a fold.
    bool announced(QSignalSpy &feed, const QString &table)
    {
        const bool seen = QTest::qWaitFor([&] {
            for (const QList<QVariant> &args : std::as_const(feed))
                if (args.at(0).toStringList().contains(table))
                    return true;
            return false;
        }, 10000);
        QTest::qWait(LiveLists::kFoldMs + 300);
        return seen;
    }
    static int rowOf(const Dataset &ds, const QString &field, const QVariant &value)
    {
        const int f = ds.fieldIndex(field);
        for (int r = 0; r < ds.recordCount(); ++r)
            if (ds.value(r, f).toString() == value.toString())
                return r;
        return -1;
    }
    static bool shows(const Dataset &ds, const QString &caption)
    {
        return rowOf(ds, QStringLiteral("s_full_caption"), caption) >= 0;
    }
    // A statement committed on a plain libpq connection, as psql would.
    void libpqExec(const QString &statement)
    {
        const QByteArray info = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=sys password=%3")
                                    .arg(testenv::port()).arg(db->name(), testenv::sysPassword()).toUtf8();
        PGconn *c = PQconnectdb(info.constData());
        QVERIFY2(PQstatus(c) == CONNECTION_OK, PQerrorMessage(c));
        PGresult *r = PQexec(c, statement.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString error = QString::fromUtf8(PQerrorMessage(c));
        PQclear(r);
        PQfinish(c);
        QVERIFY2(ok, qPrintable(error));
    }
    // Opens the contractors from the menu and runs `act` in the list.
    void inContractors(const std::function<void(ContractorsWindow *)> &act)
    {
        inside<ContractorsWindow>(*sh, [&](ContractorsWindow *l) { act(l); });
        main->entry(QStringLiteral("Справочники/Контрагенты"))->trigger();
        QVERIFY(sh->modals.isEmpty());
    }

private slots:
    void initTestCase() { setClientLocale(); }
    void init()
    {
        sh = std::make_unique<ScriptedShell>();
        m_reread.clear();
    }
    void cleanup()
    {
        main.reset();
        db.reset();
        sh.reset();
    }

    // Another connection inserts, changes or deletes a contractor: the open list shows it by
    // itself, read once; the current row stays the row it was (by its id; the row now at its
    // place when it is gone), and so do the search and the scroll position.
    void othersCommitsAppear_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("current");     // id of the current row
        QTest::addColumn<QString>("search");  // typed in the search box
        QTest::addColumn<QString>("appears");  // a full name the list shows afterwards
        QTest::addColumn<QString>("goes");     // a full name it no longer shows
        QTest::addColumn<int>("afterwards");   // id of the current row afterwards (0: the same)
        QTest::newRow("insert above the current row")
            << "insert into cmn_contractor.jur_person(s_caption, s_full_caption) values ('Аавангард', 'ООО «Аавангард»')"
            << 130 << "" << "ООО «Аавангард»" << "" << 0;
        QTest::newRow("insert under a search")
            << "insert into cmn_contractor.jur_person(s_caption, s_full_caption) values ('Поставщик 0', 'ООО «Поставщик 0»'), "
               "('Яблоко', 'ООО «Яблоко»')"
            << 130 << "Поставщик" << "ООО «Поставщик 0»" << "ООО «Яблоко»" << 0;
        QTest::newRow("update of another row")
            << "update cmn_contractor.jur_person set s_full_caption = 'АО «Агрохолдинг Поволжье»' where id = 6"
            << 130 << "" << "АО «Агрохолдинг Поволжье»" << "АО «Агрохолдинг Приволжье»" << 0;
        QTest::newRow("update of the current row")
            << "update cmn_contractor.jur_person set s_full_caption = 'ООО «Поставщик тридцать»' where id = 130"
            << 130 << "" << "ООО «Поставщик тридцать»" << "ООО «Поставщик 30»" << 0;
        QTest::newRow("delete of another row")
            << "delete from cmn_contractor.jur_person where id = 110" << 130 << "" << "" << "ООО «Поставщик 10»" << 0;
        QTest::newRow("delete of the current row")
            << "delete from cmn_contractor.jur_person where id = 130" << 130 << "" << "" << "ООО «Поставщик 30»" << 131;
    }
    void othersCommitsAppear()
    {
        QFETCH(QString, statement);
        QFETCH(int, current);
        QFETCH(QString, search);
        QFETCH(QString, appears);
        QFETCH(QString, goes);
        QFETCH(int, afterwards);
        start();
        bool shown = false, kept = false, searchKept = false, scrollKept = false;
        int reads = -1, nowOn = -1;
        inContractors([&](ContractorsWindow *l) {
            Dataset &ds = l->dataset();
            if (!search.isEmpty())
                typeText(l->searchBox, search);
            QVERIFY(ds.locate(QStringLiteral("id"), current));
            QScrollBar *bar = l->listGrid->verticalScrollBar();
            const int scroll = qMin(3, bar->maximum());
            bar->setValue(scroll);
            db->exec(statement);
            shown = QTest::qWaitFor([&] {
                return (appears.isEmpty() || shows(ds, appears)) && (goes.isEmpty() || !shows(ds, goes));
            }, 10000);
            QTest::qWait(LiveLists::kFoldMs + 300);
            reads = rereads(&ds);
            nowOn = int(ds.asKey(QStringLiteral("id")));
            kept = nowOn == (afterwards ? afterwards : current);
            searchKept = l->searchBox->text() == search && ds.search().isEmpty() == search.isEmpty();
            scrollKept = bar->value() == scroll;
        });
        QVERIFY(shown);
        QCOMPARE(reads, 1);
        QVERIFY2(kept, qPrintable(QStringLiteral("on %1").arg(nowOn)));
        QVERIFY(searchKept);
        QVERIFY(scrollKept);
        QVERIFY(sh->messages.isEmpty());
    }

    // The tables a query reads, as the server names them: what its text names, a view standing
    // for the tables behind it however deep; not a column, a quoted text or a comment.
    void tablesAQueryReads_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("a view") << "select d.*, d1.s_caption from cmn_department.department d, cmn_department.v_department d1 "
                                   "where d.id_parent = d1.id"
                                << QStringList{"cmn_department.department"};
        QTest::newRow("a view over two tables") << "select nom from accounts_dep.inventory_items"
                                                << QStringList{"cmn_inventory_items.inventory_items", "cmn_inventory_items.nomenclature"};
        QTest::newRow("a view over views") << "select * from mnf_app.v_both"
                                           << QStringList{"mnf_app.app_doc", "mnf_app.app_spec"};
        QTest::newRow("a bare name after from") << "select d, t, delim from ver" << QStringList{"public.ver"};
        QTest::newRow("aliases and columns") << "select ii.marka, s.count from stk_stocks.stock s join "
                                                "cmn_inventory_items.inventory_items ii on ii.id = s.id_ii"
                                             << QStringList{"cmn_inventory_items.inventory_items", "stk_stocks.stock"};
        QTest::newRow("quoted text and a comment") << "select 'mnf_app.app_doc' as t -- stk_stocks.stock\n from cmn_msm.msm"
                                                   << QStringList{"cmn_msm.msm"};
        QTest::newRow("upper case") << "SELECT * FROM MNF_APP.APP_SPEC" << QStringList{"mnf_app.app_spec"};
        QTest::newRow("a function (its window declares)") << "select * from accounts_dep.get_gds_from_by_smena(1)"
                                                          << QStringList{};
    }
    void tablesAQueryReads()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, tables);
        TestDb db;
        db.exec(QStringLiteral("create view mnf_app.v_lines as select * from mnf_app.app_spec; create view mnf_app.v_both as "
                               "select l.id, d.s_number from mnf_app.v_lines l join mnf_doc.doc d on d.id = l.id_app_doc"));
        RelationMap map;
        map.load(db.dm());
        QStringList read = map.tablesRead(query).values();
        read.sort();
        QCOMPARE(read, tables);
    }

    // Logged in through a data source, the feed goes where the data source points: the server
    // the driver names, the port of odbc.ini, the database the server names.
    void throughDataSource()
    {
        main = std::make_unique<MainWindow>(SiteConfig::load(), QStringList{},
                                            connstrings::dataSourceForm(QStringLiteral("plenor_erp_dev"), QStringLiteral("sys"),
                                                                        testenv::sysPassword()));
        createWindows(*main);
        main->terminate = [] {};
        main->loginWindow->passwordBox->setText(SiteConfig::load().accessCode);
        main->loginWindow->logIn();
        QVERIFY(QTest::qWaitFor([&] { return main->changeFeed->isListening(); }, 10000));
        const DataModule::ServerAddress a = dm().serverAddress();
        QCOMPARE(a.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(a.port, testenv::port());
        QCOMPARE(a.database, QStringLiteral("plenor_dsn"));
        QCOMPARE(a.sslmode, QStringLiteral("disable"));
    }

    // A change from outside the client (psql, a script) refreshes the list the same way.
    void changeFromPsql()
    {
        start();
        bool shown = false;
        inContractors([&](ContractorsWindow *l) {
            libpqExec(QStringLiteral("update cmn_contractor.jur_person set s_full_caption = 'ООО «МеталлТорг-Урал»' where id = 2"));
            shown = QTest::qWaitFor([&] { return shows(l->dataset(), QStringLiteral("ООО «МеталлТорг-Урал»")); }, 10000);
        });
        QVERIFY(shown);
    }

    // A change of a table the list does not read reads nothing; nor does the client's own save,
    // which the list follows itself (one read, its own).
    void nothingToRead()
    {
        start();
        int afterOther = -1, afterOwn = -1;
        bool otherSeen = false, ownSeen = true;
        QSignalSpy feed(main->changeFeed, &ChangeFeed::changed);
        inContractors([&](ContractorsWindow *l) {
            Dataset &ds = l->dataset();
            db->exec(QStringLiteral("update mnf_operation.operation_type set s_description = s_description"));
            otherSeen = announced(feed, QStringLiteral("mnf_operation.operation_type"));
            afterOther = rereads(&ds);

            ds.locate(QStringLiteral("id"), 2);
            inside<ContractorEditor>(*sh, [](ContractorEditor *e) {
                e->fullNameBox->setText(QStringLiteral("ООО «МеталлТорг» (Екатеринбург)"));
                e->save();
            });
            l->changeOrChooseRow();
            QVERIFY(shows(ds, QStringLiteral("ООО «МеталлТорг» (Екатеринбург)")));
            // the own commit came before this one: had it been told, it would be by now
            feed.clear();
            db->exec(QStringLiteral("update mnf_operation.operation_type set s_description = s_description"));
            QVERIFY(announced(feed, QStringLiteral("mnf_operation.operation_type")));
            for (const QList<QVariant> &args : std::as_const(feed))
                ownSeen = ownSeen && args.at(0).toStringList().contains(QStringLiteral("cmn_contractor.jur_person"));
            ownSeen = ownSeen && !feed.isEmpty();
            afterOwn = rereads(&ds);
        });
        QVERIFY(otherSeen);
        QCOMPARE(afterOther, 0);
        QVERIFY(!ownSeen);
        QCOMPARE(afterOwn, 0);
        QVERIFY(sh->messages.isEmpty());
    }

    // While the user is busy with the list (an edit window opened from it, a mouse button held
    // on it, its menu open) another connection's insert waits; it is read once that ends.
    void waitsForTheUser_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::newRow("edit window open") << "editor";
        QTest::newRow("mouse button held") << "mouse";
        QTest::newRow("menu open") << "menu";
    }
    void waitsForTheUser()
    {
        QFETCH(QString, busy);
        start();
        QSignalSpy feed(main->changeFeed, &ChangeFeed::changed);
        bool told = false, readUnder = true, readAfter = false;
        int reads = -1;
        const QString added = QStringLiteral("ООО «Аавангард»");
        auto whileBusy = [&](Dataset &ds) {
            db->exec(QStringLiteral("insert into cmn_contractor.jur_person(s_caption, s_full_caption) values ('Аавангард', '%1')")
                         .arg(added));
            told = announced(feed, QStringLiteral("cmn_contractor.jur_person"));
            readUnder = rereads(&ds) > 0 || shows(ds, added);
        };
        inContractors([&](ContractorsWindow *l) {
            Dataset &ds = l->dataset();
            ds.locate(QStringLiteral("id"), 130);
            if (busy == QLatin1String("editor")) {
                inside<ContractorEditor>(*sh, [&](ContractorEditor *) { whileBusy(ds); });
                l->changeOrChooseRow();  // closed without a save
            } else if (busy == QLatin1String("mouse")) {
                QWidget *cells = l->listGrid->viewport();
                const QPoint at = l->listGrid->visualRect(l->listGrid->currentIndex()).center();
                QTest::mousePress(cells, Qt::LeftButton, {}, at);
                whileBusy(ds);
                QTest::mouseRelease(cells, Qt::LeftButton, {}, at);
            } else {
                QMenu menu(l);
                menu.addActions(l->listGrid->actions());
                menu.popup(l->listGrid->mapToGlobal(QPoint(20, 20)));
                QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, 5000));
                whileBusy(ds);
                menu.close();
            }
            readAfter = QTest::qWaitFor([&] { return shows(ds, added); }, 10000);
            QTest::qWait(LiveLists::kFoldMs + 300);
            reads = rereads(&ds);
            QCOMPARE(ds.asKey(QStringLiteral("id")), qint64(130));
        });
        QVERIFY(told);
        QVERIFY2(!readUnder, "read while the user was busy");
        QVERIFY(readAfter);
        QCOMPARE(reads, 1);
    }

    // A burst of commits: the list reads at most once per fold, and shows the last state.
    void burstIsFolded()
    {
        start();
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        connect(main->liveLists, &LiveLists::reread, this, [&] { at << clock.elapsed(); });
        bool last = false;
        inContractors([&](ContractorsWindow *l) {
            for (int i = 1; i <= 12; ++i) {
                db->exec(QStringLiteral("update cmn_contractor.jur_person set s_full_caption = 'ООО «Поставщик 30/%1»' "
                                        "where id = 130").arg(i));
                QTest::qWait(60);
            }
            last = QTest::qWaitFor([&] { return shows(l->dataset(), QStringLiteral("ООО «Поставщик 30/12»")); }, 10000);
        });
        QVERIFY(last);
        QVERIFY(!at.isEmpty());
        QVERIFY2(at.size() < 12, qPrintable(QString::number(at.size())));
        for (int i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] >= LiveLists::kFoldMs - 20, qPrintable(QStringLiteral("%1 ms apart").arg(at[i] - at[i - 1])));
    }

    // The server ends the listening connection: the client connects again (the stamp timer
    // standing in meanwhile), and the open list reads itself once, showing what was committed
    // while nobody listened.
    void feedEndedByTheServer()
    {
        start();
        main->changeFeed->setBackoff(1500, 3000);
        QSignalSpy lost(main->changeFeed, &ChangeFeed::lost);
        QSignalSpy back(main->changeFeed, &ChangeFeed::listening);
        bool dropped = false, timerWhileDown = false, again = false, timerAfter = true, shown = false;
        int reads = -1;
        inContractors([&](ContractorsWindow *l) {
            Dataset &ds = l->dataset();
            ds.locate(QStringLiteral("id"), 130);
            const int pid = main->changeFeed->backendPid();
            QVERIFY(pid > 0 && pid != dm().backendPid());
            testenv::admin(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
            dropped = QTest::qWaitFor([&] { return !lost.isEmpty(); }, 10000);
            timerWhileDown = main->stampTimer->isActive();
            db->exec(QStringLiteral("insert into cmn_contractor.jur_person(s_caption, s_full_caption) values ('Аавангард', "
                                    "'ООО «Аавангард»')"));
            again = QTest::qWaitFor([&] { return !back.isEmpty(); }, 15000) && back.first().at(0).toBool();
            timerAfter = main->stampTimer->isActive();
            shown = QTest::qWaitFor([&] { return shows(ds, QStringLiteral("ООО «Аавангард»")); }, 10000);
            QTest::qWait(LiveLists::kFoldMs + 300);
            reads = rereads(&ds);
            QCOMPARE(ds.asKey(QStringLiteral("id")), qint64(130));
            QVERIFY(main->changeFeed->backendPid() != pid);
        });
        QVERIFY(dropped);
        QVERIFY(timerWhileDown);
        QVERIFY(again);
        QVERIFY(!timerAfter);
        QVERIFY(shown);
        QCOMPARE(reads, 1);
        QVERIFY(sh->messages.isEmpty());
    }

    // The build stamp announces itself too: a newer build stamping the database is met at once,
    // not 30 s later, with the refusal.
    void newerBuildStopsAtOnce()
    {
        start();
        bool ended = false;
        main->terminate = [&] { ended = true; };
        db->exec(QStringLiteral("update ver set d = 99991231"));
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 10000));
        main->loginWindow->exitTimer->stop();
        QCOMPARE(sh->lastText(), QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин."));
    }

    // Each access group listens with its own login; the stock list follows a receipt's effect.
    void everyGroupListens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("full rights") << "chief" << "chief1";
        QTest::newRow("acceptor") << "acc1" << "acc1pw";
        QTest::newRow("ordinary") << "plain" << "plain1";
        QTest::newRow("read-only") << "viewer" << "viewer1";
    }
    void everyGroupListens()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        start(name, password);
        QCOMPARE(dm().scalar(sql::Sql("select current_user")).toString(), name);
        QCOMPARE(db->scalar(QStringLiteral("select usename from pg_stat_activity where pid = %1")
                                .arg(main->changeFeed->backendPid())).toString(), name);
        bool shown = false;
        inside<StockWindow>(*sh, [&](StockWindow *s) {
            Dataset &ds = *s->stockGrid->dataset();
            QVERIFY(!ds.isEmpty());
            const qint64 id = ds.asKey(QStringLiteral("id"));
            db->exec(QStringLiteral("update stk_stocks.stock set count = count + 1000 where id = %1").arg(id));
            shown = QTest::qWaitFor([&] {
                const int r = rowOf(ds, QStringLiteral("id"), id);
                return r >= 0 && ds.value(r, ds.fieldIndex(QStringLiteral("count"))).toDouble() >= 1000;
            }, 10000);
        });
        main->entry(QStringLiteral("Склады/Склад сырья и заготовок"))->trigger();
        QVERIFY(shown);
    }

    // What announces the changes lends nothing: the read-only group can neither call it nor hang
    // it on a table of its own.
    void announcingLendsNothing_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("called") << "select public.announce_change()";
        QTest::newRow("hung on a table of its own")
            << "create temp table mine(i int); create trigger t after insert on mine for each statement execute function "
               "public.announce_change()";
    }
    void announcingLendsNothing()
    {
        QFETCH(QString, statement);
        db = std::make_unique<TestDb>();
        const QString name = QStringLiteral("viewer_%1").arg(db->name());
        QString error;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            c.setDatabaseName(testenv::connString(db->name(), QStringLiteral("viewer"), QStringLiteral("viewer1")));
            QVERIFY2(c.open(), qPrintable(c.lastError().text()));
            QSqlQuery q(c);
            QVERIFY(!q.exec(statement));
            error = q.lastError().text();
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
        QVERIFY2(error.contains(QLatin1String("permission denied")), qPrintable(error));
        // every table of the enterprise announces itself
        QCOMPARE(db->scalar(QStringLiteral(
                     "select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace where c.relkind = 'r' "
                     "and n.nspname not like 'pg\\_%' and n.nspname <> 'information_schema' and not exists (select 1 from "
                     "pg_trigger t where t.tgrelid = c.oid and t.tgname = 'announce_change')")).toInt(), 0);
    }

    // Every registered window with a list and every picker, reached as the user reaches it:
    // each shown list reads itself again when another connection changes the table its query
    // reads first.
    void everyListFollows()
    {
        start();
        // a finished-goods receipt without lines yet: its window offers the finished lines
        db->exec(QStringLiteral("insert into stk_stocks.stock_in(id, date_in, id_accomp_doc, id_jur_pers, id_department) "
                                "values (90, current_date, '0', 6, 9)"));
        QStringList faults;
        QSet<QString> reached;
        // windows no menu entry opens, and how the window under them opens them
        struct Route {
            const char *from;
            std::function<void(Form *)> open;
        };
        const QHash<QString, Route> routes = {
            {"ProcessEditor", {"ProcessesWindow", [](Form *f) { qobject_cast<ListForm *>(f)->changeOrChooseRow(); }}},
            {"OrderLinesWindow", {"OrdersWindow", [](Form *f) { qobject_cast<OrdersWindow *>(f)->openRow(); }}},
            {"ReceiptOrdersWindow", {"StockWindow", [](Form *f) { qobject_cast<StockWindow *>(f)->openReceipts(); }}},
            {"ReceiptLinesWindow", {"ReceiptOrdersWindow", [](Form *f) { qobject_cast<ReceiptOrdersWindow *>(f)->openLines(); }}},
            {"PurchaseLinePicker", {"ReceiptLinesWindow", [](Form *f) { qobject_cast<ReceiptLinesWindow *>(f)->takeFromRequests(); }}},
            {"IssueRowsWindow", {"StockWindow", [](Form *f) { qobject_cast<StockWindow *>(f)->openIssues(); }}},
            {"ReservationWindow", {"CurrentProductionWindow", [](Form *f) {
                 auto *w = qobject_cast<CurrentProductionWindow *>(f);
                 Dataset &ds = *w->productsGrid->dataset();
                 for (int r = 0; r < ds.recordCount(); ++r)
                     if (ds.value(r, ds.fieldIndex(QStringLiteral("stk_gds"))).toDouble() > 0) {
                         ds.setCurrentRow(r);
                         break;
                     }
                 w->openReservation();
             }}},
            {"GoodsReceiptOrdersWindow", {"FinishedGoodsWindow", [](Form *f) { qobject_cast<FinishedGoodsWindow *>(f)->openReceipts(); }}},
            {"GoodsReceiptLinesWindow", {"GoodsReceiptOrdersWindow", [](Form *f) { qobject_cast<ListForm *>(f)->openRow(); }}},
            {"PurchaseLinesWindow", {"PurchaseRequestsWindow", [](Form *f) { qobject_cast<PurchaseRequestsWindow *>(f)->openLines(); }}},
            {"ShiftRecordEditor", {"ShiftJournalWindow", [](Form *f) { qobject_cast<ShiftJournalWindow *>(f)->addRecord(); }}},
        };
        auto follows = [&](QWidget *window, const QString &where) {
            reached << QString::fromLatin1(window->metaObject()->className());
            for (DataGrid *g : window->findChildren<DataGrid *>()) {
                Dataset *ds = g->dataset();
                if (!g->isVisible() || !ds || !ds->isOpen())
                    continue;
                const QString list = QStringLiteral("%1 (%2)").arg(where, ds->name());
                QStringList tables = main->liveLists->tablesOf(*ds).values();
                if (tables.isEmpty()) {
                    faults << list + QStringLiteral(": reads no known table");
                    continue;
                }
                // the table it lists: the first its outer query names (subqueries taken out)
                const QString sql = ds->sql().toLower();
                QString outer = sql;
                static const QRegularExpression inner(QStringLiteral("\\([^()]*\\)"));
                while (outer.contains(inner))
                    outer.replace(inner, QStringLiteral(" "));
                auto place = [&](const QString &t) {
                    const qsizetype o = outer.indexOf(t), a = sql.indexOf(t);
                    return std::make_pair(o < 0 ? sql.size() : o, a < 0 ? sql.size() : a);
                };
                std::sort(tables.begin(), tables.end(), [&](const QString &a, const QString &b) { return place(a) < place(b); });
                const qsizetype before = m_reread.count(ds);
                db->exec(QStringLiteral("delete from %1 where false").arg(tables.first()));
                if (!QTest::qWaitFor([&] { return m_reread.count(ds) > before; }, 10000))
                    faults << list + QStringLiteral(": not read again after a change of ") + tables.first();
            }
        };
        std::function<void(const QString &, const std::function<void(Form *)> &)> reach =
            [&](const QString &cls, const std::function<void(Form *)> &act) {
                Form *target = nullptr;
                for (Form *f : main->ctx.registry.windows())
                    if (QString::fromLatin1(f->metaObject()->className()) == cls)
                        target = f;
                QVERIFY2(target, qPrintable(cls));
                const std::function<int(QDialog *)> actInside = [act, cls](QDialog *d) {
                    if (QString::fromLatin1(d->metaObject()->className()) == cls)
                        act(static_cast<Form *>(d));
                    return d->result();
                };
                for (const QString &path : main->boundEntries())
                    if (main->boundWindow(path) == target && main->entry(path)->isEnabled()) {
                        sh->modals << actInside;
                        main->entry(path)->trigger();
                        return;
                    }
                if (routes.contains(cls)) {
                    const auto open = routes[cls].open;
                    reach(QString::fromLatin1(routes[cls].from), [this, open, actInside](Form *from) {
                        sh->modals << actInside;
                        open(from);
                    });
                    return;
                }
                if (auto *l = qobject_cast<ListForm *>(target)) {  // a list shown over the main window
                    sh->modals << actInside;
                    const DatasetCloser close(l->dataset());
                    l->dataset().open();
                    l->showModal(main.get());
                    return;
                }
                faults << cls + QStringLiteral(": no way to it");
            };
        for (Form *f : main->ctx.registry.windows()) {
            if (f->findChildren<DataGrid *>().isEmpty())
                continue;
            const QString cls = QString::fromLatin1(f->metaObject()->className());
            reach(cls, [&](Form *shown) { follows(shown, cls); });
            sh->modals.clear();
        }
        QWidget opener;
        for (const QString &name : main->ctx.registry.pickerNames()) {
            RowPicker *picker = main->ctx.registry.picker(name);
            sh->modals << [&](QDialog *d) {
                follows(d, QStringLiteral("picker ") + name);
                return d->result();
            };
            picker->pick(&opener, picker->pickerModes().first());
            sh->modals.clear();
        }
        QStringList unreached;
        for (Form *f : main->ctx.registry.windows())
            if (!f->findChildren<DataGrid *>().isEmpty() && !reached.contains(QString::fromLatin1(f->metaObject()->className())))
                unreached << QString::fromLatin1(f->metaObject()->className());
        QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QStringLiteral(", "))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        qInfo("%d windows and pickers, %d lists read again", int(reached.size()), int(m_reread.size()));
    }
};

QTEST_MAIN(TestLiveLists)
#include "tst_livelists.moc"
