#pragma once
#include "ui/form.h"

class Dataset;
class DataGrid;
class LookupCombo;
class QLineEdit;
class QPushButton;
struct AppContext;
class IssueWarehousePicker;

// "Потребность ТМЦ (47)": the warehouse issue rows of reserved lines (the shared spec_out
// dataset). Each row gets its warehouse ("Склад отгрузки" cell button); "Отгрузить" launches the
// row's line into work.
class IssueRowsWindow : public Form {
    Q_OBJECT
public:
    IssueRowsWindow(AppContext &ctx, QWidget *parent = nullptr);
    DataGrid *rowsGrid;
    QPushButton *issueButton;  // "Отгрузить"
    QLineEdit *bottomBox;
    QPushButton *exitButton;   // "Выход"
    IssueWarehousePicker *warehousePicker;

    // Opened by the stock view: the list read afresh.
    void openRows(QWidget *opener);
    void issueRow();
    void chooseWarehouse();

protected:
    void done(int r) override;

private:
    void reread();
    AppContext &m_ctx;
};

// "Выбор склада отгрузки (57)": the warehouses holding the row's item, with their free stock
// (this row's own reservation counted where it is booked).
class IssueWarehousePicker : public Form {
    Q_OBJECT
public:
    IssueWarehousePicker(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *warehouses;
    LookupCombo *warehouseBox;
    QPushButton *chooseButton;  // "Выбрать"
    QPushButton *exitButton;    // "Выход"
    qint64 spec_out_id = 0;

    // Reads the warehouses for an issue row.
    void openFor(qint64 issueRowId);
    void chooseWarehouse();

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
};
