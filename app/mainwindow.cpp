#include "app/mainwindow.h"

#include "app/buildstamp.h"
#include "app/datamodule.h"
#include "app/login.h"
#include "directories/contractors.h"
#include "directories/departments.h"
#include "directories/nomenclature_kinds.h"
#include "directories/operation_types.h"
#include "directories/positions.h"
#include "directories/roles.h"
#include "directories/staff.h"
#include "shopfloor/journal.h"
#include "ui/grid.h"
#include "ui/shell.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

TForm1::TForm1(const SiteConfig &site, const QStringList &args, const QString &startupConnection, QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("PLENOR.ERP"));
    terminate = [] { QCoreApplication::exit(0); };
    ctx.site = site;
    ctx.args = args;
    ctx.main = this;

    DataModule6 = new TDataModule6(this);
    ctx.dm = DataModule6;
    if (!startupConnection.isEmpty() && !DataModule6->openConnection(startupConnection))
        shell().error(nullptr, QStringLiteral("Подключение к БД отсутсвует (Data Source: %1)\n\n%2")
                                   .arg(QStringLiteral("plenor_erp_dev"), DataModule6->lastConnectError()));
    Form23 = new TForm23(ctx);
    ctx.forms.Form23 = Form23;

    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/main_picture")));
    picture->setAlignment(Qt::AlignCenter);
    Button1 = new QPushButton(QStringLiteral("Выход"), this);
    Button1->setVisible(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    MainMenu1 = new QMenuBar(this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setMenuBar(MainMenu1);
    v->addWidget(picture);

    auto top = [this](const QString &title) {
        QMenu *m = MainMenu1->addMenu(title);
        m_menus.insert(title, m);
        return m;
    };
    // Windows of later subsystems register themselves in ctx.forms; until then their entries
    // stay disabled.
    QMenu *dirs = top(QStringLiteral("Справочники"));
    Forms &f = ctx.forms;
    TDataModule6 &dm = *DataModule6;
    windowEntry(dirs, QStringLiteral("Подразделения"), [&f] { return f.Form30; }, {&dm.department});
    windowEntry(dirs, QStringLiteral("Персонал"), [&f] { return f.Form5; }, {&dm.workers},
                [this] { ctx.forms.Form5->Tag = 0; });
    windowEntry(dirs, QStringLiteral("Должности"), [&f] { return f.Form26; }, {&dm.staffpos});
    windowEntry(dirs, QStringLiteral("Роли"), [&f] { return f.Form32; }, {&dm.role});
    windowEntry(dirs, QStringLiteral("Контрагенты"), [&f] { return f.Form34; }, {&dm.jur_person},
                [this] { manageRows(ctx.forms.Form34); });
    dirs->addSeparator();
    windowEntry(dirs, QStringLiteral("Вид номенклатуры"), [&f] { return f.Form28; }, {&dm.nomenclature});
    addEntry(dirs, QStringLiteral("ТМЦ"), {}, false);
    windowEntry(dirs, QStringLiteral("Операции"), [&f] { return f.Form8; }, {&dm.operation_type},
                [this] { manageRows(ctx.forms.Form8); });
    addEntry(dirs, QStringLiteral("Техпроцессы"), {}, false);
    dirs->addSeparator();
    windowEntry(dirs, QStringLiteral("Администрарование"), [&f] { return f.Form35; }, {&dm.role},
                [this] { manageRows(ctx.forms.Form35); });

    QMenu *supply = top(QStringLiteral("Снабжение"));
    addEntry(supply, QStringLiteral("Потребность"), {}, false);
    addEntry(supply, QStringLiteral("Закупка"), {}, false);
    QMenu *stores = top(QStringLiteral("Склады"));
    addEntry(stores, QStringLiteral("Склад сырья и заготовок"), {}, false);
    addEntry(stores, QStringLiteral("Склад ГП и заготовок"), {}, false);
    QMenu *prod = top(QStringLiteral("Производство"));
    addEntry(prod, QStringLiteral("Номенклатура"), {}, false);
    addEntry(prod, QStringLiteral("Заявки"), {}, false);
    windowEntry(prod, QStringLiteral("Табель"), [&f] { return f.Form45; }, {});
    QMenu *marketing = top(QStringLiteral("Маркетинг"));
    addEntry(marketing, QStringLiteral("Заявки"), {}, false);
    // Two entries that are never shown (on no menu bar); the access groups still switch them.
    QAction *timesheet = new QAction(QStringLiteral("Табель по времени"), this);
    m_entries.insert(QStringLiteral("Табель по времени"), timesheet);
    QMenu *reports = new QMenu(QStringLiteral("Отчеты"), this);
    m_menus.insert(reports->title(), reports);
    addEntry(reports, QStringLiteral("Сводные отчеты"), {}, true);
    QMenu *base = top(QStringLiteral("База"));
    addEntry(base, QStringLiteral("Очистить базу"), [this] { ClearDatabaseClick(); }, true);
    QAction *exit = MainMenu1->addAction(QStringLiteral("Выход"));
    m_entries.insert(QStringLiteral("Выход"), exit);
    connect(exit, &QAction::triggered, this, &TForm1::ExitClick);

    Timer1 = new QTimer(this);
    Timer1->setInterval(30000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    resize(660, 440);
    finishSetup();
}

TForm1::~TForm1() { delete Form23; }

QAction *TForm1::addEntry(QMenu *m, const QString &title, std::function<void()> handler, bool available)
{
    QAction *a = m->addAction(title);
    m_entries.insert(m->title() + QLatin1Char('/') + title, a);
    a->setEnabled(available);
    if (handler)
        connect(a, &QAction::triggered, this, [handler] { handler(); });
    return a;
}

void TForm1::windowEntry(QMenu *m, const QString &title, std::function<Form *()> window,
                         std::initializer_list<Dataset *> datasets, std::function<void()> before)
{
    const QList<Dataset *> ds(datasets);
    QAction *a = addEntry(m, title, [this, window, ds, before] {
        if (Form *w = window())
            openWindow(w, ds, before);
    }, false);
    m_available[a] = [window] { return window() != nullptr; };
}

void TForm1::manageRows(ListForm *w)
{
    w->Tag = 0;
    w->Button1->setVisible(true);
    w->Button3->setVisible(true);
}

void TForm1::updateEntries()
{
    for (auto it = m_available.constBegin(); it != m_available.constEnd(); ++it)
        it.key()->setEnabled(it.value()());
}

void TForm1::openWindow(Form *w, const QList<Dataset *> &datasets,
                        const std::function<void()> &before, const std::function<void()> &after)
{
    const bool ok = DataModule6->attempt([&] {
        for (Dataset *d : datasets)
            d->open();
        if (before)
            before();
    }, this);
    if (ok)
        w->showModal();
    for (Dataset *d : datasets)
        d->close();
    if (ok && after)
        after();
}

bool TForm1::CheckBuildStamp()
{
    build_date = buildstamp::buildDate();
    build_time = buildstamp::buildTime();
    TDataModule6 &dm = *DataModule6;
    if (!dm.everConnected())
        return true;  // no database yet (the failed start-up was reported): nothing to compare with
    bool refuse = false;
    const bool ok = dm.attempt([&] {
        Dataset &ver = dm.ver;
        ver.reopen();
        dm.delim = ver.asString(QStringLiteral("delim"));
        const int d = ver.asInt(QStringLiteral("d")), t = ver.asInt(QStringLiteral("t"));
        if (ver.isEmpty()) {
            dm.exec(QStringLiteral("INSERT INTO ver (d, t, delim) VALUES (%1, %2, '')").arg(build_date).arg(build_time));
            ver.reopen();
        } else if (d < build_date || (d == build_date && t < build_time)) {
            dm.exec(QStringLiteral("UPDATE ver SET d = %1, t = %2 WHERE ctid = (SELECT ctid FROM ver LIMIT 1)")
                        .arg(build_date).arg(build_time));
            ver.reopen();
        }
        const int d2 = ver.asInt(QStringLiteral("d")), t2 = ver.asInt(QStringLiteral("t"));
        refuse = d2 > build_date || (d2 == build_date && t2 > build_time);
        ver.close();
    }, nullptr);
    if (!ok)
        return false;
    if (refuse) {
        Form23->Timer1->start();
        shell().error(nullptr, QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин."));
        terminate();
    }
    return true;
}

void TForm1::applyAccessGroups(const QString &login)
{
    TForm45 *j = ctx.forms.Form45;
    const SiteConfig &s = ctx.site;
    QMenu *dirs = menu(QStringLiteral("Справочники"));
    QAction *timesheet = entry(QStringLiteral("Табель по времени"));
    QAction *reports = menu(QStringLiteral("Отчеты"))->menuAction();
    const bool acceptor = s.acceptorLogins.contains(login);
    if (acceptor) {
        j->Button1->setEnabled(false);
        j->Button2->setEnabled(false);
        j->Button3->setEnabled(false);
        j->Button5->setEnabled(true);
    } else {
        j->Button1->setEnabled(true);
        j->Button2->setEnabled(true);
        j->Button3->setEnabled(true);
        j->Button5->setEnabled(s.fullLogins.contains(login));
    }
    dirs->setEnabled(!acceptor);
    dirs->menuAction()->setEnabled(!acceptor);
    timesheet->setEnabled(!acceptor);
    reports->setEnabled(!acceptor);
    const bool readonly = s.readonlyLogins.contains(login);
    for (QWidget *w : std::initializer_list<QWidget *>{j->RadioButton1, j->RadioButton2, j->RadioButton3,
                                                       j->RadioButton4, j->CBox1, j->Button8, j->DBGrid2, j->DateT})
        w->setEnabled(!readonly);
    if (readonly) {
        j->Button1->setEnabled(false);
        j->Button2->setEnabled(false);
        j->Button3->setEnabled(false);
        dirs->setEnabled(false);
        dirs->menuAction()->setEnabled(false);
        timesheet->setEnabled(false);
    }
}

void TForm1::ClearDatabaseClick()
{
    if (!shell().question(this, QStringLiteral("Внимание"),
                          QStringLiteral("Будут удалены все заявки, записи журнала, табель, складские остатки, "
                                         "приходы и закупки. Справочники останутся. Очистить базу?"),
                          Shell::Icon::Warning))
        return;
    TDataModule6 &dm = *DataModule6;
    dm.action([&] {
        dm.Control.close();
        dm.Control.setSql(QStringLiteral(
            "SELECT truncate_tables('mnf_app');\n"
            "truncate table mnf_proc_tech.tp_operation;truncate table accounts_dep.smena;truncate table "
            "accounts_dep.h_tabel;truncate table accounts_dep.person_temp;SELECT "
            "truncate_tables('stk_stocks');SELECT truncate_tables('stk_purchase');"));
        dm.Control.open();
        dm.Control.close();
    }, this);
}

void TForm1::ExitClick() { reject(); }
