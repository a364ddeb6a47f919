#pragma once
#include "ui/editform.h"
#include "ui/listform.h"
#include "ui/rowediting.h"

class DateEdit;
class NumEdit;
class QLabel;
class QLineEdit;
class TableLookup;
class ReceiptLinesWindow;
class ReceiptLineEditor;
class PurchaseLinePicker;
class StockMovementsWindow;

// "Склад ТМЦ (36)": stock of the raw-material and blank warehouses; "Приход" opens the receipt
// orders, "Расход" the issue rows of reserved order lines.
class StockWindow : public Form {
    Q_OBJECT
public:
    explicit StockWindow(AppContext &ctx, QWidget *parent = nullptr);
    DataGrid *stockGrid;
    QPushButton *receiptsButton;  // "Приход"
    QPushButton *issuesButton;    // "Расход"
    QPushButton *movementsButton;  // "Движение" (also the list's context menu)
    QPushButton *exitButton;      // "Выход"
    StockMovementsWindow *movementsWindow = nullptr;
    void openReceipts();
    void openIssues();
    // The movements of the chosen row's item in its warehouse.
    void openMovements();

private:
    AppContext &m_ctx;
};

// "Ведение приходных ордеров (39)": an order header. An order with accepted lines keeps its
// warehouse.
class ReceiptOrderEditor : public EditForm {
    Q_OBJECT
public:
    explicit ReceiptOrderEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *numberBox;    // number
    DateEdit *dateEdit;
    QLineEdit *documentBox;  // accompanying document, digits
    TableLookup *contractorBox;
    TableLookup *warehouseBox;
    enum { ModeChange = 0, ModeAdd = 1 };

protected:
    bool complete() const override;
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
    void write() override;
};

// "Приходные ордера (37)": purchase receipt orders, pink while lines wait for acceptance.
// Finished-goods receipts (blank warehouses) are kept out: their "price" is a line total.
class ReceiptOrdersWindow : public ListForm {
    Q_OBJECT
public:
    explicit ReceiptOrdersWindow(AppContext &ctx, QWidget *parent = nullptr);
    ReceiptOrderEditor *orderEditor;
    ReceiptLinesWindow *linesWindow = nullptr;
    void deleteRow() override;
    void openRow() override;
    void sortByTitle(const QString &field);
    // Opens the current order's lines.
    void openLines();
};

// "Ведение спецификаций (38)": one order's lines; double-click accepts a line into stock.
class ReceiptLinesWindow : public Form, public RowLister {
    Q_OBJECT
public:
    ReceiptLinesWindow(AppContext &ctx, QWidget *parent = nullptr);
    qint64 cur_stock_in = 0;
    Dataset *spec_in;
    QLabel *headerLabel;
    DataGrid *linesGrid;
    QPushButton *requestsButton;  // "Заявка"
    QPushButton *addButton;       // "Добавить"
    QPushButton *deleteButton;    // "Удалить"
    QPushButton *movementsButton;  // "Движение" (also the list's context menu)
    QPushButton *exitButton;      // "Выход"
    ReceiptLineEditor *lineEditor;
    PurchaseLinePicker *purchaseLinePicker = nullptr;
    StockMovementsWindow *movementsWindow = nullptr;

    // Shows the order the order list is on.
    void showOrder(const Dataset &order);
    void acceptLine();
    void addLine();
    void changeLine();  // change the current line (no button shows it)
    void deleteLine();
    void takeFromRequests();
    // The stock movements of the chosen line.
    void openMovements();

    Dataset &listedRows() override { return *spec_in; }
    void changeCurrentRow() override { changeLine(); }

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
};

// "Ведение спецификации (40)": a receipt line; the item from the catalogue (picker mode 4, no
// blanks). A line may come free (price 0), never empty (quantity 0).
class ReceiptLineEditor : public Form, public RowEditor {
    Q_OBJECT
public:
    ReceiptLineEditor(AppContext &ctx, ReceiptLinesWindow *lines, QWidget *parent = nullptr);
    QLineEdit *itemBox;         // item
    QPushButton *itemButton;
    QLabel *unitLabel;          // unit
    NumEdit *quantityBox;       // quantity
    NumEdit *priceBox;          // price
    QPushButton *saveButton;    // "Записать"
    QPushButton *cancelButton;  // "Отмена"
    qint64 item_id = 0, msm_id = 0, line_id = 0;
    sql::RowVersion line_version;  // of the line being changed, as the lines window read it

    void chooseItem();
    void save();

    const char *editedTable() const override { return "stk_stocks.spec_in"; }
    bool changesRows() const override { return true; }
    qint64 editedRowId() const override { return mode == 1 ? 0 : line_id; }
    void saveRow() override { save(); }

private:
    AppContext &m_ctx;
    ReceiptLinesWindow *m_lines;
};
