#pragma once
#include "ui/form.h"

class Dataset;
class DBGridEh;
class QLineEdit;
class QPushButton;
struct AppContext;

// "Заявки в производство (55)": every order line with its need and the free stock of its
// material and paint; double-click reserves the line, raising a production sub-order for blanks
// that are short. "На склад" starts an order for production to stock.
class TForm55 : public Form {
    Q_OBJECT
public:
    TForm55(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *app_spec;
    DBGridEh *DBGridEh1;
    QPushButton *ButtonReset;  // "Очистить работы", shown when opened from the journal
    QPushButton *Button1;      // "На склад"
    QLineEdit *Edit1;
    QPushButton *Button2;      // "Выход"

    static QString listSql();
    void DBGridEh1DblClick();
    void Button1Click();
    void ButtonResetClick();
    void applyAccess(const Session &s) override;

private:
    void reread();
    AppContext &m_ctx;
};

// "Резерв ТМЦ (48)": the lines of one product (the shared app_spec dataset, parameter ii_id);
// "Резерв" reserves the current line, without raising sub-orders.
class TForm48 : public Form {
    Q_OBJECT
public:
    TForm48(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // product
    QLineEdit *Edit2;  // material
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Резерв"
    QPushButton *Button2;  // "Выход"

    // Opens the product's lines (as the current-production view does) and shows them.
    void showProduct(qint64 productId);
    void Button1Click();

private:
    AppContext &m_ctx;
};
