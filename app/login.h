#pragma once
#include "ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
struct AppContext;
class TForm1;

// "Авторизация": the login window, the application's main window until the user leaves.
class TForm23 : public Form {
    Q_OBJECT
public:
    // Not a child of the main window: it is the application's main window until the login.
    TForm23(AppContext &ctx, TForm1 *main);

    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *Edit1;  // login
    QLineEdit *Edit2;  // password, pre-filled with the access code
    QComboBox *ComboBox1;  // styles
    QPushButton *Button1;  // "Вход"
    QPushButton *Button2;  // "Отмена"
    QTimer *Timer1;        // forced exit after a refused build stamp

    void FormActivate() override;
    void FormShow() override;
    void Button1Click();
    void Button2Click();
    // Esc or the close box: the login window is the application's main window, so this ends it.
    void reject() override { Button2Click(); }
    void ComboBox1Change();
    void Timer1Timer();

    // Server and database from the command line (both empty unless two arguments are given
    // and neither is empty), or the data source name.
    QString server() const;
    QString database() const;
    QString dataSource() const;
    // The connection string the login opens for the typed account.
    QString connectionStringFor(const QString &user, const QString &password) const;

private:
    AppContext &m_ctx;
    TForm1 *m_main;
    bool m_skipNextCheck = false;
};
