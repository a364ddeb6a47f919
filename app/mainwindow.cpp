/*
 * Builds the main window with its menu tree, keeps the build stamp stored in the database in step
 * with this build, and gates menus by access group. Menu entries are registered under "menu/entry"
 * keys by addEntry and stay disabled until bindWindow gives them a window, whose datasets
 * openWindow opens around a modal showing. checkBuildStamp runs on a 30-s timer while the change
 * feed is down and on the feed's own signals while it listens; a refused build starts the login
 * window's exit timer and terminates. The login window, created here with the shared context,
 * calls back into checkBuildStamp, applyAccessGroups and startChangeFeed.
 */
#include "app/mainwindow.h"

#include "app/loginwindow.h"
#include "core/buildstamp.h"
#include "core/changefeed.h"
#include "core/datamodule.h"
#include "ui/livelists.h"
#include "ui/listform.h"
#include "ui/guard.h"
#include "ui/shell.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

MainWindow::MainWindow(const SiteConfig &site, const QStringList &args, const QString &startupConnection, QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("PLENOR.ERP"));
    // The login window and the build check end the application through this function object.
    terminate = [] { QCoreApplication::exit(0); };
    ctx.site = site;
    ctx.args = args;
    ctx.main = this;

    dataModule = new DataModule(this);
    ctx.dm = dataModule;
    // An empty start-up string skips the early connection; a failed one is reported and start-up
    // goes on without it, which later makes the login defer its user lookup.
    if (!startupConnection.isEmpty() && !dataModule->openConnection(startupConnection))
        shell().error(nullptr, QStringLiteral("Подключение к БД отсутсвует (Data Source: %1)\n\n%2")
                                   .arg(QStringLiteral("plenor_erp_dev"), dataModule->lastConnectError()));
    // Created after ctx.dm is set, since the login window keeps a reference to this context.
    loginWindow = new LoginWindow(ctx, this);
    // A file readable and writable by others gets the first wording, readable only the second,
    // writable only the third.
    if (site.readableByOthers || site.writableByOthers) {
        // a file others may change hands them the built-in account and the access groups
        const QString may = site.readableByOthers && site.writableByOthers ? QStringLiteral("читать и изменять")
                            : site.readableByOthers                         ? QStringLiteral("читать")
                                                                            : QStringLiteral("изменять");
        QString remedy = QStringLiteral("Закройте к нему доступ (chmod 600).");
        // The folder sentence is added only when the site names a folder others can change.
        if (!site.replaceableIn.isEmpty())
            remedy += QStringLiteral(" Папку %1 может изменять не только её владелец: файл в ней можно подменить. Перенесите "
                                     "файл в свою папку или закройте её (chmod go-w).")
                          .arg(site.replaceableIn);
        shell().warning(nullptr, QStringLiteral("Файл настроек %1 могут %2 другие пользователи компьютера, а в нём "
                                                "пароль встроенной учётной записи и состав групп доступа. %3")
                                     .arg(site.path, may, remedy));
    }

    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/main_picture")));
    picture->setAlignment(Qt::AlignCenter);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    // Never shown: it exists so eventFilter can route Esc to reject through a click.
    exitButton->setVisible(false);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    mainMenu = new QMenuBar(this);
    // After a menu is dismissed with Esc the menu bar keeps the keyboard and would swallow the
    // next Esc: it closes the window, as it does everywhere else.
    mainMenu->installEventFilter(this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setMenuBar(mainMenu);
    v->addWidget(picture);

    auto top = [this](const QString &title) {
        QMenu *m = mainMenu->addMenu(title);
        m_menus.insert(title, m);
        return m;
    };
    // The menus in display order; the subsystems bind the entries of their windows, and an
    // entry nobody bound stays disabled.
    QMenu *dirs = top(QStringLiteral("Справочники"));
    // Each entry is keyed by menu title and entry title, so the two "Заявки" entries stay apart as
    // "Производство/Заявки" and "Маркетинг/Заявки".
    for (const char *e : {"Подразделения", "Персонал", "Должности", "Роли", "Контрагенты"})
        addEntry(dirs, QString::fromUtf8(e));
    dirs->addSeparator();
    for (const char *e : {"Вид номенклатуры", "ТМЦ", "Операции", "Техпроцессы"})
        addEntry(dirs, QString::fromUtf8(e));
    dirs->addSeparator();
    addEntry(dirs, QStringLiteral("Администрарование"));
    QMenu *supply = top(QStringLiteral("Снабжение"));
    addEntry(supply, QStringLiteral("Потребность"));
    addEntry(supply, QStringLiteral("Закупка"));
    QMenu *stores = top(QStringLiteral("Склады"));
    addEntry(stores, QStringLiteral("Склад сырья и заготовок"));
    addEntry(stores, QStringLiteral("Склад ГП и заготовок"));
    QMenu *prod = top(QStringLiteral("Производство"));
    addEntry(prod, QStringLiteral("Номенклатура"));
    addEntry(prod, QStringLiteral("Заявки"));
    addEntry(prod, QStringLiteral("Табель"));
    prod->addSeparator();
    addEntry(prod, QStringLiteral("Отчеты"));
    addEntry(prod, QStringLiteral("Табель по времени"));
    QMenu *marketing = top(QStringLiteral("Маркетинг"));
    addEntry(marketing, QStringLiteral("Заявки"));
    QMenu *base = top(QStringLiteral("База"));
    // Bound by its own handler rather than by bindWindow, so it is enabled here by hand.
    addEntry(base, QStringLiteral("Очистить базу"), [this] { clearDatabase(); })->setEnabled(true);
    QAction *exit = mainMenu->addAction(QStringLiteral("Выход"));
    // A top-level action keyed by its bare title, with no menu prefix.
    m_entries.insert(QStringLiteral("Выход"), exit);
    connect(exit, &QAction::triggered, this, &MainWindow::exitApplication);

    stampTimer = new QTimer(this);
    stampTimer->setInterval(30000);
    connect(stampTimer, &QTimer::timeout, this, &MainWindow::recheckBuildStamp);
    // Polls every 30 s until the change feed reports that it listens.
    stampTimer->start();

    changeFeed = new ChangeFeed(this);
    // The feed learns the data module's backend pid through this callback.
    changeFeed->ownBackend = [dm = dataModule] { return dm->backendPid(); };
    liveLists = new LiveLists(dataModule, changeFeed, this);
    // A listening client sends nothing while idle: the stamp is checked when ver announces a
    // change (a newer build stamped it) and once whenever the feed (re)starts, as nothing is
    // known of what it missed; the 30-s timer only stands in while the feed has no connection.
    connect(changeFeed, &ChangeFeed::changed, this, [this](const QStringList &tables) {
        // Only a change to public.ver triggers a check.
        if (tables.contains(QLatin1String("public.ver")))
            recheckBuildStamp();
    });
    connect(changeFeed, &ChangeFeed::listening, this, [this] {
        stampTimer->stop();
        recheckBuildStamp();
    });
    // qOverload<> selects the argument-less start(), so polling resumes at the set 30-s interval.
    connect(changeFeed, &ChangeFeed::lost, stampTimer, qOverload<>(&QTimer::start));

    resize(660, 440);
    finishSetup();
}

MainWindow::~MainWindow()
{
    // liveLists goes before changeFeed, which it was built on; the window list below is fetched
    // again after every delete, so that loop ends only once the registry is empty.
    delete liveLists;
    delete changeFeed;
    // the windows before the context they were given
    for (QList<Form *> w = ctx.registry.windows(); !w.isEmpty(); w = ctx.registry.windows())
        delete w.first();
    // The login window has no parent, so nothing else deletes it.
    delete loginWindow;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    // With a popup open the menu handles Esc itself; otherwise the highlight is dropped and the
    // hidden exit button closes the window.
    if (watched == mainMenu && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape && !QApplication::activePopupWidget()) {
        mainMenu->setActiveAction(nullptr);
        exitButton->click();
        return true;
    }
    return Form::eventFilter(watched, e);
}

QAction *MainWindow::addEntry(QMenu *m, const QString &title, std::function<void()> handler)
{
    QAction *a = m->addAction(title);
    m_entries.insert(m->title() + QLatin1Char('/') + title, a);
    // Disabled until bindWindow binds it or the caller enables it.
    a->setEnabled(false);
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler] { guard(handler); });
    return a;
}

void MainWindow::bindWindow(const QString &path, Form *window, const QList<Dataset *> &datasets,
                            const std::function<void()> &before)
{
    QAction *a = m_entries.value(path);
    // An unknown path only logs a warning; the window stays unreachable from the menu.
    if (!a) {
        qWarning("no menu entry %s", qPrintable(path));
        return;
    }
    a->setEnabled(true);
    // m_bound lets applyAccessGroups re-enable only entries that actually have a window.
    m_bound.insert(a);
    // the entry never holds a window that may be gone
    const QPointer<Form> target = window;
    m_windowOf.insert(path, target);
    connect(a, &QAction::triggered, this, [this, target, datasets, before] { openWindow(target, datasets, before); });
}

void MainWindow::openWindow(const QPointer<Form> &w, const QList<Dataset *> &datasets, const std::function<void()> &before)
{
    if (!w)
        return;
    // Datasets open in list order and before runs after them; when guard reports failure the
    // window is not shown.
    const bool ok = guard([&] {
        for (Dataset *d : datasets)
            d->open();
        if (before)
            before();
    });
    if (ok)
        w->showModal(this);
    // Every listed dataset is closed afterwards, whether the window was shown or not, including
    // ones that never opened.
    for (Dataset *d : datasets)
        d->close();
}

bool MainWindow::checkBuildStamp()
{
    build_date = buildstamp::buildDate();
    build_time = buildstamp::buildTime();
    DataModule &dm = *dataModule;
    if (!dm.everConnected())
        return true;  // no database yet (the failed start-up was reported): nothing to compare with
    bool refuse = false;
    QString badDelim;
    const bool ok = guarded(nullptr, [&] {
        dm.transaction([&] {
            Dataset &ver = dm.ver;
            ver.reopen();
            const QString delim = ver.asString(QStringLiteral("delim"));
            // A separator setDelim refuses is kept in badDelim for the one-time warning below.
            if (!dm.setDelim(delim))
                badDelim = delim;
            const int d = ver.asInt(QStringLiteral("d")), t = ver.asInt(QStringLiteral("t"));
            // Only a login the server lets write the stamp moves it forward; the others only
            // compare (their refused write would be a message every 30 s).
            const bool newer = ver.isEmpty() || d < build_date || (d == build_date && t < build_time);
            // Stamping needs both INSERT and UPDATE privileges on ver.
            const bool mayStamp = newer && dm.scalar(sql::Sql("select case when has_table_privilege('ver', 'INSERT') "
                                                              "and has_table_privilege('ver', 'UPDATE') then 1 else 0 "
                                                              "end")).toInt() == 1;
            if (mayStamp && ver.isEmpty()) {
                dm.execute(sql::Sql("INSERT INTO ver (d, t, delim) VALUES (") << sql::integer(build_date) << ", "
                           << sql::integer(build_time) << ", '')");
                ver.reopen();
            } else if (mayStamp) {
                // Only the first row found is updated; delim is left untouched.
                dm.execute(sql::Sql("UPDATE ver SET d = ") << sql::integer(build_date) << ", t = "
                           << sql::integer(build_time) << " WHERE ctid = (SELECT ctid FROM ver LIMIT 1)");
                ver.reopen();
            }
            // Read again after any write, so refuse reflects the stored row; a row equal to the
            // build neither moves nor refuses.
            const int d2 = ver.asInt(QStringLiteral("d")), t2 = ver.asInt(QStringLiteral("t"));
            refuse = d2 > build_date || (d2 == build_date && t2 > build_time);
            ver.close();
        });
    });
    // A failed transaction returns false, which makes the login window skip its next check; a
    // refusal still returns true.
    if (!ok)
        return false;
    // Reported at most once per main window, however often the stamp is rechecked.
    if (!badDelim.isNull() && !m_delimReported) {
        m_delimReported = true;
        shell().warning(nullptr, QStringLiteral("В таблице ver задан недопустимый разделитель дробной части «%1». "
                                                "Используется точка.").arg(badDelim));
    }
    if (refuse) {
        // Started before the message, so the 5.5-s exit countdown runs while it is shown.
        loginWindow->exitTimer->start();
        shell().error(nullptr, QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин."));
        terminate();
    }
    return true;
}

void MainWindow::applyAccessGroups(const QString &login)
{
    ctx.session.access = Session::accessOf(ctx.site, login);
    const Session::Access &a = ctx.session.access;
    // acceptors and the read-only group keep out of the directories and the timesheet; acceptors
    // also out of the reports
    QMenu *dirs = menu(QStringLiteral("Справочники"));
    // Directories need neither acceptor nor readOnly; the timesheet follows the directories,
    // reports exclude only acceptors, and both also need a bound window.
    const bool directories = !a.acceptor && !a.readOnly;
    dirs->setEnabled(directories);
    // Both the menu and its action in the bar are switched, so the title in the bar follows too.
    dirs->menuAction()->setEnabled(directories);
    if (QAction *timesheet = entry(QStringLiteral("Производство/Табель по времени")))
        timesheet->setEnabled(directories && m_bound.contains(timesheet));
    if (QAction *reports = entry(QStringLiteral("Производство/Отчеты")))
        reports->setEnabled(!a.acceptor && m_bound.contains(reports));
    // Every registered window then applies the same session access.
    for (Form *w : ctx.registry.windows())
        w->applyAccess(ctx.session);
}

void MainWindow::startChangeFeed()
{
    const DataModule::ServerAddress a = dataModule->serverAddress();
    // The connection's sslmode is passed on only when it is one of these six values; anything else
    // becomes an empty string.
    static const QStringList sslModes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                         QStringLiteral("require"), QStringLiteral("verify-ca"),
                                         QStringLiteral("verify-full")};
    changeFeed->start({a.host, a.port, a.database, ctx.session.user_login, ctx.session.user_password,
                       sslModes.contains(a.sslmode) ? a.sslmode : QString()});
}

void MainWindow::clearDatabase()
{
    guard([this] {
        // Nothing is removed unless the user confirms the warning.
        if (!shell().question(this, QStringLiteral("Внимание"),
                              QStringLiteral("Будут удалены все заявки, записи журнала, табель, складские остатки, "
                                             "приходы и закупки. Справочники останутся. Очистить базу?"),
                              Shell::Icon::Warning))
            return;
        DataModule &dm = *dataModule;
        // All truncations run in one transaction through the Control dataset, opened and closed at
        // once.
        dm.transaction([&] {
            dm.Control.close();
            dm.Control.setSql(QStringLiteral(
                "SELECT truncate_tables('mnf_app');\n"
                "truncate table mnf_proc_tech.tp_operation;SELECT truncate_tables('accounts_dep');SELECT "
                "truncate_tables('stk_stocks');SELECT truncate_tables('stk_purchase');"));
            dm.Control.open();
            dm.Control.close();
        });
    });
}

// Same path as Esc and the hidden exit button: reject() on the window.
void MainWindow::exitApplication() { reject(); }
