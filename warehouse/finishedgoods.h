#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class DateEdit;
class QLabel;
class TableLookup;
class GoodsReceiptOrdersWindow;
class GoodsReceiptLinesWindow;
class StockMovementsWindow;

// "Склад ГП (50)": stock of the finished-goods and blank warehouses with its cost shares;
// "Приход" opens the finished-goods receipt orders.
class FinishedGoodsWindow : public Form {
    Q_OBJECT
public:
    explicit FinishedGoodsWindow(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *stock;
    DataGrid *stockGrid;
    QPushButton *receiptsButton;  // "Приход"
    QPushButton *movementsButton;  // "Движение" (also the list's context menu)
    QPushButton *exitButton;      // "Выход"
    StockMovementsWindow *movementsWindow = nullptr;
    void openReceipts();
    // The movements of the chosen row's item in its warehouse.
    void openMovements();

private:
    AppContext &m_ctx;
};

// "Приход (54)": a new finished-goods receipt order: date, producing department, warehouse.
class GoodsReceiptOrderEditor : public EditForm {
    Q_OBJECT
public:
    explicit GoodsReceiptOrderEditor(AppContext &ctx, QWidget *parent = nullptr);
    DateEdit *dateEdit;
    TableLookup *departmentBox;
    TableLookup *warehouseBox;

protected:
    bool complete() const override;
    void clearFields() override;
    void addColumns(sql::Statement &st) const override;
};

// "Приход ГП (51)": finished-goods receipt orders, newest first; an order opens its window.
class GoodsReceiptOrdersWindow : public ListForm {
    Q_OBJECT
public:
    explicit GoodsReceiptOrdersWindow(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *stock_in;
    GoodsReceiptOrderEditor *orderEditor;
    GoodsReceiptLinesWindow *linesWindow;
    void openRow() override;
    void deleteRow() override;
    void windowShown() override;
};

// "Приход готовой продукци (53)": one order. With lines it only shows them; empty, it offers the
// finished order lines not yet received: "Принять" chooses one, "Принять все" all, "Сохранить"
// receives the chosen ones into the order.
class GoodsReceiptLinesWindow : public Form {
    Q_OBJECT
public:
    GoodsReceiptLinesWindow(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *spec_in;
    Dataset *app_spec_in;
    QLabel *departmentLabel;
    QLabel *warehouseLabel;
    QLabel *dateLabel;
    DataGrid *receivedGrid;  // received lines
    DataGrid *candidatesGrid;  // candidates
    QPushButton *chooseButton;     // "Принять"
    QPushButton *chooseAllButton;  // "Принять все"
    QPushButton *saveButton;       // "Сохранить"
    QPushButton *cancelButton;     // "Отмена"
    qint64 order_id = 0;

    // Shows the order the list is on, in view or receipt mode.
    void showOrder(const Dataset &order);
    bool receiptMode() const { return m_receipt; }
    void toggleLine();
    void chooseAll();
    void receiveChosen();

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    bool m_receipt = false;
};
