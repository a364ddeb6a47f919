#pragma once
#include "ui/form.h"

class Dataset;
class DBGridEh;
class LookupCombo;
class QLineEdit;
class QPushButton;
struct AppContext;
class TForm57;

// "Потребность ТМЦ (47)": the warehouse issue rows of reserved lines (the shared spec_out
// dataset). Each row gets its warehouse ("Склад отгрузки" cell button); "Отгрузить" launches the
// row's line into work.
class TForm47 : public Form {
    Q_OBJECT
public:
    TForm47(AppContext &ctx, QWidget *parent = nullptr);
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Отгрузить"
    QLineEdit *Edit1;
    QPushButton *Button2;  // "Выход"
    TForm57 *Form57;

    // Opened by the stock view: the list read afresh.
    void openRows(QWidget *opener);
    void Button1Click();
    void WarehouseButtonClick();

protected:
    void done(int r) override;

private:
    void reread();
    AppContext &m_ctx;
};

// "Выбор склада отгрузки (57)": the warehouses holding the row's item, with their free stock
// (this row's own reservation counted where it is booked).
class TForm57 : public Form {
    Q_OBJECT
public:
    TForm57(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *stk_id;
    LookupCombo *DBLookupComboboxEh1;
    QPushButton *Button1;  // "Выбрать"
    QPushButton *Button2;  // "Выход"
    qint64 spec_out_id = 0;

    // Reads the warehouses for an issue row.
    void openFor(qint64 issueRowId);
    void Button1Click();

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
};
