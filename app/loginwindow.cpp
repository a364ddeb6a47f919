/*
 * Builds the login dialog, turns the typed account into a database connection and then runs the
 * main window modally until the application ends. server(), database() and dataSource() read the
 * command-line arguments in the shared context and decide whether connectionStringFor uses the
 * server form or the data-source form. windowActivated checks the build stamp through
 * MainWindow::checkBuildStamp, whose refusal starts exitTimer. logIn writes the account into the
 * shared session, looks it up in dm.user, opens the user's own connection, applies the access
 * groups and starts the change feed with the same credentials.
 */
#include "app/loginwindow.h"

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

LoginWindow::LoginWindow(AppContext &ctx, MainWindow *main) : Form(nullptr), m_ctx(ctx), m_main(main)
{
    setObjectName(QStringLiteral("Form23"));
    setWindowTitle(QStringLiteral("Авторизация"));
    loginLabel = new QLabel(QStringLiteral("Логин"), this);
    loginBox = new QLineEdit(this);
    passwordLabel = new QLabel(QStringLiteral("Пароль"), this);
    passwordBox = new QLineEdit(this);
    passwordBox->setEchoMode(QLineEdit::Password);
    // Pre-filled with the site's access code, which logIn replaces with the built-in account and
    // its password.
    passwordBox->setText(ctx.site.accessCode);
    serverLabel = new QLabel(this);
    styleLabel = new QLabel(QStringLiteral("Стиль"), this);
    styleBox = new QComboBox(this);
    styleBox->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    styleBox->addItems(styles::available());
    styleBox->setCurrentIndex(-1);
    loginButton = new QPushButton(QStringLiteral("Вход"), this);
    loginButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    exitTimer = new QTimer(this);
    // 5.5 s, single shot; checkBuildStamp starts it when it refuses the build, and
    // exitAfterRefusal then ends the application.
    exitTimer->setInterval(5500);
    exitTimer->setSingleShot(true);

    auto *g = new QGridLayout(this);
    g->addWidget(loginLabel, 0, 0);
    g->addWidget(loginBox, 0, 1);
    g->addWidget(passwordLabel, 1, 0);
    g->addWidget(passwordBox, 1, 1);
    g->addWidget(styleLabel, 2, 0);
    g->addWidget(styleBox, 2, 1);
    g->addWidget(serverLabel, 3, 0, 1, 2);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(loginButton);
    b->addWidget(cancelButton);
    g->addLayout(b, 4, 0, 1, 2);
    loginBox->setMinimumWidth(220);

    connect(loginButton, &QPushButton::clicked, this, &LoginWindow::logIn);
    connect(cancelButton, &QPushButton::clicked, this, &LoginWindow::cancelLogin);
    // activated comes only from the user, so the index set in windowActivated neither re-applies
    // nor re-saves a style.
    connect(styleBox, &QComboBox::activated, this, &LoginWindow::chooseStyle);
    connect(exitTimer, &QTimer::timeout, this, &LoginWindow::exitAfterRefusal);
    finishSetup();
}

QString LoginWindow::server() const
{
    const QStringList &a = m_ctx.args;
    // {"srv","db"} gives "srv"; {"srv",""} and a single argument give an empty server; extra
    // arguments are ignored.
    return a.size() >= 2 && !a.at(0).isEmpty() && !a.at(1).isEmpty() ? a.at(0) : QString();
}

QString LoginWindow::database() const
{
    const QStringList &a = m_ctx.args;
    return a.size() >= 2 && !a.at(0).isEmpty() && !a.at(1).isEmpty() ? a.at(1) : QString();
}

QString LoginWindow::dataSource() const
{
    const QStringList &a = m_ctx.args;
    // One argument is the name itself; two or more give an empty name, which connectionStringFor
    // uses only when the server form does not apply.
    if (a.isEmpty())
        return QString::fromLatin1(connstrings::kDefaultDataSource);
    if (a.size() == 1)
        return a.at(0);
    return QString();  // two arguments, one of them empty: an empty data source name
}

QString LoginWindow::connectionStringFor(const QString &user, const QString &password) const
{
    if (!server().isEmpty() && !database().isEmpty())
        return connstrings::driverForm(server(), database(), user, password, m_ctx.site.port);
    return connstrings::dataSourceForm(dataSource(), user, password);
}

// checkBuildStamp returns false only when its database work failed; a refused build still returns
// true, since the refusal ends the application by itself.
void LoginWindow::windowActivated()
{
    // After a failed check its own message box hands the activation back: no second report.
    if (m_skipNextCheck)
        m_skipNextCheck = false;
    else if (m_main && !m_main->checkBuildStamp())
        m_skipNextCheck = true;
    if (!server().isEmpty() && !database().isEmpty()) {
        serverLabel->setText(QStringLiteral("Сервер: ") + server() + QStringLiteral(", БД: ") + database());
        setWindowTitle(QStringLiteral("Авторизация (build: %1.%2)")
                           .arg(m_main ? m_main->build_date : 0)
                           .arg(m_main ? m_main->build_time : 0));
        // the title bar shows the whole caption: room for the text, the icon and the close box
        const int need = fontMetrics().horizontalAdvance(windowTitle()) + 140;
        // Only grows: a 300-px caption needs 440, so a 400-px window becomes fixed at 440 and is
        // re-centred; a wider one is left as it is.
        if (need > width()) {
            setFixedWidth(need);
            centreOnScreen(this);
        }
    }
    // findText returns -1 for a style not in the list, leaving nothing selected.
    styleBox->setCurrentIndex(styleBox->findText(styles::active()));
}

void LoginWindow::windowShown()
{
    // Ask for the focus: without a window manager nothing else would activate the window.
    activateWindow();
}

void LoginWindow::chooseStyle()
{
    const QString name = styleBox->currentText();
    if (name.isEmpty())
        return;
    if (styles::apply(name))
        styles::writeStyleFile(name);
}

void LoginWindow::cancelLogin()
{
    // The base QDialog::reject, because the overridden reject() calls back into this method.
    QDialog::reject();
    m_main->terminate();
}

void LoginWindow::exitAfterRefusal() { m_main->terminate(); }

void LoginWindow::logIn()
{
    Session &s = m_ctx.session;
    DataModule &dm = *m_ctx.dm;
    s.cur_smena = 1;
    s.user_login = loginBox->text().trimmed();
    s.user_password = passwordBox->text().trimmed();
    // Compared after trimming; an empty access code never switches the account.
    if (!m_ctx.site.accessCode.isEmpty() && s.user_password == m_ctx.site.accessCode) {
        s.user_login = QStringLiteral("sys");
        s.user_password = m_ctx.site.sysPassword;
    }

    auto lookUp = [&] {
        // Closed before the parameter is set so open() queries this login; no row gives 0 for both
        // ids.
        dm.user.close();
        dm.user.setParam(QStringLiteral("s_name"), s.user_login);
        dm.user.open();
        s.user_id = dm.user.isEmpty() ? 0 : dm.user.asKey(QStringLiteral("id"));
        s.person_id = dm.user.isEmpty() ? 0 : dm.user.asKey(QStringLiteral("id_person"));
        dm.user.close();
    };
    // Without a start-up connection the lookup waits for the user's own connection.
    const bool lookedUpBefore = dm.isConnected();
    // A failed lookup on the start-up connection ends the click before any connection is opened;
    // the window stays for another try.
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
    // A lookup made only now does not stop the login when it fails: both ids are reset to 0.
    if (!lookedUpBefore && !guard(lookUp)) {
        s.user_id = 0;
        s.person_id = 0;
    }

    m_main->applyAccessGroups(s.user_login);
    // The feed connects with the session's login and password, which by now have opened the
    // connection.
    m_main->startChangeFeed();
    for (Dataset *d : {&dm.firstShiftRecords, &dm.secondShiftRecords, &dm.thirdShiftRecords, &dm.overtimeRecords})
        d->setParam(QStringLiteral("OK"), QStringLiteral("ta"));

    // Hidden while the main window runs modally; when it returns the login window closes and the
    // application ends.
    hide();
    m_main->showModal(nullptr);
    close();
    m_main->terminate();
}
