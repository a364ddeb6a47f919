#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class DateEdit;
class NumEdit;
class QLabel;
class QLineEdit;
class PurchaseRequestEditor;
class PurchaseLinesWindow;
class PurchaseLineEditor;

// "Завки на закупку (60)": purchase requests, newest first, with their total.
class PurchaseRequestsWindow : public ListForm {
    Q_OBJECT
public:
    explicit PurchaseRequestsWindow(AppContext &ctx, QWidget *parent = nullptr);
    static QString listSql();
    Dataset *purchase_doc;
    PurchaseRequestEditor *requestEditor;
    PurchaseLinesWindow *linesWindow;
    void deleteRow() override;
    void openRow() override;
    void openLines();
};

// "Ведение данных (61)": a request header; the supplier and the employee are picked from the
// directories (mode 61) and offered again next time; a new request is due tomorrow.
class PurchaseRequestEditor : public EditForm {
    Q_OBJECT
public:
    explicit PurchaseRequestEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *supplierBox;   // supplier
    QPushButton *supplierButton;
    DateEdit *deliveryDateEdit;
    QLineEdit *performerBox;  // employee
    QPushButton *performerButton;
    qint64 supplier_id = 0;
    qint64 performer_id = 0;
    enum { ModeChange = 0, ModeAdd = 1 };

    void chooseSupplier();
    void choosePerformer();

protected:
    bool complete() const override;
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
};

// "Заявка на закупку (62)": one request's lines; double-click toggles "Оформление" ⇄ "Закупка".
class PurchaseLinesWindow : public Form {
    Q_OBJECT
public:
    PurchaseLinesWindow(AppContext &ctx, PurchaseRequestsWindow *list, QWidget *parent = nullptr);
    qint64 cur_purchase_doc = 0;
    Dataset *purchase_spec;
    QLabel *headerLabel;
    DataGrid *linesGrid;
    QPushButton *addButton;     // "Добавить"
    QPushButton *deleteButton;  // "Удалить"
    QPushButton *exitButton;    // "Выход"
    PurchaseLineEditor *lineEditor;

    void showRequest(const Dataset &request);
    void toggleLineState();
    void addLine();
    void deleteLine();

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    PurchaseRequestsWindow *m_list;
};

// "Закупка (63)": a new request line, one per item and request.
class PurchaseLineEditor : public Form, public RowEditor {
    Q_OBJECT
public:
    PurchaseLineEditor(AppContext &ctx, PurchaseLinesWindow *lines, QWidget *parent = nullptr);
    QLineEdit *itemBox;    // item
    QPushButton *itemButton;
    QLabel *unitLabel;     // unit
    NumEdit *quantityBox;  // quantity
    NumEdit *priceBox;     // price
    QPushButton *saveButton;
    QPushButton *cancelButton;
    qint64 item_id = 0;

    void chooseItem();
    void save();

    const char *editedTable() const override { return "stk_purchase.purchase_spec"; }
    bool changesRows() const override { return false; }
    qint64 editedRowId() const override { return 0; }
    void saveRow() override { save(); }

private:
    AppContext &m_ctx;
    PurchaseLinesWindow *m_lines;
};

// "Заявки на закупку (65)": lines in "Закупка" of every request; the selected ones are taken into
// the receipt order open in the lines window.
class PurchaseLinePicker : public Form {
    Q_OBJECT
public:
    explicit PurchaseLinePicker(AppContext &ctx, QWidget *parent = nullptr);
    qint64 cur_stock_in = 0;
    Dataset *purchase_spec;
    DataGrid *linesGrid;
    QPushButton *chooseButton;  // "Выбрать"
    QPushButton *exitButton;    // "Выход"
    void takeChosenLines();
    void windowShown() override;

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
};
