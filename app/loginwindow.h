#pragma once
#include "ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
struct AppContext;
class MainWindow;

// "Авторизация": the login window, the application's main window until the user leaves.
class LoginWindow : public Form {
    Q_OBJECT
public:
    // Not a child of the main window: it is the application's main window until the login.
    LoginWindow(AppContext &ctx, MainWindow *main);

    QLabel *loginLabel, *passwordLabel, *serverLabel, *styleLabel;
    QLineEdit *loginBox;  // login
    QLineEdit *passwordBox;  // password, pre-filled with the access code
    QComboBox *styleBox;        // styles
    QPushButton *loginButton;   // "Вход"
    QPushButton *cancelButton;  // "Отмена"
    QTimer *exitTimer;          // forced exit after a refused build stamp

    void windowActivated() override;
    void windowShown() override;
    void logIn();
    void cancelLogin();
    // Esc or the close box: the login window is the application's main window, so this ends it.
    void reject() override { cancelLogin(); }
    void chooseStyle();
    void exitAfterRefusal();

    // Server and database from the command line (both empty unless two arguments are given
    // and neither is empty), or the data source name.
    QString server() const;
    QString database() const;
    QString dataSource() const;
    // The connection string the login opens for the typed account.
    QString connectionStringFor(const QString &user, const QString &password) const;

private:
    AppContext &m_ctx;
    MainWindow *m_main;
    bool m_skipNextCheck = false;
};
