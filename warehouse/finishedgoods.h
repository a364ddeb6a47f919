#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class DateEdit;
class QLabel;
class TableLookup;
class TForm51;
class TForm53;

// "Склад ГП (50)": stock of the finished-goods and blank warehouses with its cost shares;
// "Приход" opens the finished-goods receipt orders.
class TForm50 : public Form {
    Q_OBJECT
public:
    explicit TForm50(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *stock;
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Приход"
    QPushButton *Button2;  // "Выход"
    void Button1Click();

private:
    AppContext &m_ctx;
};

// "Приход (54)": a new finished-goods receipt order: date, producing department, warehouse.
class TForm54 : public EditForm {
    Q_OBJECT
public:
    explicit TForm54(AppContext &ctx, QWidget *parent = nullptr);
    DateEdit *DateT;
    TableLookup *lcb_dep_from;
    TableLookup *lcb_stock;

protected:
    bool complete() const override;
    void clearFields() override;
    void addColumns(sql::Statement &st) const override;
};

// "Приход ГП (51)": finished-goods receipt orders, newest first; an order opens its window.
class TForm51 : public ListForm {
    Q_OBJECT
public:
    explicit TForm51(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *stock_in;
    TForm54 *Form54;
    TForm53 *Form53;
    void DBGridEh1DblClick() override;
    void Button3Click() override;
    void FormShow() override;
};

// "Приход готовой продукци (53)": one order. With lines it only shows them; empty, it offers the
// finished order lines not yet received: "Принять" chooses one, "Принять все" all, "Сохранить"
// receives the chosen ones into the order.
class TForm53 : public Form {
    Q_OBJECT
public:
    TForm53(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *spec_in;
    Dataset *app_spec_in;
    QLabel *LabelDep;
    QLabel *LabelStock;
    QLabel *LabelDate;
    DBGridEh *DBGridEh1;  // received lines
    DBGridEh *DBGridEh2;  // candidates
    QPushButton *Button1;  // "Принять"
    QPushButton *Button2;  // "Принять все"
    QPushButton *Button3;  // "Сохранить"
    QPushButton *Button4;  // "Отмена"
    qint64 order_id = 0;

    // Shows the order the list is on, in view or receipt mode.
    void showOrder(const Dataset &order);
    bool receiptMode() const { return m_receipt; }
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    bool m_receipt = false;
};
