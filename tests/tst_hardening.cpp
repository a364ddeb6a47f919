/*
 * Exercises, with Qt Test, how the client and its database behave when several users share them.
 * Text goes through the editors and comes back byte for byte. Each login group's writes are
 * allowed or refused by the server itself. Two sessions on one row end in a lock or stale-row
 * message, not a hang. Cancelled statements and a lost COMMIT are reported in the user's language,
 * keys above 32 bits stay exact, and an exposed site file is warned about. Each slot builds a
 * fresh TestDb, either through makeMain (which also builds a MainWindow on it) or directly with a
 * DataModule logged in as one group. The ScriptedShell made in init records every message and
 * feeds the scripted answers and dialog handlers.
 */
#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "catalogue/operations.h"
#include "catalogue/processes.h"
#include "core/errors.h"
#include "directories/contractors.h"
#include "directories/departments.h"
#include "directories/operation_types.h"
#include "directories/roles.h"
#include "directories/employees.h"
#include "drive.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "ui/lookups.h"
#include "ui/widgets.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QStandardPaths>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>
#include <QThread>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// What a trusted multi-user system must also do: rights the server enforces, two workstations on
// one row, bounded waits on locks, a lost COMMIT told as such, data that comes back as it went in.
class TestHardening : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedShell> sh;
    // The database under test. Wherever both are cleared, main is reset first, so the window's
    // connection is gone before the TestDb it points at is released.
    std::unique_ptr<TestDb> db;
    // The client under test, built only by makeMain. Slots that log in as a group through their
    // own DataModule leave it empty.
    std::unique_ptr<MainWindow> main;

    // Fetches the window of type W from the main window's registry. It is only usable after
    // makeMain has built main and run createWindows.
    template <class W>
    W *w() { return main->ctx.registry.window<W>(); }
    // The main window's data module, i.e. the connection and datasets the windows use. It differs
    // from db's own connection, which the checks read through.
    DataModule &dm() { return *main->dataModule; }
    // Runs a query through the test database's own connection and gives the first value as text.
    // Comparing such strings lets a check cover several columns at once.
    QString one(const QString &sql) { return db->scalar(sql).toString(); }
    // Same as one() but as an int. It is also used to read a single id, not only counts.
    int count(const QString &sql) { return db->scalar(sql).toInt(); }

    // Gives each calling test a new database copied from the template tpl and a main window
    // connected to it. The old window and database go first, so a slot may call it again.
    void makeMain(const QString &tpl = QStringLiteral("plenor_tpl"))
    {
        main.reset();
        db.reset();
        db = std::make_unique<TestDb>(tpl);
        // The window gets the site settings, the host and database pair it shows, and the ODBC
        // connection string for the copy just made.
        main = std::make_unique<MainWindow>(SiteConfig::load(), QStringList{QStringLiteral("127.0.0.1"), db->name()},
                                            testenv::connString(db->name()));
        createWindows(*main);
        // Replaces the window's terminate hook with a no-op, so a path that would end the
        // application leaves the test process running.
        main->terminate = [] {};
        // A 400 ms lock timeout makes each save that meets a row held by another session end
        // quickly in the lock message, rather than blocking the test.
        dm().setLockTimeout(400);
    }
    // Resets a list window to a known state. It sets mode to 0, closes and reopens the dataset so
    // it reads the rows as they are now, and clears the search box so no filter hides a row.
    void openList(ListForm *l)
    {
        l->mode = 0;
        l->dataset().close();
        l->dataset().open();
        l->searchBox->clear();
    }
    // Looks up a contractor's id by its short caption through the test connection. The caption is
    // pasted into the SQL text as it stands.
    int contractor(const QString &caption)
    {
        return count(QStringLiteral("select id from cmn_contractor.jur_person where s_caption='%1'").arg(caption));
    }

    // A second workstation: its own connection, its own transactions.
    struct Other {
        // The connection name is "other_" followed by the database name. The constructor registers
        // the connection under it and the destructor removes it again.
        QString name;
        QSqlDatabase db;
        // Opens a second ODBC connection to the same database. Its transactions are separate from
        // the window's, so a BEGIN sent through exec() keeps its locks until a later exec() ends
        // it.
        explicit Other(const QString &database)
            : name(QStringLiteral("other_") + database),
              db(QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name))
        {
            db.setDatabaseName(testenv::connString(database));
            // A second session that cannot connect ends the whole run through qFatal, not just the
            // current test.
            if (!db.open())
                qFatal("second session: %s", qPrintable(db.lastError().text()));
        }
        // Closes and unregisters the connection.
        ~Other()
        {
            db.close();
            // The handle is emptied before removeDatabase, because Qt warns and keeps the
            // connection while any QSqlDatabase still refers to that name.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        // Runs one statement on the second session and discards any result. A failure is fatal to
        // the run, so every statement a test sends here must succeed.
        void exec(const QString &sql)
        {
            QSqlQuery q(db);
            if (!q.exec(sql))
                qFatal("second session: %s", qPrintable(q.lastError().text()));
        }
    };

private slots:
    // Sets the client's locale once for the whole run, before any window is built.
    void initTestCase() { setClientLocale(); }
    // A new shell for each test and each data row, so message counts and answer queues start
    // empty.
    void init() { sh = std::make_unique<ScriptedShell>(); }
    // Qt Test calls this after every test function and every data row, including one that failed
    // or was skipped.
    void cleanup()
    {
        // the stock agrees with its movements after whatever the test did
        const QString ledger = db ? db->ledgerMismatches() : QString();
        // Teardown order: window, then database, then shell.
        main.reset();
        db.reset();
        sh.reset();
        // The check comes after teardown, so a ledger mismatch still releases the window, database
        // and shell before the test is marked failed.
        QVERIFY2(ledger.isEmpty(), qPrintable(ledger));
    }

    // --- data comes back as it went in ---------------------------------------------------------

    void hostileTexts_data()
    {
        // Builds one row per case for each of the two editors, 11 cases each, giving 22 rows named
        // "editor: case". The texts carry quotes, backslashes, SQL dollar quotes, ODBC escapes,
        // placeholders, LIKE wildcards and control characters. Each is expected to be stored
        // unchanged unless the row says otherwise.
        QTest::addColumn<QString>("editor");  // contractor: full name as typed; type: description trimmed
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");  // what the column must hold; "!" refused with a message
        const QStringList editors{QStringLiteral("contractor"), QStringLiteral("operation type")};
        // Strings of 254 and 255 copies of the Cyrillic letter U+0416. Each letter is two bytes in
        // UTF-8, so the length limit is tested in characters, not bytes.
        const QString z254(254, QChar(0x416)), z255(255, QChar(0x416));
        for (const QString &e : editors) {
            // Adds one row for the current editor. The editor is captured by reference, so each
            // name carries the editor it was built for.
            auto row = [&](const char *name, const QString &text, const QString &stored) {
                QTest::addRow("%s: %s", qPrintable(e), name) << e << text << stored;
            };
            row("apostrophes", QStringLiteral("O'Neil ''quoted'' '"), QStringLiteral("O'Neil ''quoted'' '"));
            row("backslashes", QStringLiteral("C:\\new\\table\\"), QStringLiteral("C:\\new\\table\\"));
            row("dollar quoting", QStringLiteral("$$; drop table ver; $$"), QStringLiteral("$$; drop table ver; $$"));
            row("odbc escapes", QStringLiteral("{fn now()} {d '2020-01-01'}"), QStringLiteral("{fn now()} {d '2020-01-01'}"));
            row("question marks", QStringLiteral("why? ?? ?1 :x"), QStringLiteral("why? ?? ?1 :x"));
            row("like wildcards", QStringLiteral("100% _under_"), QStringLiteral("100% _under_"));
            row("tabs and line feeds", QStringLiteral("a\tb\nc\r\nd"), QStringLiteral("a\tb\nc\r\nd"));
            row("254 Cyrillic letters", z254, z254);
            // the name box holds its column's 254; the description takes 4000
            row("255 Cyrillic letters", z255, e == QLatin1String("contractor") ? z254 : z255);
            row("emoji", QStringLiteral("ключ 🔑 ok"), QStringLiteral("ключ 🔑 ok"));
            // A string with an embedded NUL character. The expected value "!" means the save must
            // be refused with a message and no row written.
            row("NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("!"));
        }
    }
    // Types one hostile text into a new record through the real editor and checks the stored
    // bytes. It then reopens the record and saves it unchanged, and checks the bytes again.
    void hostileTexts()
    {
        QFETCH(QString, editor);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        makeMain();
        const bool contractors = editor == QLatin1String("contractor");
        // The cast gives the conditional operator one pointer type, since the two window classes
        // differ. Both are used only as ListForm here.
        ListForm *list = contractors ? static_cast<ListForm *>(w<ContractorsWindow>()) : w<OperationTypesWindow>();
        openList(list);
        // For contractors the text goes into the full name; for operation types it goes into the
        // description. Table and column are chosen to match.
        const QString column = contractors ? QStringLiteral("s_full_caption") : QStringLiteral("s_description");
        const QString table = contractors ? QStringLiteral("cmn_contractor.jur_person") : QStringLiteral("mnf_operation.operation_type");
        // The row count before the save, used to show that a refused save added nothing.
        const int before = count(QStringLiteral("select count(*) from ") + table);
        // Both editors get the short name "hostile". The later queries and locate() find the new
        // row by that name.
        auto fill = [&](QDialog *d) {
            if (contractors) {
                auto *e = static_cast<ContractorEditor *>(d);
                e->nameBox->setText(QStringLiteral("hostile"));
                e->fullNameBox->setText(text);
            } else {
                auto *e = static_cast<OperationTypeEditor *>(d);
                e->nameBox->setText(QStringLiteral("hostile"));
                e->descriptionBox->setText(text);
            }
        };
        // Queues a handler for the dialog that addRow opens. It fills the fields, saves, and
        // returns the dialog's result, as if the user had pressed the save button.
        sh->modals << [&](QDialog *d) {
            fill(d);
            static_cast<EditForm *>(d)->save();
            return d->result();
        };
        list->addRow();
        // The refusal case: exactly one message, which must contain the text "код 0", and the
        // table holds as many rows as before.
        if (stored == QLatin1String("!")) {
            QCOMPARE(sh->messages.size(), 1);
            QVERIFY2(sh->lastText().contains(QStringLiteral("код 0")), qPrintable(sh->lastText()));
            QCOMPARE(count(QStringLiteral("select count(*) from ") + table), before);
            return;
        }
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        // The server turns the stored value into UTF-8 and then lowercase hex. For example, "a\tb"
        // comes back as "610962". It is compared with the hex of the client's own UTF-8 bytes, so
        // any change in escaping, encoding, trimming or length shows.
        const QString hex = QStringLiteral("select encode(convert_to(%1, 'UTF8'), 'hex') from %2 where s_caption='hostile'")
                                .arg(column, table);
        QCOMPARE(one(hex), QString::fromLatin1(stored.toUtf8().toHex()));
        // opened and saved again unchanged, it stays byte for byte
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("hostile")));
        // The second handler saves without touching any field, so any difference afterwards comes
        // from loading and saving the value again.
        sh->modals << [](QDialog *d) {
            static_cast<EditForm *>(d)->save();
            return d->result();
        };
        list->changeOrChooseRow();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(one(hex), QString::fromLatin1(stored.toUtf8().toHex()));
    }

    // --- rights the server enforces ---------------------------------------------------------------

    void accessGroupsThroughTheServer_data()
    {
        // Each row names a login, its password, one SQL statement, and whether the server must let
        // that login run it. The logins are the read-only, acceptor, ordinary and full-rights
        // users of the demo database.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("read-only reads") << "viewer" << "viewer1" << "select count(*) from cmn_contractor.jur_person" << true;
        QTest::newRow("read-only adds a contractor") << "viewer" << "viewer1"
            << "insert into cmn_contractor.jur_person(s_caption) values ('x')" << false;
        QTest::newRow("read-only enters an order") << "viewer" << "viewer1" << "insert into mnf_app.app_doc(id_jur_person) values (1)" << false;
        QTest::newRow("acceptor adds a contractor") << "acc1" << "acc1pw"
            << "insert into cmn_contractor.jur_person(s_caption) values ('x')" << false;
        QTest::newRow("acceptor enters an order") << "acc1" << "acc1pw" << "insert into mnf_app.app_doc(id_jur_person) values (1)" << true;
        // the line holds its process through a trigger with its owner's rights
        QTest::newRow("acceptor enters an order line") << "acc1" << "acc1pw"
            << "insert into mnf_app.app_spec(id_app_doc, id_ii, cnt, id_gds) values (1, 12, 1, 3)" << true;
        // The acceptor may write the cost price of an item but not its name. The two rows differ
        // only in the column they update.
        QTest::newRow("acceptor moves a cost price") << "acc1" << "acc1pw"
            << "update cmn_inventory_items.inventory_items set cost_price = cost_price" << true;
        QTest::newRow("acceptor renames an item") << "acc1" << "acc1pw"
            << "update cmn_inventory_items.inventory_items set marka = marka" << false;
        QTest::newRow("ordinary adds a contractor") << "plain" << "plain1"
            << "insert into cmn_contractor.jur_person(s_caption) values ('x')" << true;
        // Clearing the base goes through a function, so the function's own rights check is tested
        // too, not only table grants.
        QTest::newRow("ordinary clears the base") << "plain" << "plain1" << "select truncate_tables('mnf_app')" << false;
        QTest::newRow("ordinary truncates a table") << "plain" << "plain1" << "truncate table accounts_dep.smena" << false;
        QTest::newRow("ordinary rewrites the build stamp") << "plain" << "plain1" << "update ver set d = 29991231" << false;
        QTest::newRow("ordinary remaps a login") << "plain" << "plain1" << "update adm_user.users set id_person = id_person" << false;
        QTest::newRow("full rights rewrite the build stamp") << "chief" << "chief1" << "update ver set d = d" << true;
        QTest::newRow("full rights clear the base") << "chief" << "chief1" << "select truncate_tables('stk_purchase')" << true;
        // A login with ";", "{" and "}" in its name, characters that have meaning in an ODBC
        // connection string. Connecting and writing as it checks that the connection string
        // carries them intact.
        QTest::newRow("a login named with ; { } logs in") << "o;dd{b}" << "odd1"
            << "insert into cmn_contractor.jur_person(s_caption) values ('x')" << true;
        // what the older views offered the acceptor with their owner's rights
        QTest::newRow("acceptor deletes a person") << "acc1" << "acc1pw" << "delete from cmn_contractor.person" << false;
        QTest::newRow("acceptor deletes a person through workers") << "acc1" << "acc1pw" << "delete from accounts_dep.workers" << false;
        QTest::newRow("acceptor changes an operation") << "acc1" << "acc1pw" << "update mnf_operation.operation set price = 0" << false;
        QTest::newRow("acceptor changes an operation through oper") << "acc1" << "acc1pw" << "update accounts_dep.oper set vid = null" << false;
        QTest::newRow("acceptor deletes operation types") << "acc1" << "acc1pw" << "delete from mnf_operation.operation_type" << false;
        QTest::newRow("acceptor deletes operation types through vid_oper") << "acc1" << "acc1pw" << "delete from accounts_dep.vid_oper" << false;
    }
    // Connects as the row's login through its own DataModule and runs the statement as a user
    // action. It then checks the outcome against the row's expectation.
    void accessGroupsThroughTheServer()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, statement);
        QFETCH(bool, allowed);
        // Only the demo database is needed here, no main window. The shell still receives the
        // messages userAction shows.
        db = std::make_unique<TestDb>(TestDb::demo());
        DataModule as(nullptr, QStringLiteral("as_group"));
        QVERIFY2(as.openConnection(testenv::connString(db->name(), login, password)), qPrintable(as.lastConnectError()));
        // current_user equal to the login proves the statement really runs with that role's rights
        // and not the owner's.
        QCOMPARE(as.scalar(sql::Sql("select current_user")).toString(), login);
        // The contractor count as the owner sees it. A refused statement must leave it unchanged,
        // whatever table the statement aimed at.
        const QString contractors = one(QStringLiteral("select count(*) from cmn_contractor.jur_person"));
        // userAction runs the lambda and returns whether it succeeded. The checks expect that a
        // failure shows exactly one message through the shell.
        const bool ok = userAction(as, [&] { as.execute(sql::Sql::stored(statement)); });
        QCOMPARE(ok, allowed);
        if (!allowed) {
            QCOMPARE(sh->messages.size(), 1);
            // A refusal must begin with the insufficient-rights text, not with a raw server error.
            QVERIFY2(sh->lastText().startsWith(QStringLiteral("Недостаточно прав")), qPrintable(sh->lastText()));
            QCOMPARE(one(QStringLiteral("select count(*) from cmn_contractor.jur_person")), contractors);
        }
    }

    // Every view of the database for every group: reading works, writing through it is refused
    // (the client writes tables, never views) and changes nothing; no view lends its owner's
    // rights and no function runs with its owner's. A view added later joins by existing.
    void viewsAreReadOnlyForEveryGroup_data()
    {
        // One row per login group. Every view in the database is tried for each.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("read-only") << "viewer" << "viewer1";
        QTest::newRow("acceptor") << "acc1" << "acc1pw";
        QTest::newRow("ordinary") << "plain" << "plain1";
        QTest::newRow("full") << "chief" << "chief1";
    }
    // Goes through every non-system view, read from pg_class, so views added later are tested
    // without changes here. All problems are collected into one failure list, so a single run
    // reports every offending view and function.
    void viewsAreReadOnlyForEveryGroup()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        db = std::make_unique<TestDb>(TestDb::demo());
        DataModule as(nullptr, QStringLiteral("as_group"));
        QVERIFY2(as.openConnection(testenv::connString(db->name(), login, password)), qPrintable(as.lastConnectError()));
        // Lists each view with its first live column and a 0 or 1 flag. The flag is 1 only when
        // the view's options contain security_invoker=true, which makes it run with the caller's
        // rights. Dropped columns are skipped, because they cannot be named in an UPDATE.
        QSqlQuery views = db->dm().select(sql::Sql(
            "select n.nspname || '.' || c.relname, (select a.attname from pg_attribute a where a.attrelid = c.oid and "
            "a.attnum > 0 and not a.attisdropped order by a.attnum limit 1), coalesce(c.reloptions @> "
            "'{security_invoker=true}', false)::int from pg_class c join pg_namespace n on n.oid = c.relnamespace where "
            "c.relkind = 'v' and n.nspname not in ('pg_catalog', 'information_schema') order by 1"));
        QStringList tried, failures;
        while (views.next()) {
            const QString view = views.value(0).toString(), column = views.value(1).toString();
            // A view without security_invoker is recorded as a failure but still tested for reads
            // and writes.
            if (views.value(2).toInt() != 1)
                failures << view + QStringLiteral(": not run with the caller's rights");
            const QString before = one(QStringLiteral("select count(*) from %1").arg(view));
            // The group must see as many rows as the owner. A refused read, or rows hidden from
            // the group, both count as not readable.
            if (as.scalar(sql::Sql::stored(QStringLiteral("select count(*) from %1").arg(view))).toString() != before)
                failures << view + QStringLiteral(": not readable");
            // Three writes per view: a delete of all rows, an update that sets the first column to
            // itself, and an insert that copies one existing row. Each of them changes the row
            // count or the rows only if it gets through.
            const QStringList writes = {
                QStringLiteral("delete from %1").arg(view),
                QStringLiteral("update %1 set %2 = %2").arg(view, column),
                QStringLiteral("insert into %1 select * from %1 limit 1").arg(view)};
            for (const QString &w : writes) {
                tried << w;
                // Messages are cleared before each write, so "exactly one message" is checked per
                // refusal.
                sh->messages.clear();
                if (userAction(as, [&] { as.execute(sql::Sql::stored(w)); }))
                    failures << w + QStringLiteral(": allowed");
                else if (sh->messages.size() != 1)
                    failures << w + QStringLiteral(": refused without one message");
                // Whatever the outcome, the owner must still count the same rows through the view.
                if (one(QStringLiteral("select count(*) from %1").arg(view)) != before)
                    failures << w + QStringLiteral(": changed the rows");
            }
        }
        // With three writes per view, 18 tried means at least six views were found. A broken
        // catalogue query therefore cannot pass by finding nothing.
        QVERIFY(tried.size() >= 18);  // six views at least, three writes each
        // Names every security-definer function outside the system schemas. Trigger functions that
        // fix their own search_path are left out; any other function running with its owner's
        // rights is a failure.
        const QString definers = one(QStringLiteral(
            "select string_agg(p.oid::regprocedure::text, ', ') from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
            "where p.prosecdef and n.nspname not in ('pg_catalog', 'information_schema') "
            "and not (p.prorettype = 'trigger'::regtype and array_to_string(p.proconfig, ',') like '%search_path=%')"));
        if (!definers.isEmpty())
            failures << QStringLiteral("functions with their owner's rights: ") + definers;
        // the integrity triggers that keep them fire for everyone but nobody may call them (nor
        // hang them on a table of his own): a line's process, a process's route, and the stock
        // ledger's three (a movement per change, the way out of a truncate, movements kept)
        const QString kept = one(QStringLiteral(
            "select count(*)::text || ' ' || coalesce(string_agg(p.oid::regprocedure::text, ', ') filter (where "
            "has_function_privilege('%1', p.oid, 'EXECUTE')), '') from pg_proc p join pg_namespace n on n.oid = "
            "p.pronamespace where p.prosecdef and n.nspname not in ('pg_catalog', 'information_schema')").arg(login));
        if (kept != QStringLiteral("5 "))
            failures << QStringLiteral("trigger functions with their owner's rights (count, callable): ") + kept;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // The delete rules of the documents hold for any client, here SQL typed by an acceptor (the
    // group that may write the operational data) on the demo enterprise.
    void deleteRulesHoldInTheServer_data()
    {
        // Each row has an optional setup run through the test connection, a statement run as the
        // acceptor, and the exact expected refusal (empty when allowed). It also has a counting
        // query whose value must stay the same on refusal and drop to zero when allowed.
        QTest::addColumn<QString>("setup");      // run as sys first
        QTest::addColumn<QString>("statement");  // run as the acceptor
        QTest::addColumn<QString>("refusal");    // the message, empty when allowed
        QTest::addColumn<QString>("counted");    // what must stay (refused) or go (allowed)
        const QString orderKept = QStringLiteral("У ордера есть принятые строки спецификации! Удаление невозможно.");
        const QString lineKept = QStringLiteral("Невозможно удалить принятую строку спецификации!");
        const QString acceptedKept = QStringLiteral("Строка спецификации уже принята на склад: изменить её нельзя.");
        // Receipt orders 1 and 3 of the demo hold accepted lines, so deleting them is refused as a
        // whole.
        QTest::newRow("receipt order with accepted lines") << "" << "delete from stk_stocks.stock_in where id=1" << orderKept
            << "select count(*) from stk_stocks.stock_in where id=1";
        QTest::newRow("finished-goods receipt order with its line") << "" << "delete from stk_stocks.stock_in where id=3" << orderKept
            << "select count(*) from stk_stocks.stock_in where id=3";
        QTest::newRow("accepted receipt line") << "" << "delete from stk_stocks.spec_in where id_stock_in=2 and accept" << lineKept
            << "select count(*) from stk_stocks.spec_in where id_stock_in=2 and accept";
        QTest::newRow("accepted receipt line taken back") << "" << "update stk_stocks.spec_in set accept=false where id_stock_in=2"
            << acceptedKept << "select count(*) from stk_stocks.spec_in where id_stock_in=2 and accept";
        QTest::newRow("accepted receipt line made larger") << "" << "update stk_stocks.spec_in set cnt_gds=cnt_gds+1 where accept"
            << acceptedKept << "select sum(cnt_gds)::int from stk_stocks.spec_in where accept";
        QTest::newRow("receipt order with accepted lines moved") << ""
            << "update stk_stocks.stock_in set id_department=8 where id=2"
            << "В ордере есть принятые строки: их остатки уже на складе ордера, поэтому склад изменить нельзя."
            << "select count(*) from stk_stocks.stock_in where id_department=7";
        QTest::newRow("unaccepted receipt line") << "" << "delete from stk_stocks.spec_in where not accept" << ""
            << "select count(*) from stk_stocks.spec_in where not accept";
        // A new order 50 with two unaccepted lines. Deleting the order must also remove its lines,
        // which the count of lines with order 50 shows by reaching zero.
        QTest::newRow("receipt order without accepted lines, with its lines")
            << "insert into stk_stocks.stock_in (id, date_in, id_jur_pers, id_department) values (50, '2026-12-01', 2, 7);"
               "insert into stk_stocks.spec_in (id_stock_in, id_gds, id_msm, cnt_gds, price) values (50, 1, 1, 5, 1), (50, 3, 2, 1, 1)"
            << "delete from stk_stocks.stock_in where id=50" << ""
            << "select count(*) from stk_stocks.spec_in where id_stock_in=50";
        QTest::newRow("order with lines in work") << "" << "delete from mnf_app.app_doc where id=3" << orderKept
            << "select count(*) from mnf_app.app_spec where id_app_doc=3";
        QTest::newRow("order line in work") << "" << "delete from mnf_app.app_spec where id=4"
            << "Невозможно удалить принятую в работу строку спецификации!" << "select count(*) from mnf_app.app_spec where id=4";
        QTest::newRow("order with entered lines only, with its lines") << "" << "delete from mnf_app.app_doc where id=1" << ""
            << "select count(*) from mnf_app.app_spec where id_app_doc=1";
        QTest::newRow("entered order line") << "" << "delete from mnf_app.app_spec where id_app_doc=2" << ""
            << "select count(*) from mnf_app.app_spec where id_app_doc=2";
        QTest::newRow("purchase line taken into purchasing") << "" << "delete from stk_purchase.purchase_spec where state=1"
            << lineKept << "select count(*) from stk_purchase.purchase_spec where state=1";
        QTest::newRow("purchase line drawn up") << "" << "delete from stk_purchase.purchase_spec where state=0" << ""
            << "select count(*) from stk_purchase.purchase_spec where state=0";
        QTest::newRow("purchase request with a taken line, with its lines") << ""
            << "delete from stk_purchase.purchase_doc where id=1" << "" << "select count(*) from stk_purchase.purchase_spec";
        // a state set back first, or what hangs on a line entered again
        QTest::newRow("order line in work set back to entered, then deleted") << ""
            << "update mnf_app.app_spec set state=0 where id=4; delete from mnf_app.app_spec where id=4"
            << "Строку спецификации № 4 нельзя вернуть во введённые: по ней есть записи журнала производства."
            << "select count(*) from mnf_app.app_spec where id=4 and state=3";
        const QString reserved = QStringLiteral(
            "update mnf_app.app_spec set state=1, accept=true where id=1;"
            "insert into stk_stocks.spec_out(id_gds, id_stock_res, cnt_gds, price, id_app_doc, id_app_spec) values (8, 8, 80, 0, 1, 1);"
            "update stk_stocks.stock set reserve=80 where id_ii=8");
        QTest::newRow("order of a reserved line set back to entered, then deleted") << reserved
            << "update mnf_app.app_spec set state=0, accept=false where id_app_doc=1; delete from mnf_app.app_doc where id=1"
            << "Строку спецификации № 1 нельзя вернуть во введённые: по ней есть резерв ТМЦ на складе."
            << "select count(*) from stk_stocks.spec_out where id_app_spec=1";
        const QString tasks = QStringLiteral("insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt, orderby) "
                                             "values (1, 3, 6, 20, 1)");
        QTest::newRow("entered line with work tasks") << tasks << "delete from mnf_app.app_spec where id=1"
            << "Невозможно удалить принятую в работу строку спецификации!" << "select count(*) from mnf_app.app_spec where id=1";
        QTest::newRow("order of an entered line with work tasks") << tasks << "delete from mnf_app.app_doc where id=1" << orderKept
            << "select count(*) from mnf_app.app_spec where id=1";
        // Setup that moves the purchase lines from state 1 to state 2 and records a receipt line
        // in receipt order 2 for each of them. This puts them on stock.
        const QString onStock = QStringLiteral(
            "update stk_purchase.purchase_spec set state=2 where state=1;"
            "insert into stk_stocks.spec_in(id_stock_in, id_gds, id_msm, cnt_gds, price, id_purchase_spec) "
            "select 2, id_gds, 2, cnt, gds_price, id from stk_purchase.purchase_spec where state=2");
        QTest::newRow("purchase line on stock set back to drawn up, then deleted") << onStock
            << "update stk_purchase.purchase_spec set state=0 where state=2; delete from stk_purchase.purchase_spec where state=0"
            << "Строка заявки на закупку уже на складе: вернуть её в «Оформление» нельзя."
            << "select count(*) from stk_purchase.purchase_spec";
        // Going back one state at a time is refused too: the first step is allowed, and the delete
        // that follows then meets the rule for a line taken into purchasing.
        QTest::newRow("purchase line on stock set back step by step, then deleted") << onStock
            << "update stk_purchase.purchase_spec set state=1 where state=2; update stk_purchase.purchase_spec set state=0 where "
               "state=1; delete from stk_purchase.purchase_spec where state=0"
            << lineKept << "select count(*) from stk_purchase.purchase_spec";
        // The same purchase lines with their receipt lines also accepted. Now even one step back
        // is refused.
        QTest::newRow("purchase line accepted on stock set back") << onStock + QStringLiteral(
            "; update stk_stocks.spec_in set accept=true where id_purchase_spec is not null")
            << "update stk_purchase.purchase_spec set state=1 where state=2"
            << "Строка заявки на закупку уже на складе: вернуть её в «Закупка» нельзя."
            << "select count(*) from stk_purchase.purchase_spec where state=2";
    }
    // Runs one row's statement as the acceptor on the demo database and checks the outcome, the
    // message and the count.
    void deleteRulesHoldInTheServer()
    {
        QFETCH(QString, setup);
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        QFETCH(QString, counted);
        db = std::make_unique<TestDb>(TestDb::demo());
        // Setup runs through the test database's own connection, not as the acceptor.
        if (!setup.isEmpty())
            db->exec(setup);
        const int before = count(counted);
        // The counted rows must exist before the statement. Otherwise "gone to zero" would prove
        // nothing about a delete.
        QVERIFY(before > 0);
        DataModule as(nullptr, QStringLiteral("as_acceptor"));
        QVERIFY2(as.openConnection(testenv::connString(db->name(), QStringLiteral("acc1"), QStringLiteral("acc1pw"))),
                 qPrintable(as.lastConnectError()));
        const bool ok = userAction(as, [&] { as.execute(sql::Sql::stored(statement)); });
        // An empty refusal in the data means the statement must succeed.
        QCOMPARE(ok, refusal.isEmpty());
        if (ok) {
            QCOMPARE(count(counted), 0);
        } else {
            // A refused statement must show exactly the expected text and leave the counted rows
            // in place.
            QCOMPARE(sh->lastText(), refusal);
            QCOMPARE(count(counted), before);
        }
    }

    // An accepted shift record is kept whoever writes: not changed, taken back or deleted; only
    // the acceptor and full-rights groups accept (the journal's "Принять"), and a finished-goods
    // receipt marks the records of the line it receives whoever receives it. On the demo
    // enterprise: records 1 and 2 accepted (their line received), 3 to 5 not.
    void acceptedShiftRecordsAreKept_data()
    {
        // Each row names a login, its password, a statement on the shift journal, and the expected
        // start of the refusal (empty when allowed).
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");  // the message's beginning; empty when allowed
        const QString changed = QStringLiteral("Запись журнала уже принята: изменить её нельзя.");
        const QString deleted = QStringLiteral("Запись журнала уже принята: удалить её нельзя.");
        const QString noRight = QStringLiteral("Недостаточно прав: принимать записи журнала производства могут только приёмщики "
                                               "и пользователи с полными правами.");
        // The same seven statements are run for the acceptor, ordinary and full-rights logins.
        const struct {
            const char *group, *login, *password;
        } groups[] = {{"acceptor", "acc1", "acc1pw"}, {"ordinary", "plain", "plain1"}, {"full", "chief", "chief1"}};
        for (const auto &g : groups) {
            auto row = [&](const char *what, const QString &statement, const QString &refusal) {
                QTest::addRow("%s: %s", g.group, what) << g.login << g.password << statement << refusal;
            };
            row("changes an accepted record", QStringLiteral("update accounts_dep.smena set time=1, kol_vo=100 where ok='ok'"), changed);
            row("takes an acceptance back", QStringLiteral("update accounts_dep.smena set ok='no' where ok='ok'"), changed);
            row("deletes an accepted record", QStringLiteral("delete from accounts_dep.smena where ok='ok'"), deleted);
            row("changes a record not accepted", QStringLiteral("update accounts_dep.smena set time=9 where id=3"), QString());
            // Every group here except the ordinary one may accept records, both through the
            // acceptance function and by setting ok directly.
            const bool accepts = qstrcmp(g.group, "ordinary") != 0;
            row("accepts a record", QStringLiteral("select accounts_dep.smena__accept_row_hwo(3)"), accepts ? QString() : noRight);
            row("marks a record accepted", QStringLiteral("update accounts_dep.smena set ok='ok' where id=3"), accepts ? QString() : noRight);
            row("receives a line, marking its records", QStringLiteral("update mnf_app.app_spec set accept_stock=2 where id=5; "
                                                                       "update accounts_dep.smena set ok='ok' where id_doc_item=5"),
                QString());
        }
        // The read-only login is only checked on the acceptance function. A refusal matching the
        // general insufficient-rights prefix is enough.
        QTest::newRow("read-only: accepts a record") << "viewer" << "viewer1" << "select accounts_dep.smena__accept_row_hwo(3)"
                                                     << "Недостаточно прав";
    }
    // Runs one statement as the row's group against the shift journal. It compares a fingerprint
    // of all records before and after.
    void acceptedShiftRecordsAreKept()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        db = std::make_unique<TestDb>(TestDb::demo());
        // The fingerprint lists every record as id:ok:time:kol_vo in id order. For example, the
        // allowed update of record 3 turns "3:no:8:6" into "3:no:9:6".
        const QString records = QStringLiteral("select string_agg(id||':'||ok||':'||time||':'||kol_vo::float8, ' ' order by id) from "
                                               "accounts_dep.smena");
        const QString before = one(records);
        // Confirms the demo's starting state that the rows rely on: records 1 and 2 accepted, 3
        // not.
        QVERIFY(before.startsWith(QStringLiteral("1:ok:8:12 2:ok:8:12 3:no:8:6 ")));
        DataModule as(nullptr, QStringLiteral("as_group"));
        QVERIFY2(as.openConnection(testenv::connString(db->name(), login, password)), qPrintable(as.lastConnectError()));
        const bool ok = userAction(as, [&] { as.execute(sql::Sql::stored(statement)); });
        // The message shown on failure is the last one, so an unexpected refusal is printed.
        QVERIFY2(ok == refusal.isEmpty(), qPrintable(sh->lastText()));
        if (!ok) {
            QCOMPARE(sh->messages.size(), 1);
            QVERIFY2(sh->lastText().startsWith(refusal), qPrintable(sh->lastText()));
            QCOMPARE(one(records), before);
        } else {
            // An allowed statement must change at least one record.
            QVERIFY(one(records) != before);
        }
    }

    // An acceptance committed while the order's delete waits for its line: the delete finds the
    // line accepted after all and is refused whole.
    void acceptanceRacingAReceiptOrderDelete()
    {
        // Makes a new receipt order 70 with one unaccepted line. A second session accepts that
        // line while a workstation thread deletes the order. The delete must then fail on the line
        // it waited for.
        db = std::make_unique<TestDb>(TestDb::demo());
        db->exec(QStringLiteral("insert into stk_stocks.stock_in (id, date_in, id_jur_pers, id_department) values (70, '2026-12-12', 2, 7);"
                                "insert into stk_stocks.spec_in (id_stock_in, id_gds, id_msm, cnt_gds, price) values (70, 1, 1, 5, 1)"));
        const QString line = one(QStringLiteral("select id from stk_stocks.spec_in where id_stock_in=70"));
        QString failure;
        // The thread is declared outside the block so it can be joined after the lock holder has
        // ended.
        std::thread deleter;
        {
            // Runs the acceptance in a separate session and keeps it open until the end of this
            // block. The checks below expect the acceptance to be committed then.
            testenv::LockHolder accepting(db->name(), QStringLiteral("update stk_stocks.spec_in set accept=true where id=") + line);
            // Starts a thread with its own DataModule that deletes order 70 in one transaction.
            // The failure text is written into failure.
            deleter = testenv::workstation(db->name(), [](DataModule &ws) {
                ws.transaction([&] { ws.execute(sql::Sql("delete from stk_stocks.stock_in where id=70")); });
            }, &failure);
            // until the delete waits for the line
            QElapsedTimer waited;
            // Polls every 50 ms, for up to 15 s, until some session of this database waits on a
            // lock. Ending the block earlier would let the acceptance commit before the delete
            // started waiting.
            waited.start();
            while (count(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() and "
                                        "wait_event_type = 'Lock'")) == 0 && waited.elapsed() < 15000)
                QThread::msleep(50);
        }
        // The delete can finish only after the block has ended and the acceptance was committed.
        deleter.join();
        // The delete saw the line accepted after its wait, so both the order and its line remain.
        QCOMPARE(failure, QStringLiteral("Невозможно удалить принятую строку спецификации!"));
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.stock_in where id=70")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from stk_stocks.spec_in where accept and id=") + line), 1);
    }

    // A contractor that supplied a receipt order stays (as any directory row in use); an order
    // without its contractor is still listed. A producing department named in a finished-goods
    // receipt is no contractor: the contractor of the same number may go.
    void contractorOfAReceiptOrderStays()
    {
        // Tries to delete contractor 2, which supplied receipt order 1, through the window. The
        // delete must be refused with the section that still refers to it.
        makeMain(TestDb::demo());
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list);
        QVERIFY(list->dataset().locate(QStringLiteral("id"), 2));  // supplied order 1
        // Answers yes to the delete question, so the refusal comes from the server and not from
        // the user.
        sh->answers << true;
        list->deleteRow();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Запись нельзя удалить: на неё ссылаются записи раздела «Приходные ордера».")),
                 qPrintable(sh->lastText()));
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.jur_person where id=2")), 1);
        // the same by SQL, as an ordinary user
        DataModule as(nullptr, QStringLiteral("as_plain"));
        QVERIFY(as.openConnection(testenv::connString(db->name(), QStringLiteral("plain"), QStringLiteral("plain1"))));
        QVERIFY(!userAction(as, [&] { as.execute(sql::Sql("delete from cmn_contractor.jur_person where id=4")); }));
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.jur_person where id=4")), 1);
        // a finished-goods receipt from department 7 does not hold contractor 7
        db->exec(QStringLiteral("insert into stk_stocks.stock_in (id, date_in, id_jur_pers, id_department) values (60, '2026-12-10', 7, 9)"));
        QVERIFY2(userAction(as, [&] { as.execute(sql::Sql("delete from cmn_contractor.jur_person where id=7")); }),
                 qPrintable(sh->lastText()));
        // an order whose contractor is missing (none chosen) is listed, not hidden
        db->exec(QStringLiteral("insert into stk_stocks.stock_in (id, date_in, id_jur_pers, id_department) values (61, '2026-12-11', 0, 7)"));
        // The stock_in dataset is closed and reopened so it reads the orders inserted after it was
        // first opened.
        Dataset &orders = dm().stock_in;
        orders.close();
        orders.open();
        QVERIFY(orders.locate(QStringLiteral("id"), 61));
        QCOMPARE(orders.asString(QStringLiteral("jp_caption")), QString());
        QVERIFY(orders.locate(QStringLiteral("id"), 1));
        orders.close();
    }

    // The department tree's lock is one only a login that may write departments can take: the
    // read-only login holding what it can does not stop a save; two writers still take turns.
    void readOnlyLoginCannotHoldTheDepartmentTree()
    {
        // The read-only login gets whatever locks it can on the department tree. A save by the
        // window must still go through; after that a second writing session blocks it.
        makeMain(TestDb::demo());
        QSqlDatabase viewer = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("tree_viewer"));
        viewer.setDatabaseName(testenv::connString(db->name(), QStringLiteral("viewer"), QStringLiteral("viewer1")));
        QVERIFY(viewer.open());
        {
            QSqlQuery q(viewer);
            // Takes the session-level advisory lock keyed by hashtext of the tree's name. It stays
            // held until this connection closes.
            QVERIFY(q.exec(QStringLiteral("select pg_advisory_lock(hashtext('cmn_department.department tree'))")));
            QVERIFY(q.exec(QStringLiteral("begin")));
            // The read-only login may not take the table lock in share update exclusive mode, nor
            // lock rows for share.
            QVERIFY(!q.exec(QStringLiteral("lock table cmn_department.department in share update exclusive mode")));
            QVERIFY(q.exec(QStringLiteral("rollback")));
            QVERIFY(q.exec(QStringLiteral("begin")));
            QVERIFY(!q.exec(QStringLiteral("select id from cmn_department.department for share")));
            QVERIFY(q.exec(QStringLiteral("rollback")));
            QVERIFY(q.exec(QStringLiteral("begin")));
            // The weakest table lock does succeed, and the transaction is left open so it is held
            // during the window's save.
            QVERIFY(q.exec(QStringLiteral("lock table cmn_department.department in access share mode")));
        }
        DepartmentsWindow *list = w<DepartmentsWindow>();
        openList(list);
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Сварочный участок")));
        // Moves the welding section under department 1 and saves. Neither the viewer's advisory
        // lock nor its table lock may stop this.
        inside<DepartmentEditor>(*sh, [](DepartmentEditor *e) {
            e->parentBox->setKeyValue(1);
            e->save();
        });
        list->changeOrChooseRow();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(count(QStringLiteral("select id_parent from cmn_department.department where id=4")), 1);
        // Closing the viewer's connection releases its advisory lock. The handle is emptied before
        // removeDatabase, as in Other.
        viewer.close();
        viewer = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tree_viewer"));
        // a writer changing the tree holds the others' tree changes until it ends
        Other writer(db->name());
        writer.exec(QStringLiteral("begin"));
        writer.exec(QStringLiteral("update cmn_department.department set id_parent=2 where id=5"));
        openList(list);
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Сборочный участок")));
        inside<DepartmentEditor>(*sh, [](DepartmentEditor *e) {
            e->parentBox->setKeyValue(1);
            e->save();
        });
        list->changeOrChooseRow();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Запись сейчас изменяет другой пользователь")), qPrintable(sh->lastText()));
        writer.exec(QStringLiteral("rollback"));
        // After the writer's rollback, department 6 must still report parent 2.
        QCOMPARE(count(QStringLiteral("select id_parent from cmn_department.department where id=6")), 2);
    }

    // The client's own windows under a read-only login: the server refuses, the user reads why.
    void readOnlyLoginThroughTheWindows()
    {
        // Logs the window in as the read-only user, then tries clearing the base and adding a
        // contractor through the menus and editors.
        makeMain(TestDb::demo());
        main->loginWindow->loginBox->setText(QStringLiteral("viewer"));
        main->loginWindow->passwordBox->setText(QStringLiteral("viewer1"));
        main->loginWindow->logIn();
        QCOMPARE(dm().scalar(sql::Sql("select current_user")).toString(), QStringLiteral("viewer"));
        const QString before = one(QStringLiteral("select count(*) from mnf_app.app_doc"));
        // Answers yes to the confirmation, so the clearing really reaches the server.
        sh->answers << true;
        main->entry(QStringLiteral("База/Очистить базу"))->trigger();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Недостаточно прав")), qPrintable(sh->lastText()));
        QCOMPARE(one(QStringLiteral("select count(*) from mnf_app.app_doc")), before);
        // the contractors' editor stays open with the typed values after the refusal
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list);
        const int rows = list->dataset().recordCount();
        bool stayed = false;
        // The editor must still be visible after the refused save and keep the typed name, so the
        // user's input is not lost.
        inside<ContractorEditor>(*sh, [&](ContractorEditor *e) {
            e->fullNameBox->setText(QStringLiteral("Новый"));
            e->save();
            stayed = e->isVisible() && e->fullNameBox->text() == QStringLiteral("Новый");
        });
        list->addRow();
        QVERIFY(stayed);
        // Two messages in all: one for the clearing, one for the contractor. The second must name
        // the section it was refused in.
        QCOMPARE(sh->messages.size(), 2);
        QVERIFY(sh->lastText().contains(QStringLiteral("Контрагенты")));
        QCOMPARE(list->dataset().recordCount(), rows);
    }

    // "Очистить базу" leaves no row in any table of the operational schemas (the material use of
    // the journal included) nor in the work tasks, whatever tables those schemas hold.
    void clearingLeavesNoOperationalRow()
    {
        // Fills the journal's material use and the temporary person links from every shift record,
        // then clears the base through the menu. Every operational table must then be empty, while
        // the persons directory keeps its rows.
        makeMain(TestDb::demo());
        db->exec(QStringLiteral("insert into accounts_dep.smena_gds_use(id_smena, id_gds_use, f_qty_use) select id, 1, 2 from "
                                "accounts_dep.smena;"
                                "insert into accounts_dep.person_temp(id_smena, id_person) select id, w_id from accounts_dep.smena"));
        // The table list is read from pg_tables, covering the four operational schemas and the
        // work-task table, so a table added to those schemas is checked too.
        const QString tables = QStringLiteral(
            "select string_agg(schemaname||'.'||tablename, ' ' order by schemaname, tablename) from pg_tables where schemaname "
            "in ('mnf_app', 'accounts_dep', 'stk_stocks', 'stk_purchase') or (schemaname, tablename) = ('mnf_proc_tech', "
            "'tp_operation')");
        const QStringList operational = one(tables).split(QLatin1Char(' '));
        // Guards the check itself: the material-use table must be in the list and hold rows, or
        // "empty after clearing" would prove nothing.
        QVERIFY(operational.contains(QStringLiteral("accounts_dep.smena_gds_use")));
        QVERIFY(count(QStringLiteral("select count(*) from accounts_dep.smena_gds_use")) > 0);
        // Persons are directory data. Their count must survive the clearing.
        const int persons = count(QStringLiteral("select count(*) from cmn_contractor.person"));
        sh->answers << true;
        main->entry(QStringLiteral("База/Очистить базу"))->trigger();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        // Each table's name is the failure message, so the first table still holding rows is
        // named.
        for (const QString &t : operational)
            QVERIFY2(count(QStringLiteral("select count(*) from ") + t) == 0, qPrintable(t));
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.person")), persons);
    }

    // --- two workstations, one row --------------------------------------------------------------

    void twoWorkstationsOneRow_data()
    {
        // What the colleague did (update or delete), what this workstation then tries (edit or
        // delete), and a phrase its message must contain.
        QTest::addColumn<QString>("theirs");  // what the other workstation did
        QTest::addColumn<QString>("mine");    // edit or delete
        QTest::addColumn<QString>("message");
        QTest::newRow("edit after edit") << "update" << "edit" << "изменил другой пользователь";
        QTest::newRow("edit after delete") << "delete" << "edit" << "удалил другой пользователь";
        QTest::newRow("delete after delete") << "delete" << "delete" << "уже удалил другой пользователь";
    }
    // The list reads "Бета" and then a colleague changes or deletes it through the test
    // connection. This workstation's edit or delete must report that, lose none of the colleague's
    // work, and show the current rows.
    void twoWorkstationsOneRow()
    {
        QFETCH(QString, theirs);
        QFETCH(QString, mine);
        QFETCH(QString, message);
        makeMain();
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(s_caption, s_full_caption, s_inn) values "
                                "('Альфа','АО Альфа','1'),('Бета','ООО Бета','2')"));
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list);
        // The row is located before the colleague's change, so the list holds the old version.
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Бета")));
        const int id = contractor(QStringLiteral("Бета"));
        // the colleague saves (or deletes) after this list was read
        db->exec(theirs == QLatin1String("update")
                     ? QStringLiteral("update cmn_contractor.jur_person set s_inn='их' where id=%1").arg(id)
                     : QStringLiteral("delete from cmn_contractor.jur_person where id=%1").arg(id));
        // Edit sets a new full name and saves; delete answers yes to the confirmation.
        if (mine == QLatin1String("edit")) {
            inside<ContractorEditor>(*sh, [](ContractorEditor *e) {
                e->fullNameBox->setText(QStringLiteral("ООО Бета (моё)"));
                e->save();
            });
            list->changeOrChooseRow();
        } else {
            sh->answers << true;
            list->deleteRow();
        }
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().contains(message), qPrintable(sh->lastText()));
        // nothing of the colleague's work is lost, and the list shows what is there now
        if (theirs == QLatin1String("update")) {
            QCOMPARE(one(QStringLiteral("select s_full_caption||'|'||s_inn from cmn_contractor.jur_person where id=%1").arg(id)),
                     QStringLiteral("ООО Бета|их"));
            QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Бета")));
            QCOMPARE(list->dataset().asString(QStringLiteral("s_inn")), QStringLiteral("их"));
        } else {
            QVERIFY(!list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Бета")));
        }
        // The other contractor is never touched by either path.
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.jur_person where s_caption='Альфа'")), 1);
    }

    // The process editor: after its own header save changed the product (and so rewrote its
    // operations), an operation it then changes is its own to save; a colleague's change of that
    // operation in between is still told, and the colleague's price stays.
    void processEditorKnowsItsOwnSaves_data()
    {
        // Whether the process editor first saves a product change, and whether a colleague changes
        // operation 1's price before this editor saves it.
        QTest::addColumn<bool>("productChanged");
        QTest::addColumn<bool>("colleague");  // a colleague changed the operation before "Записать"
        QTest::newRow("own product change, then an operation") << true << false;
        QTest::newRow("own product change, then a colleague's operation") << true << true;
        QTest::newRow("a colleague's operation") << false << true;
        QTest::newRow("nothing in between") << false << false;
    }
    // Four combinations of an own header save and a colleague's price change. A stale-row message
    // must appear only for the colleague, and the final price and product show whose save won.
    void processEditorKnowsItsOwnSaves()
    {
        QFETCH(bool, productChanged);
        QFETCH(bool, colleague);
        makeMain();
        // Sets up items 1 to 3, process 1 making item 2, and two operations on it priced 10 and
        // 20.
        db->exec(QStringLiteral(
            "insert into cmn_inventory_items.inventory_items(id, marka, id_type, id_msm) values (1,'Лист',0,1),(2,'Рама',2,4),(3,'Полка',2,4);"
            "insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) values (1,2,'ТП',1);"
            "insert into mnf_operation.operation_type(id, s_caption) values (1,'Резка');"
            "insert into mnf_operation.operation(id, id_type, id_state, price, id_inventory_items, id_proc_tech, orderby) values "
            "(1,1,0,10,2,1,1),(2,1,0,20,2,1,2)"));
        ProcessesWindow *list = w<ProcessesWindow>();
        openList(list);
        QVERIFY(list->dataset().locate(QStringLiteral("id"), 1));
        // The handler runs when the process editor opens. Everything until the closing bracket
        // happens with that editor open.
        inside<ProcessEditor>(*sh, [&](ProcessEditor *e) {
            // Switches the product to item 3 and saves the header, answering yes to its question.
            // By the test's expectations, this also moves the operations to item 3.
            if (productChanged) {
                e->ii_id = 3;
                e->productBox->setText(QStringLiteral("Полка"));
                sh->answers << true;
                e->save();
            }
            // The colleague sets operation 1's price to 15 through the test connection.
            if (colleague)
                db->exec(QStringLiteral("update mnf_operation.operation set price=15 where id=1"));
            QVERIFY(dm().operation.locate(QStringLiteral("id"), 1));
            // Nested handler for the operation editor that changeOperation opens: price 12, then
            // save.
            inside<OperationEditor>(*sh, [](OperationEditor *o) {
                o->priceBox->setText(QStringLiteral("12"));
                o->save();
            });
            e->changeOperation();
        });
        list->changeOrChooseRow();
        QCOMPARE(sh->messages.size(), colleague ? 1 : 0);
        if (colleague)
            QVERIFY2(sh->lastText().contains(QStringLiteral("изменил другой пользователь")), qPrintable(sh->lastText()));
        // The expected text is price/item. For example, a colleague with a product change gives
        // "15/3", and neither gives "12/2".
        QCOMPARE(one(QStringLiteral("select price::float8||'/'||id_inventory_items from mnf_operation.operation where id=1")),
                 QStringLiteral("%1/%2").arg(colleague ? 15 : 12).arg(productChanged ? 3 : 2));
        QCOMPARE(one(QStringLiteral("select id_inventory_items from mnf_proc_tech.proc_tech where id=1")),
                 QString::number(productChanged ? 3 : 2));
    }

    // A row another session holds ends in a message within the lock timeout, and nothing changes.
    void heldRowLockEndsInAMessage()
    {
        // A second session locks contractor "Альфа" for update. Saving it from the window must end
        // within the lock timeout in the lock message and change nothing. After that session rolls
        // back, the same save succeeds.
        makeMain();
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(s_caption, s_full_caption) values ('Альфа','АО Альфа')"));
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list);
        Other other(db->name());
        other.exec(QStringLiteral("begin"));
        // FOR UPDATE inside an open transaction keeps the row lock until rollback.
        other.exec(QStringLiteral("select * from cmn_contractor.jur_person where s_caption='Альфа' for update"));
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Альфа")));
        inside<ContractorEditor>(*sh, [](ContractorEditor *e) {
            e->fullNameBox->setText(QStringLiteral("АО Альфа (моё)"));
            e->save();
        });
        list->changeOrChooseRow();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Запись сейчас изменяет другой пользователь")), qPrintable(sh->lastText()));
        other.exec(QStringLiteral("rollback"));
        QCOMPARE(one(QStringLiteral("select s_full_caption from cmn_contractor.jur_person where s_caption='Альфа'")), QStringLiteral("АО Альфа"));
        // once the other session lets go, the same save goes through
        inside<ContractorEditor>(*sh, [](ContractorEditor *e) {
            e->fullNameBox->setText(QStringLiteral("АО Альфа (моё)"));
            e->save();
        });
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Альфа")));
        list->changeOrChooseRow();
        // The count stays at one: the second save adds no message.
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(one(QStringLiteral("select s_full_caption from cmn_contractor.jur_person where s_caption='Альфа'")),
                 QStringLiteral("АО Альфа (моё)"));
    }

    // A statement the server cancels, by its statement timeout or at an administrator's request,
    // ends the save in one Russian message that says which; nothing is written, and the same
    // save goes through afterwards.
    void cancelledStatementEndsInAMessage_data()
    {
        // Each row gives the body of a trigger that stalls the save, and the message that must
        // start the report.
        QTest::addColumn<QString>("trigger");  // what the save's trigger does
        QTest::addColumn<QString>("message");
        // pg_sleep(5) runs far past the 300 ms statement timeout the test sets.
        QTest::newRow("statement timeout") << "perform pg_sleep(5);"
                                           << "Сервер БД прервал запрос: он выполнялся дольше, чем разрешено.";
        // The trigger cancels its own backend. The sleep keeps the statement running until the
        // cancel arrives.
        QTest::newRow("cancelled by the administrator") << "perform pg_cancel_backend(pg_backend_pid()); perform pg_sleep(5);"
                                                        << "Сервер БД прервал запрос. Действие отменено.";
    }
    // Installs a trigger that runs the row's body only when the INN is set to "held". Saving
    // "held" must end in the expected message with nothing written; saving "2" then succeeds over
    // the same connection.
    void cancelledStatementEndsInAMessage()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        makeMain();
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(s_caption, s_full_caption, s_inn) values ('Альфа','АО Альфа','1');"
                                "create function public.held_up() returns trigger language plpgsql as $$ begin %1 "
                                "return new; end $$;"
                                "create trigger held_up before update on cmn_contractor.jur_person for each row "
                                "when (new.s_inn = 'held') execute function public.held_up()").arg(trigger));
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list);
        // The timeout is set on the window's own connection, so it applies to the saves below and
        // not to the test's checks.
        dm().execute(sql::Sql("set statement_timeout = 300"));
        // One save cycle: find Альфа, queue an editor handler that sets the INN and saves, then
        // open the editor.
        auto save = [&](const QString &inn) {
            QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Альфа")));
            inside<ContractorEditor>(*sh, [inn](ContractorEditor *e) {
                e->innBox->setText(inn);
                e->save();
            });
            list->changeOrChooseRow();
        };
        save(QStringLiteral("held"));
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(message), qPrintable(sh->lastText()));
        // The cancelled statement wrote nothing; the INN is still "1".
        QCOMPARE(one(QStringLiteral("select s_inn from cmn_contractor.jur_person where s_caption='Альфа'")), QStringLiteral("1"));
        // "2" does not match the trigger's condition, so this save must go through, with no second
        // message.
        save(QStringLiteral("2"));
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(one(QStringLiteral("select s_inn from cmn_contractor.jur_person where s_caption='Альфа'")), QStringLiteral("2"));
    }

    // A department deleted while another workstation adds a person to it: first the wait ends in
    // the lock message, then, with the person saved, the server refuses in the user's words.
    void departmentDeletedWhileAPersonJoinsIt()
    {
        // A second session adds a person to department 1 without committing. Deleting the
        // department first ends in the lock message. Once the person is committed, the server
        // refuses the delete by reference, and the message keeps the server's own text.
        makeMain();
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption) values (1,'Цех')"));
        DepartmentsWindow *list = w<DepartmentsWindow>();
        openList(list);
        Other other(db->name());
        other.exec(QStringLiteral("begin"));
        // The uncommitted person refers to department 1, so the department delete has to wait for
        // that transaction and runs into the 400 ms lock timeout.
        other.exec(QStringLiteral("insert into cmn_contractor.person(s_caption, id_department) values ('Новый', 1)"));
        sh->answers << true;
        list->deleteRow();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Запись сейчас изменяет другой пользователь")), qPrintable(sh->lastText()));
        other.exec(QStringLiteral("commit"));
        sh->answers << true;
        list->deleteRow();
        QCOMPARE(sh->messages.size(), 2);
        QVERIFY2(sh->lastText().startsWith(QStringLiteral("Запись нельзя удалить: на неё ссылаются записи раздела «Работники»")),
                 qPrintable(sh->lastText()));
        QVERIFY(sh->lastText().contains(QStringLiteral("Сообщение сервера:")));  // the server's own words kept
        // Neither attempt removed anything: the department and the person both remain.
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_department.department")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_contractor.person")), 1);
    }

    // The connection goes while the COMMIT waits: the outcome is unknown, said so, and the list
    // shows what is really there.
    void lostCommitIsReportedAsUnknown()
    {
        // A deferred constraint trigger kills its own backend during COMMIT when the INN is set to
        // "die". The client must report the outcome as unknown and return Stale, then show the
        // data read again over a new connection.
        makeMain();
        db->exec(QStringLiteral("insert into cmn_contractor.jur_person(s_caption, s_full_caption, s_inn) values ('Альфа','АО Альфа','1')"));
        // The trigger is deferrable initially deferred, so it runs at COMMIT. pg_terminate_backend
        // ends the session there, and the client loses its connection while waiting for the
        // COMMIT's answer.
        db->exec(QStringLiteral(
            "create function public.die_at_commit() returns trigger language plpgsql as $$ begin "
            "perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(5); return null; end $$;"
            "create constraint trigger die_at_commit after update on cmn_contractor.jur_person "
            "deferrable initially deferred for each row when (new.s_inn = 'die') execute function public.die_at_commit()"));
        ContractorsWindow *list = w<ContractorsWindow>();
        openList(list);
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Альфа")));
        // -1 marks "not set". It changes only if the handler runs and save() returns.
        int result = -1;
        inside<ContractorEditor>(*sh, [&](ContractorEditor *e) {
            e->innBox->setText(QStringLiteral("die"));
            e->save();
            result = e->result();
        });
        list->changeOrChooseRow();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().contains(QStringLiteral("сохранено ли действие, неизвестно")), qPrintable(sh->lastText()));
        // The message must not claim the action was cancelled, since the client cannot know
        // whether the COMMIT took effect.
        QVERIFY(!sh->lastText().contains(QStringLiteral("Действие отменено")));
        QCOMPARE(result, int(EditForm::Stale));
        QVERIFY(list->dataset().isOpen());  // read again over a new connection
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Альфа")));
        // The list and the server both show INN "1": the killed transaction did not commit, and
        // the list reflects that.
        QCOMPARE(list->dataset().asString(QStringLiteral("s_inn")), QStringLiteral("1"));
        QCOMPARE(one(QStringLiteral("select s_inn from cmn_contractor.jur_person where s_caption='Альфа'")), QStringLiteral("1"));
    }

    // --- keys ------------------------------------------------------------------------------------

    void keysAreExactIntegers()
    {
        // A role id of 3000000000, above the largest 32-bit signed value 2147483647. It must be
        // read, saved back and looked up without losing digits.
        makeMain();
        db->exec(QStringLiteral("insert into adm_role.roles(id, s_name, s_caption) values (3000000000, 'big', 'Большая')"));
        RolesWindow *roles = w<RolesWindow>();
        openList(roles);
        // asKey gives a 64-bit value. The comparison is with the exact qint64, so any rounding or
        // truncation fails.
        QCOMPARE(roles->dataset().asKey(QStringLiteral("id")), qint64(3000000000));
        inside<RoleEditor>(*sh, [](RoleEditor *e) {
            e->nameBox->setText(QStringLiteral("Очень большая"));
            e->save();
        });
        roles->changeOrChooseRow();
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(one(QStringLiteral("select s_caption from adm_role.roles where id=3000000000")), QStringLiteral("Очень большая"));
        // The role lookup of the employee editor must find the same large key when it is set from
        // text.
        TableLookup *lookup = w<EmployeesWindow>()->employeeEditor->roleBox;
        lookup->openTable();
        lookup->setKeyValue(QStringLiteral("3000000000"));
        QCOMPARE(lookup->keyId(), qint64(3000000000));
        // a negative reference is refused by the server whoever writes it
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption) values (1,'Цех')"));
        // db->exec throws SqlError when the server rejects the negative parent.
        QVERIFY_THROWS_EXCEPTION(SqlError, db->exec(QStringLiteral("update cmn_department.department set id_parent = -1")));
    }

    // Builds the chain Завод(1) ← Цех(2) ← Участок(3) and tries to make 3 the parent of 1. That
    // would close the cycle 1→3→2→1, so the save must be refused with the ancestor message and 1
    // must keep parent 0.
    void departmentCannotBecomeItsOwnAncestor()
    {
        makeMain();
        db->exec(QStringLiteral("insert into cmn_department.department(id, s_caption, id_parent) values "
                                "(1,'Завод',0),(2,'Цех',1),(3,'Участок',2)"));
        DepartmentsWindow *list = w<DepartmentsWindow>();
        openList(list);
        QVERIFY(list->dataset().locate(QStringLiteral("s_caption"), QStringLiteral("Завод")));
        inside<DepartmentEditor>(*sh, [](DepartmentEditor *e) {
            e->parentBox->setKeyValue(3);
            e->save();
        });
        list->changeOrChooseRow();
        QCOMPARE(sh->messages.size(), 1);
        QVERIFY2(sh->lastText().contains(QStringLiteral("не может входить в собственное подчинённое")), qPrintable(sh->lastText()));
        QCOMPARE(count(QStringLiteral("select id_parent from cmn_department.department where id=1")), 0);
    }

    // --- the site file ---------------------------------------------------------------------------

    void siteFileOpenToOthersIsWarnedOnce_data()
    {
        // Each row gives the file's extra permission bits besides owner read and write, the
        // folder's mode, and whether the file is given to another account. It also gives the
        // expected warning words (empty when none) and whether the warning must name the folder.
        QTest::addColumn<int>("others");   // what others may do besides its owner's read and write
        QTest::addColumn<int>("folder");   // the folder's mode
        QTest::addColumn<bool>("foreign");  // the file belongs to another account
        QTest::addColumn<QString>("may");  // the warning's words, empty when none
        QTest::addColumn<bool>("folderNamed");  // the warning names the folder
        QTest::newRow("readable by others") << int(QFile::ReadGroup | QFile::ReadOther) << 0700 << false << "могут читать" << false;
        QTest::newRow("readable by the group") << int(QFile::ReadGroup) << 0700 << false << "могут читать" << false;
        QTest::newRow("writable by others") << int(QFile::WriteOther) << 0700 << false << "могут изменять" << false;
        QTest::newRow("writable by the group") << int(QFile::WriteGroup) << 0700 << false << "могут изменять" << false;
        QTest::newRow("readable and writable by others") << int(QFile::ReadOther | QFile::WriteOther) << 0700 << false
                                                         << "могут читать и изменять" << false;
        QTest::newRow("owner only") << 0 << 0700 << false << "" << false;
        // A folder others can only read and enter is no warning; only a writable folder is.
        QTest::newRow("owner only, in a folder others may read") << 0 << 0755 << false << "" << false;
        QTest::newRow("owner only, in a folder anyone may write") << 0 << 0777 << false << "могут изменять" << true;
        QTest::newRow("owner only, in a folder the group may write") << 0 << 0770 << false << "могут изменять" << true;
        // 01777 is writable by everyone but has the sticky bit set. The case expects no warning.
        QTest::newRow("owner only, in a shared folder with the sticky bit") << 0 << 01777 << false << "" << false;
        QTest::newRow("another account's file") << 0 << 0700 << true << "могут изменять" << false;
    }
    // Writes a site file with a password line, sets the file's and the folder's modes, and builds
    // a main window from that file. The constructor must warn at most once, naming the file and
    // what others may do.
    void siteFileOpenToOthersIsWarnedOnce()
    {
        QFETCH(int, others);
        QFETCH(int, folder);
        QFETCH(bool, foreign);
        QFETCH(QString, may);
        QFETCH(bool, folderNamed);
        // A warning is expected exactly when the row gives warning words.
        const bool open = !may.isEmpty();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[database]\nsys_password=x\n");
        f.close();
        // The owner's read and write plus the row's extra bits for group and others.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::Permissions(others));
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(folder)) == 0);
        // Gives the file to uid 65534. Where this account may not chown, the case is skipped
        // rather than failed.
        if (foreign && ::chown(QFile::encodeName(path).constData(), 65534, gid_t(-1)) != 0)
            QSKIP("cannot give the file to another account here");
        // Only the site file matters here, so no hosts and no connection string are given.
        MainWindow m(SiteConfig::fromFile(path), {}, QString());
        QCOMPARE(sh->messages.size(), open ? 1 : 0);
        if (open) {
            QCOMPARE(sh->messages.first().caption, QStringLiteral("Внимание"));
            QVERIFY(sh->lastText().contains(path));
            QVERIFY2(sh->lastText().contains(may + QStringLiteral(" другие пользователи")), qPrintable(sh->lastText()));
            // The folder sentence appears only in the rows whose folder mode lets others change
            // it.
            QCOMPARE(sh->lastText().contains(QStringLiteral("Папку %1 может изменять").arg(dir.path())), folderNamed);
        }
    }

    // --- the embedded server --------------------------------------------------------------------

    void serverAsksEveryoneForAPassword()
    {
        // A connection as the server's superuser with an empty password must be refused.
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("no_password"));
        probe.setDatabaseName(testenv::connString(QStringLiteral("postgres"), QStringLiteral("postgres"), QStringLiteral("")));
        QVERIFY(!probe.open());
        // The handle is emptied before the connection name is removed, as Qt requires.
        probe = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("no_password"));
        // nor does its socket let a local account in as the superuser without one
        const QString socket = qEnvironmentVariable("PLENOR_TEST_SOCKET");
        if (socket.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty())
            QSKIP("no socket or psql here");
        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both password sources psql would read are removed, so a refusal cannot be avoided by a
        // stored password.
        env.remove(QStringLiteral("PGPASSFILE"));
        env.remove(QStringLiteral("PGPASSWORD"));
        // PGCONNECT_TIMEOUT of 5 s keeps a connection attempt from hanging the test.
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
        psql.setProcessEnvironment(env);
        // -X skips the user's psqlrc and -w forbids a password prompt, so without a password psql
        // can only fail or connect without one.
        psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-h"), socket,
                                            QStringLiteral("-p"), QString::number(testenv::port()), QStringLiteral("-U"),
                                            QStringLiteral("postgres"), QStringLiteral("-c"), QStringLiteral("select 1")});
        // The 20 s wait also covers the 5 s connect timeout. A nonzero exit code means the server
        // refused the connection; on failure, psql's output is printed.
        QVERIFY(psql.waitForFinished(20000));
        QVERIFY2(psql.exitCode() != 0, psql.readAllStandardOutput().constData());
    }
};

// Creates the Qt application and runs every private slot. For data-driven slots, each row runs
// with init and cleanup around it.
QTEST_MAIN(TestHardening)
#include "tst_hardening.moc"
