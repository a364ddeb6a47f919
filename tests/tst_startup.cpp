/*
 * Qt Widgets tests drive the main window and the login window against a fresh test database built
 * for each test. init creates the ScriptedShell and the database. makeMain builds a MainWindow,
 * with or without a start-up connection, and swaps its terminate hook for a counter. cleanup
 * checks that stock agrees with its movements, then tears everything down. The tests cover
 * connection-string forms, session fields after login, access groups, the build stamp kept in
 * table ver, the style file, clearing the database and Escape handling. Message boxes, questions
 * and shown windows are checked through the shell's recorded lists, and answers are queued on it
 * in advance.
 */
#include "core/buildstamp.h"
#include "core/connstrings.h"
#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/styles.h"
#include "orders/planning.h"
#include "scriptedshell.h"
#include "shopfloor/journal.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

// Start-up, login, build stamp, main window and access groups.
class TestStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedShell> sh;
    std::unique_ptr<TestDb> db;
    // Owns the window under test. Each makeMain or direct construction replaces it.
    std::unique_ptr<MainWindow> main;
    // Counts calls to the replaced terminate hook, so a test can assert how often the application
    // would have ended without really quitting.
    int terminated = 0;

    // The main window with its start-up connection on the test database; args as typed on the
    // command line (two arguments name the test server and database unless a test says else).
    void makeMain(QStringList args = {}, bool connect = true)
    {
        // The old window is destroyed before the new one is built on the same database.
        main.reset();
        SiteConfig site = SiteConfig::load();
        // With connect false an empty connection string is passed, so no start-up connection
        // exists. Those tests check only strings, widgets and access groups, or they connect
        // through a later login.
        main = std::make_unique<MainWindow>(site, args, connect ? testenv::connString(db->name()) : QString());
        createWindows(*main);
        terminated = 0;
        // The hook is set after construction, so only ends caused later (login, Escape, the stamp
        // check) are counted.
        main->terminate = [this] { ++terminated; };
    }
    // Two arguments select the driver form naming server and database, as in the "two" row of
    // connectionStrings.
    QStringList serverArgs() const { return {QStringLiteral("127.0.0.1"), db->name()}; }
    ShiftJournalWindow &journal() { return *main->ctx.registry.window<ShiftJournalWindow>(); }
    Session &session() { return main->ctx.session; }
    // Fills both boxes and calls logIn directly, with the same effect as pressing the button.
    void login(const QString &user, const QString &password)
    {
        main->loginWindow->loginBox->setText(user);
        main->loginWindow->passwordBox->setText(password);
        main->loginWindow->logIn();
    }

private slots:
    // The client locale is set once, before any test slot runs.
    void initTestCase() { setClientLocale(); }
    void init()
    {
        sh = std::make_unique<ScriptedShell>();
        db = std::make_unique<TestDb>();
    }
    void cleanup()
    {
        // the stock agrees with its movements after whatever the test did
        const QString ledger = db ? db->ledgerMismatches() : QString();
        main.reset();
        db.reset();
        sh.reset();
        // The check comes after teardown, so a failing ledger still leaves no window, database or
        // shell behind for the next test.
        QVERIFY2(ledger.isEmpty(), qPrintable(ledger));
    }

    // No arguments use the default data source, and one argument names a data source. Two
    // arguments switch to the PostgreSQL driver form with the configured port, and a third is
    // ignored. An empty server or database falls back to the data-source form with an empty name.
    // serverText is empty whenever the data-source form is used.
    void connectionStrings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("serverText");
        QTest::newRow("none") << QStringList{} << "DSN=plenor_erp_dev;UID=u;PWD=p;"
                              << "PLENOR.ERP (Data Source: plenor_erp_dev)" << "";
        QTest::newRow("one") << QStringList{"shop_db"} << "DSN=shop_db;UID=u;PWD=p;"
                             << "PLENOR.ERP (Data Source: shop_db)" << "";
        QTest::newRow("two") << QStringList{"srv1", "erp"}
                             << "DRIVER={PostgreSQL UNICODE};DATABASE=erp;SERVER=srv1;PORT=%1;UID=u;PWD=p;SSLmode=allow;ReadOnly=0;Protocol=7.4-1;"
                             << "PLENOR.ERP (сервер: srv1, БД: erp)" << "Сервер: srv1, БД: erp";
        QTest::newRow("three, third ignored") << QStringList{"srv1", "erp", "x"}
                                              << "DRIVER={PostgreSQL UNICODE};DATABASE=erp;SERVER=srv1;"
                                              << "PLENOR.ERP (сервер: srv1, БД: erp)" << "Сервер: srv1, БД: erp";
        QTest::newRow("empty second") << QStringList{"srv1", ""} << "DSN=;UID=u;PWD=p;"
                                      << "PLENOR.ERP (Data Source: )" << "";
        QTest::newRow("empty first") << QStringList{"", "erp"} << "DSN=;UID=u;PWD=p;"
                                     << "PLENOR.ERP (Data Source: )" << "";
    }
    void connectionStrings()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expectedStart);
        QFETCH(QString, caption);
        QFETCH(QString, serverText);
        makeMain(args, false);
        const QString cs = main->loginWindow->connectionStringFor(QStringLiteral("u"), QStringLiteral("p"));
        // Only the driver form carries a port, and it comes from the site configuration at run
        // time.
        if (expectedStart.contains(QLatin1String("%1")))
            expectedStart = expectedStart.arg(SiteConfig::load().port);
        QVERIFY2(cs.startsWith(expectedStart), qPrintable(cs));
        // Every form ends with the same fixed option tail.
        QVERIFY(cs.endsWith(QLatin1String("D6=-101;OptionalErrors=0;XaOpt=1")));
        main->loginWindow->windowActivated();
        QCOMPARE(main->loginWindow->serverLabel->text(), serverText);
        // The title gains the build prefix only when a server label is shown, that is, in the
        // driver form.
        QCOMPARE(main->loginWindow->windowTitle().startsWith(QStringLiteral("Авторизация (build: ")), !serverText.isEmpty());
        // a failed connection still sets the caption first, then names the target and ends
        login(QStringLiteral("nobody"), QStringLiteral("x"));
        QCOMPARE(main->windowTitle(), caption);
        // A failed connection ends the application exactly once.
        QCOMPARE(terminated, 1);
    }

    // A semicolon in the user name is kept inside pqopt quoting. The password is wrapped in braces
    // with each closing brace doubled, so "p}w{;" becomes "{p}}w{;}". A plain value needs no
    // braces.
    void valuesThatWouldBreakTheStringAreBraced()
    {
        const QString cs = connstrings::driverForm(QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("a;b"),
                                                   QStringLiteral("p}w{;"));
        QVERIFY2(cs.contains(QLatin1String(";pqopt={user='a;b'};PWD={p}}w{;};")), qPrintable(cs));
        QCOMPARE(connstrings::odbcValue(QStringLiteral("plain")), QStringLiteral("plain"));
    }

    // The site access code is prefilled into the password box and logs in as sys with the
    // configured sys password, whatever login is typed. The inserted user 3 with person 5 lets the
    // test check that the session picks up both ids, shift 1, an enabled directories menu and the
    // accept button.
    void accessCodeLogsInAsSys()
    {
        db->exec(QStringLiteral("insert into cmn_contractor.person(id, s_caption) values (5,'Админ');"
                                "insert into adm_user.users(id, s_name, id_person) values (3,'sys',5)"));
        makeMain(serverArgs());
        QCOMPARE(main->loginWindow->passwordBox->text(), SiteConfig::load().accessCode);
        login(QStringLiteral("whoever"), main->loginWindow->passwordBox->text());
        QCOMPARE(session().user_login, QStringLiteral("sys"));
        QCOMPARE(session().user_password, testenv::sysPassword());
        QCOMPARE(session().user_id, 3);
        QCOMPARE(session().person_id, 5);
        QCOMPARE(session().cur_smena, 1);
        QVERIFY(sh->messages.isEmpty());
        QCOMPARE(sh->shown, QStringList{QStringLiteral("MainWindow")});
        QVERIFY(main->menu(QStringLiteral("Справочники"))->isEnabled());
        QVERIFY(journal().acceptButton->isEnabled());
        QCOMPARE(main->dataModule->firstShiftRecords.param(QStringLiteral("OK")).toString(), QStringLiteral("ta"));
        QCOMPARE(main->dataModule->scalar(sql::Sql("select current_user")).toString(), QStringLiteral("sys"));
    }

    // Both rows connect at start-up through the default data source as sys. Whether or not the
    // command line names a data source, the login as plain must end on the database the query
    // reports, with no message.
    void loginThroughDataSources_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("default data source") << QStringList{};
        QTest::newRow("data source named on the command line") << QStringList{QStringLiteral("plenor_test")};
    }
    void loginThroughDataSources()
    {
        QFETCH(QStringList, args);
        const SiteConfig site = SiteConfig::load();
        main = std::make_unique<MainWindow>(site, args, connstrings::dataSourceForm(QStringLiteral("plenor_erp_dev"),
                                                                                    QStringLiteral("sys"), site.sysPassword));
        createWindows(*main);
        main->terminate = [this] { ++terminated; };
        terminated = 0;
        QVERIFY(main->dataModule->isConnected());
        main->loginWindow->windowActivated();  // the build stamp check runs on the start-up connection
        // The separator read from ver during that check is a point here.
        QCOMPARE(main->dataModule->delim, QStringLiteral("."));
        login(QStringLiteral("plain"), QStringLiteral("plain1"));
        QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
        QCOMPARE(main->dataModule->scalar(sql::Sql("select current_user||'@'||current_database()")).toString(),
                 QStringLiteral("plain@plenor_dsn"));
        QCOMPARE(terminated, 1);  // after the main window closed
    }

    // A start-up data source that does not exist is reported once. The two command-line arguments
    // still let the login reach the server as chief, with no further message and only the main
    // window shown.
    void startupWithoutDataSourceStillOffersLogin()
    {
        const SiteConfig site = SiteConfig::load();
        main = std::make_unique<MainWindow>(site, serverArgs(), connstrings::dataSourceForm(QStringLiteral("no_such_source"),
                                                                                            QStringLiteral("sys"), site.sysPassword));
        createWindows(*main);
        main->terminate = [this] { ++terminated; };
        terminated = 0;
        QCOMPARE(sh->messages.size(), 1);  // reported once
        QVERIFY(sh->lastText().startsWith(QStringLiteral("Подключение к БД отсутсвует")));
        main->loginWindow->windowActivated();
        QCOMPARE(sh->messages.size(), 1);  // nothing to check the stamp against
        login(QStringLiteral("chief"), QStringLiteral("chief1"));  // the server named on the command line
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(main->dataModule->scalar(sql::Sql("select current_user")).toString(), QStringLiteral("chief"));
        QCOMPARE(sh->shown, QStringList{QStringLiteral("MainWindow")});
    }

    // Login and password are both trimmed. A server role with no matching users row leaves user_id
    // and person_id at 0 without any message, while the server connection itself succeeds.
    void loginNameIsTrimmedAndUnknownUserIsNoError()
    {
        makeMain(serverArgs());
        login(QStringLiteral("  chief  "), QStringLiteral(" chief1 "));
        QCOMPARE(session().user_login, QStringLiteral("chief"));
        QCOMPARE(session().user_password, QStringLiteral("chief1"));
        QCOMPARE(session().user_id, 0);
        QCOMPARE(session().person_id, 0);
        QVERIFY(sh->messages.isEmpty());
        QCOMPARE(main->dataModule->scalar(sql::Sql("select current_user")).toString(), QStringLiteral("chief"));
        QVERIFY(journal().acceptButton->isEnabled());  // chief is in the full-rights group
    }

    // A wrong password yields one "Ошибка" message naming server and database, one termination and
    // no window shown.
    void wrongPasswordEndsNamingServerAndDatabase()
    {
        makeMain(serverArgs());
        login(QStringLiteral("chief"), QStringLiteral("wrong"));
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->messages.first().caption, QStringLiteral("Ошибка"));
        QCOMPARE(sh->lastText(), QStringLiteral("Подключение к БД отсутсвует (сервер: 127.0.0.1, БД: %1)").arg(db->name()));
        QCOMPARE(terminated, 1);
        QVERIFY(sh->shown.isEmpty());
    }

    // Each row gives the expected enabled state of the directory menus, the journal edit buttons,
    // the accept button and the journal controls for one login. Groups are matched by exact case,
    // so "Viewer" gets the ordinary row's rights and not the read-only ones.
    void accessGroups_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("directories");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("controls");
        QTest::newRow("sys") << "sys" << true << true << true << true;
        QTest::newRow("full") << "chief" << true << true << true << true;
        QTest::newRow("acceptor") << "acc2" << false << false << true << true;
        QTest::newRow("read-only") << "viewer" << false << false << false << false;
        QTest::newRow("ordinary") << "plain" << true << true << false << true;
        QTest::newRow("case matters") << "Viewer" << true << true << false << true;
    }
    void accessGroups()
    {
        QFETCH(QString, login);
        QFETCH(bool, directories);
        QFETCH(bool, edit);
        QFETCH(bool, accept);
        QFETCH(bool, controls);
        makeMain({}, false);
        main->applyAccessGroups(QStringLiteral("viewer"));  // a previous state must not stick
        main->applyAccessGroups(login);
        ShiftJournalWindow &j = journal();
        QCOMPARE(main->menu(QStringLiteral("Справочники"))->menuAction()->isEnabled(), directories);
        QCOMPARE(main->entry(QStringLiteral("Производство/Табель по времени"))->isEnabled(), directories);
        // Reports are disabled only in the acceptor row, so this check keys on the data tag
        // instead of a column.
        QCOMPARE(main->entry(QStringLiteral("Производство/Отчеты"))->isEnabled(), QLatin1String(QTest::currentDataTag()) != QLatin1String("acceptor"));
        QCOMPARE(j.addButton->isEnabled(), edit);
        QCOMPARE(j.changeButton->isEnabled(), edit);
        QCOMPARE(j.deleteButton->isEnabled(), edit);
        QCOMPARE(j.acceptButton->isEnabled(), accept);
        // Shift radios, weekend check, refresh button and date edit all follow the controls column
        // together.
        for (QWidget *w : std::initializer_list<QWidget *>{j.firstShiftRadio, j.overtimeRadio, j.weekendCheck, j.refreshButton, j.dateEdit})
            QCOMPARE(w->isEnabled(), controls);
        // the journal's order lines: a work reset or an order to stock writes, the server refuses
        // it the read-only group
        PlanningWindow *planning = main->ctx.registry.window<PlanningWindow>();
        QCOMPARE(planning->resetButton->isEnabled(), controls);
        QCOMPARE(planning->toStockButton->isEnabled(), controls);
        // The base and warehouse menus stay enabled in every row.
        QVERIFY(main->menu(QStringLiteral("База"))->menuAction()->isEnabled());
        QVERIFY(main->menu(QStringLiteral("Склады"))->menuAction()->isEnabled());
    }

    // A title gains " (hidden)" when its action is invisible, so the expected list also asserts
    // that every top-level entry, "Выход" included, is visible.
    void menuInDisplayOrder()
    {
        makeMain({}, false);
        QStringList titles;
        for (QAction *a : main->mainMenu->actions())
            titles << a->text() + (a->isVisible() ? QString() : QStringLiteral(" (hidden)"));
        QCOMPARE(titles, (QStringList{"Справочники", "Снабжение", "Склады", "Производство", "Маркетинг",
                                      "База", "Выход"}));
        QStringList prod;
        for (QAction *a : main->menu(QStringLiteral("Производство"))->actions())
            prod << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(prod, (QStringList{"Номенклатура", "Заявки", "Табель", "-", "Отчеты", "Табель по времени"}));
        QStringList dirs;
        for (QAction *a : main->menu(QStringLiteral("Справочники"))->actions())
            dirs << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(dirs, (QStringList{"Подразделения", "Персонал", "Должности", "Роли", "Контрагенты", "-",
                                    "Вид номенклатуры", "ТМЦ", "Операции", "Техпроцессы", "-", "Администрарование"}));
        // "Производство" -> "Табель" opens the production journal
        main->entry(QStringLiteral("Производство/Табель"))->trigger();
        QCOMPARE(sh->shown, QStringList{QStringLiteral("ShiftJournalWindow")});
        // Without any login, the build stamp recheck runs every 30000 ms from construction.
        QCOMPARE(main->stampTimer->interval(), 30000);
        QVERIFY(main->stampTimer->isActive());
    }

    // The stamp in ver is set relative to the client's build stamp. written means the client
    // overwrote an older stamp with its own. refused means a newer stamp made it announce a
    // restart and end.
    void buildStamp_data()
    {
        QTest::addColumn<int>("dShift");  // database stamp relative to the build: days (as numbers) and seconds
        QTest::addColumn<int>("tShift");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("refused");
        QTest::newRow("older time same date: stamped forward") << 0 << -1 << true << false;
        QTest::newRow("older date, later time: stamped forward") << -1 << 5000 << true << false;
        QTest::newRow("equal: nothing") << 0 << 0 << false << false;
        QTest::newRow("newer date, time 0: refused") << 1 << -100000 << false << true;
        QTest::newRow("newer time same date: refused") << 0 << 1 << false << true;
    }
    void buildStamp()
    {
        QFETCH(int, dShift);
        QFETCH(int, tShift);
        QFETCH(bool, written);
        QFETCH(bool, refused);
        const int bd = buildstamp::buildDate(), bt = buildstamp::buildTime();
        QVERIFY(bd > 20260000);
        // dShift 0 with tShift -1 gives the same date one second earlier. Any positive dShift
        // forces time 0, so the tShift of that row has no effect.
        const int d = bd + dShift, t = dShift > 0 ? 0 : bt + tShift;
        // delim is set to ',' in every row, so start-up also proves the separator is read from
        // ver.
        db->exec(QStringLiteral("update ver set d=%1, t=%2, delim=','").arg(d).arg(t));
        makeMain();
        // The check returns true in all five rows, refusals included.
        QVERIFY(main->checkBuildStamp());
        QCOMPARE(main->build_date, bd);
        QCOMPARE(main->build_time, bt);
        QCOMPARE(main->dataModule->delim, QStringLiteral(","));
        const QString now = db->scalar(QStringLiteral("select d||'/'||t from ver")).toString();
        QCOMPARE(now, written ? QStringLiteral("%1/%2").arg(bd).arg(bt) : QStringLiteral("%1/%2").arg(d).arg(t));
        QCOMPARE(terminated, refused ? 1 : 0);
        // A refusal arms the login window's exit timer at 5500 ms, after the message asking for a
        // restart in 5 minutes, and counts one termination.
        QCOMPARE(main->loginWindow->exitTimer->isActive(), refused);
        if (refused) {
            QCOMPARE(sh->lastText(), QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин."));
            QCOMPARE(main->loginWindow->exitTimer->interval(), 5500);
        } else {
            QVERIFY(sh->messages.isEmpty());
        }
    }

    // The timer's check on the login's own connection: a login the server does not let write
    // the stamp only compares (no message every 30 s); a newer stamp refuses every group.
    void buildStampTimerForEachGroup_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("newer");  // the database's stamp is newer than the client, else older
        QTest::addColumn<bool>("written");
        // Only the full group may write the stamp, so an older stamp is written only in its rows.
        // A newer stamp is never written, for any group.
        const struct {
            const char *tag, *login, *password;
            bool writes;
        } groups[] = {{"full", "chief", "chief1", true},
                      {"acceptor", "acc1", "acc1pw", false},
                      {"read-only", "viewer", "viewer1", false},
                      {"ordinary", "plain", "plain1", false}};
        for (const auto &g : groups) {
            // Two rows per group: an older stamp, written only if the group writes, and a newer
            // one, never written.
            QTest::addRow("%s, older stamp", g.tag) << g.login << g.password << false << g.writes;
            QTest::addRow("%s, newer stamp", g.tag) << g.login << g.password << true << false;
        }
    }
    void buildStampTimerForEachGroup()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, newer);
        QFETCH(bool, written);
        const int bd = buildstamp::buildDate(), bt = buildstamp::buildTime();
        // Only the date moves, one step before or after the build date. The time stays the build
        // time.
        const QString stamp = QStringLiteral("%1/%2").arg(newer ? bd + 1 : bd - 1).arg(bt);
        db->exec(QStringLiteral("update ver set d=%1, t=%2").arg(newer ? bd + 1 : bd - 1).arg(bt));
        // the two-argument form: nothing checked the server's database before the login
        makeMain(serverArgs(), false);
        login(user, password);
        QCOMPARE(main->dataModule->scalar(sql::Sql("select current_user")).toString(), user);
        // Three ticks: for older stamps nothing may be reported on any of them, even for logins
        // that cannot write.
        for (int tick = 0; tick < 3; ++tick)
            main->recheckBuildStamp();
        QCOMPARE(db->scalar(QStringLiteral("select d||'/'||t from ver")).toString(),
                 written ? QStringLiteral("%1/%2").arg(bd).arg(bt) : stamp);
        if (newer) {
            QCOMPARE(sh->lastText(), QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин."));
            // At least one termination, since later ticks may end again.
            QVERIFY(terminated >= 1);
        } else {
            QVERIFY2(sh->messages.isEmpty(), qPrintable(sh->lastText()));
            QCOMPARE(terminated, 1);  // only the login's own end, after the main window closed
        }
    }

    // Installs Qt's own translations and expects a line edit's standard context menu to offer
    // "Копировать" and no "Copy". The translator is then removed and deleted so it does not stay
    // installed for the slots that follow.
    void qtDialogsSpeakRussian()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        QTranslator *t = installQtTranslations(*app);
        QVERIFY2(t, "qt6-translations-l10n is not installed");
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        QVERIFY2(texts.contains(QStringLiteral("&Копировать")) || texts.join(QLatin1Char('|')).contains(QStringLiteral("Копировать")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(!texts.join(QLatin1Char('|')).contains(QStringLiteral("Copy")), qPrintable(texts.join(QLatin1Char('|'))));
        QCoreApplication::removeTranslator(t);
        delete t;
    }

    // With ver empty, the start-up check inserts exactly one row stamped with the build date and
    // leaves the separator empty. SqlDecimal still treats that as a point, so "12,5" gives "12.5",
    // and nothing ends.
    void emptyVerGetsItsRow()
    {
        db->exec(QStringLiteral("delete from ver"));
        makeMain();
        QVERIFY(main->checkBuildStamp());
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from ver")).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("select d from ver")).toInt(), buildstamp::buildDate());
        QCOMPARE(main->dataModule->delim, QString());
        QCOMPARE(main->dataModule->SqlDecimal(QStringLiteral("12,5")), QStringLiteral("12.5"));
        QCOMPARE(terminated, 0);
    }

    // ver.delim is data any writer of ver controls: only "." or "," is taken, anything else is
    // reported once and a point used; numbers reach SQL as one number either way.
    void badDelimIsReportedOnceAndAPointUsed()
    {
        // The stored separator is neither "." nor ",", and holds statement text; it must be
        // rejected as a whole.
        db->exec(QStringLiteral("update ver set delim='.5); delete from ver; select (1'"));
        makeMain();
        QVERIFY(main->checkBuildStamp());
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->messages.first().caption, QStringLiteral("Внимание"));
        QVERIFY2(sh->lastText().contains(QStringLiteral("разделитель")), qPrintable(sh->lastText()));
        QCOMPARE(main->dataModule->delim, QStringLiteral("."));
        // A second check, like the timer's, raises no new message.
        QVERIFY(main->checkBuildStamp());  // the timer's next check: no second message
        QCOMPARE(sh->messages.size(), 1);
        // "1,25" reaches SQL as one number, so 2 * 1.25 gives 2.50. ver still holds exactly one
        // row afterwards.
        QCOMPARE(main->dataModule->scalar(sql::Sql("select 2 * ") << sql::decimal(QStringLiteral("1,25"))).toString(),
                 QStringLiteral("2.50"));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from ver")).toInt(), 1);
    }

    // With ver dropped, the check returns false and reports once. The first activation adds a
    // second message and later activations add none, so the count goes 1, 2, 2. No termination
    // follows.
    void unreadableVerIsReportedOnce()
    {
        db->exec(QStringLiteral("drop table ver"));
        makeMain();
        QVERIFY(!main->checkBuildStamp());
        QCOMPARE(sh->messages.size(), 1);
        main->loginWindow->windowActivated();  // the activation after that message box: no second report
        QCOMPARE(sh->messages.size(), 2);
        main->loginWindow->windowActivated();
        QCOMPARE(sh->messages.size(), 2);
        QCOMPARE(terminated, 0);
    }

    // Dates are parsed from month, space-padded day and year into one integer, and times into
    // seconds since midnight. For example, 23:59:59 is 23*3600 + 59*60 + 59 = 86399.
    void buildStampText()
    {
        QCOMPARE(buildstamp::dateFromText(QStringLiteral("Mar  9 2026")), 20260309);
        QCOMPARE(buildstamp::dateFromText(QStringLiteral("Dec 31 2026")), 20261231);
        QCOMPARE(buildstamp::timeFromText(QStringLiteral("23:59:59")), 86399);
        QCOMPARE(buildstamp::timeFromText(QStringLiteral("00:00:07")), 7);
    }

    // A missing style file is created holding "Windows", and that name is returned.
    void styleFile()
    {
        QFile::remove(styles::styleFilePath());
        QCOMPARE(styles::readStyleFile(), QStringLiteral("Windows"));
        QFile f(styles::styleFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("Windows\n"));
        f.close();
        // an empty first line gains one more "Windows" line at each start
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\nOnyx Blue\n");
        f.close();
        // Two reads give "Windows" each time and append a line each, while the existing lines stay
        // in place.
        QCOMPARE(styles::readStyleFile(), QStringLiteral("Windows"));
        QCOMPARE(styles::readStyleFile(), QStringLiteral("Windows"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("\nOnyx Blue\nWindows\nWindows\n"));
        f.close();
        // a choice in the login window is applied at once and saved as the only line
        makeMain({}, false);
        QComboBox *box = main->loginWindow->styleBox;
        const QStringList offered = styles::available();
        QVERIFY(offered.contains(QStringLiteral("Windows")));
        QVERIFY(offered.contains(QStringLiteral("Onyx Blue")));
        QStringList sorted = offered;
        sorted.sort(Qt::CaseInsensitive);
        // The offered style names come back sorted without regard to case.
        QCOMPARE(offered, sorted);
        box->setCurrentIndex(box->findText(QStringLiteral("Onyx Blue")));
        main->loginWindow->chooseStyle();
        QCOMPARE(styles::active(), QStringLiteral("Onyx Blue"));
        QCOMPARE(styles::readStyleFile(), QStringLiteral("Onyx Blue"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("Onyx Blue\n"));
        f.close();
        // Reactivating the login window keeps the box on the saved style.
        main->loginWindow->windowActivated();
        QCOMPARE(box->currentText(), QStringLiteral("Onyx Blue"));
        // an unknown name is reported and the style stays
        QVERIFY(!styles::apply(QStringLiteral("No Such Style")));
        QCOMPARE(styles::active(), QStringLiteral("Onyx Blue"));
        // The unknown name produces exactly one message.
        QCOMPARE(sh->messages.size(), 1);
        // Switches back to Windows before the test ends.
        QVERIFY(styles::apply(QStringLiteral("Windows")));
    }

    void clearDatabase_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("confirmed") << true;
        QTest::newRow("refused") << false;
    }
    // The demo database replaces the default one, and the inserts make sure every listed table has
    // rows, which the loop verifies. Triggering "База/Очистить базу" asks one "Внимание" question.
    // Yes empties every operational table, no leaves every count alone, and the directory tables
    // keep their rows either way.
    void clearDatabase()
    {
        QFETCH(bool, yes);
        db.reset();
        db = std::make_unique<TestDb>(TestDb::demo());
        db->exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, kol_vo, data, smena, time) values (4,8,1,5,'2026-12-07',1,8);"
                                "insert into accounts_dep.h_tabel(w_id, month, year, smena, d7) values (4,12,2026,1,8);"
                                "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, cnt) values (1,1,1,20);"
                                "insert into accounts_dep.person_temp(id_smena, id_person) values (1,5)"));
        const QStringList operational = {"mnf_app.app_doc", "mnf_app.app_spec", "mnf_proc_tech.tp_operation",
                                         "accounts_dep.smena", "accounts_dep.h_tabel", "accounts_dep.person_temp",
                                         "stk_stocks.stock", "stk_stocks.stock_in", "stk_stocks.spec_in",
                                         "stk_purchase.purchase_doc", "stk_purchase.purchase_spec"};
        const QStringList directories = {"cmn_contractor.person", "cmn_contractor.jur_person", "cmn_department.department",
                                         "cmn_inventory_items.inventory_items", "mnf_proc_tech.proc_tech",
                                         "mnf_operation.operation", "adm_role.roles", "hrms_staffpos.staffpos"};
        QMap<QString, int> before;
        for (const QString &t : operational + directories) {
            before[t] = db->scalar(QStringLiteral("select count(*) from ") + t).toInt();
            QVERIFY2(before[t] > 0, qPrintable(t));
        }
        makeMain();
        sh->answers << yes;
        main->entry(QStringLiteral("База/Очистить базу"))->trigger();
        QCOMPARE(sh->questions.size(), 1);
        QCOMPARE(sh->questions.first().caption, QStringLiteral("Внимание"));
        QVERIFY(sh->messages.isEmpty());
        for (const QString &t : operational)
            QCOMPARE(db->scalar(QStringLiteral("select count(*) from ") + t).toInt(), yes ? 0 : before[t]);
        for (const QString &t : directories)
            QCOMPARE(db->scalar(QStringLiteral("select count(*) from ") + t).toInt(), before[t]);
    }

    // plain loses all rights on one purchase table, so clearing fails. The test expects one
    // "Ошибка" message and the app_doc row still present, meaning no earlier delete stayed.
    void clearingIsAllOrNothing()
    {
        db->exec(QStringLiteral("insert into mnf_app.app_doc(id_jur_person) values (1);"
                                "revoke all on stk_purchase.purchase_spec from plenor_user;"
                                "insert into cmn_contractor.person(id, s_caption) values (1,'x')"));
        makeMain(serverArgs());
        login(QStringLiteral("plain"), QStringLiteral("plain1"));  // no rights on one table
        sh->answers << true;
        main->clearDatabase();
        QCOMPARE(sh->messages.size(), 1);
        QCOMPARE(sh->messages.first().caption, QStringLiteral("Ошибка"));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from mnf_app.app_doc")).toInt(), 1);
    }

    // Escape and then Cancel each end the application once. Escape also hides the login window.
    void cancelOrEscapeOnTheLoginEndsTheApplication()
    {
        makeMain({}, false);
        main->loginWindow->show();
        QTest::keyClick(main->loginWindow, Qt::Key_Escape);
        QCOMPARE(terminated, 1);
        QVERIFY(!main->loginWindow->isVisible());
        main->loginWindow->show();
        main->loginWindow->cancelButton->click();
        QCOMPARE(terminated, 2);
    }

    // Escape rejects the main dialog and hides it. The test waits for exposure each time so the
    // key reaches a shown window.
    void escapeClosesTheMainWindow()
    {
        makeMain({}, false);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QVERIFY(!main->exitButton->isVisible());  // the cancel button is there, but never shown
        QTest::keyClick(main.get(), Qt::Key_Escape);
        QVERIFY(!main->isVisible());
        QCOMPARE(main->result(), int(QDialog::Rejected));
        // after a menu was dismissed with Esc the menu bar holds the keyboard: Esc still closes
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // The key is sent to the menu bar itself, not the dialog, and must still close the window.
        QTest::keyClick(main->mainMenu, Qt::Key_Escape);
        QVERIFY(!main->isVisible());
    }

    // The login window must be at least as wide as its full title text plus 100 pixels.
    void loginWindowShowsItsWholeCaption()
    {
        makeMain({QStringLiteral("a-long-server-name.example.org"), QStringLiteral("a_long_database_name")}, false);
        main->loginWindow->windowActivated();
        const QString title = main->loginWindow->windowTitle();
        QVERIFY(title.startsWith(QStringLiteral("Авторизация (build: ")));
        QVERIFY(main->loginWindow->width() >= main->loginWindow->fontMetrics().horizontalAdvance(title) + 100);
    }
};

// Full application main, since these tests build widgets and qtDialogsSpeakRussian casts the
// instance to QApplication.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
