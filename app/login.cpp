/*
 * Builds the login dialog and turns the typed account into a database connection before handing
 * control to the main form. The command-line arguments in the shared context decide, through
 * server(), database() and dataSource(), whether connectionStringFor builds the server form or the
 * data-source form. Each activation checks the build stamp through the main form and, in the
 * server form, shows the target. Button1Click fills the shared session, looks the user up in
 * dm.user, opens the user's own connection, applies the access groups and runs the main form
 * modally. Cancelling and a finished login both end in m_main->terminate().
 */
#include "app/login.h"

#include "app/mainwindow.h"
#include "app/styles.h"
#include "core/connstrings.h"
#include "core/datamodule.h"
#include "ui/context.h"
#include "ui/guard.h"
#include "ui/shell.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TForm23::TForm23(AppContext &ctx, TForm1 *main) : Form(nullptr), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("Form23"));
    setWindowTitle(QStringLiteral("Авторизация"));
    Label1 = new QLabel(QStringLiteral("Логин"), this);
    Edit1 = new QLineEdit(this);
    Label2 = new QLabel(QStringLiteral("Пароль"), this);
    Edit2 = new QLineEdit(this);
    Edit2->setEchoMode(QLineEdit::Password);
    // The field starts with the site's access code, which Button1Click swaps for the built-in
    // account.
    Edit2->setText(ctx.site.accessCode);
    Label3 = new QLabel(this);
    Label4 = new QLabel(QStringLiteral("Стиль"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    ComboBox1->addItems(styles::available());
    ComboBox1->setCurrentIndex(-1);
    Button1 = new QPushButton(QStringLiteral("Вход"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Timer1 = new QTimer(this);
    // Single shot, 5.5 s after a start; its timeout ends the application through Timer1Timer.
    Timer1->setInterval(5500);
    Timer1->setSingleShot(true);

    auto *g = new QGridLayout(this);
    g->addWidget(Label1, 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(Label2, 1, 0);
    g->addWidget(Edit2, 1, 1);
    g->addWidget(Label4, 2, 0);
    g->addWidget(ComboBox1, 2, 1);
    g->addWidget(Label3, 3, 0, 1, 2);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Button1);
    b->addWidget(Button2);
    g->addLayout(b, 4, 0, 1, 2);
    Edit1->setMinimumWidth(220);

    connect(Button1, &QPushButton::clicked, this, &TForm23::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm23::Button2Click);
    // activated fires only on a user's choice, so the index set in FormActivate never re-applies
    // or re-saves a style.
    connect(ComboBox1, &QComboBox::activated, this, &TForm23::ComboBox1Change);
    connect(Timer1, &QTimer::timeout, this, &TForm23::Timer1Timer);
    finishSetup();
}

QString TForm23::server() const
{
    const QStringList &a = m_ctx.args;
    // {"srv","db"} gives "srv"; {"srv",""} gives an empty server; a third argument is ignored.
    return a.size() >= 2 && !a.at(0).isEmpty() && !a.at(1).isEmpty() ? a.at(0) : QString();
}

QString TForm23::database() const
{
    const QStringList &a = m_ctx.args;
    return a.size() >= 2 && !a.at(0).isEmpty() && !a.at(1).isEmpty() ? a.at(1) : QString();
}

QString TForm23::dataSource() const
{
    const QStringList &a = m_ctx.args;
    // With {"a","b","c"} this is empty, but connectionStringFor then takes the server form anyway.
    if (a.isEmpty())
        return QString::fromLatin1(connstrings::kDefaultDataSource);
    if (a.size() == 1)
        return a.at(0);
    return QString();  // two arguments, one of them empty: an empty data source name
}

QString TForm23::connectionStringFor(const QString &user, const QString &password) const
{
    if (!server().isEmpty() && !database().isEmpty())
        return connstrings::driverForm(server(), database(), user, password, m_ctx.site.port);
    return connstrings::dataSourceForm(dataSource(), user, password);
}

// A failed CheckBuildStamp sets the flag, the next activation only clears it, and the one after
// that checks again.
void TForm23::FormActivate()
{
    // After a failed check its own message box hands the activation back: no second report.
    if (m_skipNextCheck)
        m_skipNextCheck = false;
    else if (m_main && !m_main->CheckBuildStamp())
        m_skipNextCheck = true;
    if (!server().isEmpty() && !database().isEmpty()) {
        Label3->setText(QStringLiteral("Сервер: ") + server() + QStringLiteral(", БД: ") + database());
        setWindowTitle(QStringLiteral("Авторизация (build: %1.%2)")
                           .arg(m_main ? m_main->build_date : 0)
                           .arg(m_main ? m_main->build_time : 0));
        // the title bar shows the whole caption: room for the text, the icon and the close box
        const int need = fontMetrics().horizontalAdvance(windowTitle()) + 140;
        // The width only grows: a 300-px caption needs 440, so a 400-px window is fixed at 440 and
        // re-centred.
        if (need > width()) {
            setFixedWidth(need);
            centreOnScreen(this);
        }
    }
    // An active style missing from the list gives -1, which clears the selection.
    ComboBox1->setCurrentIndex(ComboBox1->findText(styles::active()));
}

void TForm23::FormShow()
{
    // Ask for the focus: without a window manager nothing else would activate the window.
    activateWindow();
}

void TForm23::ComboBox1Change()
{
    const QString name = ComboBox1->currentText();
    if (name.isEmpty())
        return;
    if (styles::apply(name))
        styles::writeStyleFile(name);
}

void TForm23::Button2Click()
{
    // The base reject is called directly because the overridden reject() leads back here.
    QDialog::reject();
    m_main->terminate();
}

void TForm23::Timer1Timer() { m_main->terminate(); }

void TForm23::Button1Click()
{
    Session &s = m_ctx.session;
    TDataModule6 &dm = *m_ctx.dm;
    s.cur_smena = 1;
    s.user_login = Edit1->text().trimmed();
    s.user_password = Edit2->text().trimmed();
    // The comparison is on the trimmed password; an empty access code never switches to the
    // built-in account.
    if (!m_ctx.site.accessCode.isEmpty() && s.user_password == m_ctx.site.accessCode) {
        s.user_login = QStringLiteral("sys");
        s.user_password = m_ctx.site.sysPassword;
    }

    auto lookUp = [&] {
        // Closed first so that open() runs with this login; with no matching row both ids become
        // 0.
        dm.user.close();
        dm.user.setParam(QStringLiteral("s_name"), s.user_login);
        dm.user.open();
        s.user_id = dm.user.isEmpty() ? 0 : dm.user.asKey(QStringLiteral("id"));
        s.person_id = dm.user.isEmpty() ? 0 : dm.user.asKey(QStringLiteral("id_person"));
        dm.user.close();
    };
    // Without a start-up connection the lookup waits for the user's own connection.
    const bool lookedUpBefore = dm.isConnected();
    // With a start-up connection a failed lookup ends the click here, before any connection is
    // opened, and the window stays open.
    if (lookedUpBefore && !guard(lookUp))
        return;

    const bool driverForm = !server().isEmpty() && !database().isEmpty();
    m_main->setWindowTitle(driverForm
        ? QStringLiteral("PLENOR.ERP (сервер: ") + server() + QStringLiteral(", БД: ") + database() + QLatin1Char(')')
        : QStringLiteral("PLENOR.ERP (Data Source: ") + dataSource() + QLatin1Char(')'));
    if (!dm.openConnection(connectionStringFor(s.user_login, s.user_password))) {
        shell().error(this, driverForm
            ? QStringLiteral("Подключение к БД отсутсвует (сервер: ") + server() + QStringLiteral(", БД: ") + database() + QLatin1Char(')')
            : QStringLiteral("Подключение к БД отсутсвует (Data Source: ") + dataSource() + QLatin1Char(')'));
        m_main->terminate();
        return;
    }
    // A lookup that had to wait does not block the login when it fails: the session goes on with
    // both ids 0.
    if (!lookedUpBefore && !guard(lookUp)) {
        s.user_id = 0;
        s.person_id = 0;
    }

    m_main->applyAccessGroups(s.user_login);
    for (Dataset *d : {&dm.Smena1, &dm.Smena2, &dm.Smena3, &dm.Smena4})
        d->setParam(QStringLiteral("OK"), QStringLiteral("ta"));

    // Hidden while the main form runs modally; once it returns the login window closes and the
    // application ends.
    hide();
    m_main->showModal(nullptr);
    close();
    m_main->terminate();
}
