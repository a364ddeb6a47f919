#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class DateEdit;
class NumEdit;
class QLabel;
class QLineEdit;
class TableLookup;
class OrderLinesWindow;
class OrderLineEditor;

// "Ведение данных (43)": an order header; customer and executor come from their directories
// (pickers, mode 43) and stay from one "Добавить" to the next.
class OrderEditor : public EditForm {
    Q_OBJECT
public:
    explicit OrderEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *customerBox;  // customer
    QPushButton *customerButton;
    QLineEdit *executorBox;  // executor
    QPushButton *executorButton;
    DateEdit *productionDateEdit;  // production date
    DateEdit *shippingDateEdit;    // shipping date
    qint64 doc_person_id = 0;
    qint64 doc_jp_id = 0;
    enum { ModeChange = 0, ModeAdd = 1 };

    void chooseCustomer();
    void chooseExecutor();

protected:
    bool complete() const override;
    bool confirmed() override;
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
};

// "Заявки в производство (41)": the production orders, newest first.
class OrdersWindow : public ListForm {
    Q_OBJECT
public:
    explicit OrdersWindow(AppContext &ctx, QWidget *parent = nullptr);
    OrderEditor *orderEditor;
    OrderLinesWindow *linesWindow;
    void deleteRow() override;
    void openRow() override;
};

// "Ведение данных (42)": one order's lines; a line is never changed after entry, only deleted
// while nothing is reserved for it (pink), or when it is stranded without its process.
class OrderLinesWindow : public Form {
    Q_OBJECT
public:
    OrderLinesWindow(AppContext &ctx, QWidget *parent = nullptr);
    qint64 doc_id = 0;
    Dataset *lines;
    QLabel *headerLabel;
    DataGrid *linesGrid;
    QPushButton *addButton;     // "Добавить"
    QPushButton *deleteButton;  // "Удалить"
    QPushButton *movementsButton;  // "Движение" (also the list's context menu)
    QPushButton *exitButton;    // "Выход"
    OrderLineEditor *lineEditor;

    // Shows the lines of the order the order list is on.
    void showOrder(const Dataset &order);
    void addLine();
    void deleteLine();
    // The stock movements of the chosen line (the warehouse's window).
    void openMovements();

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
};

// "Ведение данных (44)": a new line; the product from the catalogue (picker mode 5, one row per
// process: the row chosen decides the line's source material). Lines are never changed.
class OrderLineEditor : public Form, public RowEditor {
    Q_OBJECT
public:
    OrderLineEditor(AppContext &ctx, OrderLinesWindow *lines, QWidget *parent = nullptr);
    QGroupBox *orderGroup;
    QLineEdit *productBox;   // product
    QPushButton *productButton;
    QLabel *costPriceLabel;  // cost price
    NumEdit *quantityBox;    // quantity
    QLabel *unitLabel;       // unit
    TableLookup *paintBox;
    NumEdit *priceBox;       // price
    QPushButton *saveButton;  // "Записать"
    QPushButton *cancelButton;  // "Отмена"
    qint64 ii_id = 0, gds_id = 0;
    int ral_flag = 0;
    QString cost_price;  // as read for the chosen product

    // Empty boxes, no paint, for the order the line list shows.
    void clearForAdd(qint64 orderId);
    void chooseProduct();
    void save();

    const char *editedTable() const override { return "mnf_app.app_spec"; }
    bool changesRows() const override { return false; }
    qint64 editedRowId() const override { return 0; }
    void saveRow() override { save(); }

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    OrderLinesWindow *m_lines;
};
