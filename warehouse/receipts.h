#pragma once
#include "ui/editform.h"
#include "ui/listform.h"
#include "ui/rowediting.h"

class DateEdit;
class NumEdit;
class QLabel;
class QLineEdit;
class TableLookup;
class TForm38;
class TForm40;
class TForm65;

// "Склад ТМЦ (36)": stock of the raw-material and blank warehouses; "Приход" opens the receipt
// orders, "Расход" the issue rows of reserved order lines.
class TForm36 : public Form {
    Q_OBJECT
public:
    explicit TForm36(AppContext &ctx, QWidget *parent = nullptr);
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Приход"
    QPushButton *Button2;  // "Расход"
    QPushButton *Button3;  // "Выход"
    void Button1Click();
    void Button2Click();

private:
    AppContext &m_ctx;
};

// "Ведение приходных ордеров (39)": an order header. An order with accepted lines keeps its
// warehouse.
class TForm39 : public EditForm {
    Q_OBJECT
public:
    explicit TForm39(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // number
    DateEdit *DateTimePicker1;
    QLineEdit *Edit2;  // accompanying document, digits
    TableLookup *cb_jur_person;
    TableLookup *cb_department;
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
class TForm37 : public ListForm {
    Q_OBJECT
public:
    explicit TForm37(AppContext &ctx, QWidget *parent = nullptr);
    TForm39 *Form39;
    TForm38 *Form38 = nullptr;
    void Button3Click() override;
    void DBGridEh1DblClick() override;
    void TitleClick(const QString &field);
    // Opens the current order's lines.
    void LinesButtonClick();
};

// "Ведение спецификаций (38)": one order's lines; double-click accepts a line into stock.
class TForm38 : public Form, public RowLister {
    Q_OBJECT
public:
    TForm38(AppContext &ctx, QWidget *parent = nullptr);
    qint64 cur_stock_in = 0;
    Dataset *spec_in;
    QLabel *LabelHeader;
    DBGridEh *DBGridEh1;
    QPushButton *ButtonRequests;  // "Заявка"
    QPushButton *Button1;         // "Добавить"
    QPushButton *Button3;         // "Удалить"
    QPushButton *Button4;         // "Выход"
    TForm40 *Form40;
    TForm65 *Form65 = nullptr;

    // Shows the order the order list is on.
    void showOrder(const Dataset &order);
    void DBGridEh1DblClick();
    void Button1Click();
    void Button2Click();  // change the current line (no button shows it)
    void Button3Click();
    void RequestsButtonClick();

    Dataset &listedRows() override { return *spec_in; }
    void changeClick() override { Button2Click(); }

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
};

// "Ведение спецификации (40)": a receipt line; the item from the catalogue (picker mode 4, no
// blanks). A line may come free (price 0), never empty (quantity 0).
class TForm40 : public Form, public RowEditor {
    Q_OBJECT
public:
    TForm40(AppContext &ctx, TForm38 *lines, QWidget *parent = nullptr);
    QLineEdit *Edit2;      // item
    QPushButton *ButtonItem;
    QLabel *Label5;        // unit
    NumEdit *Edit3;        // quantity
    NumEdit *Edit4;        // price
    QPushButton *Button1;  // "Записать"
    QPushButton *Button2;  // "Отмена"
    qint64 item_id = 0, msm_id = 0, line_id = 0;
    sql::RowVersion line_version;  // of the line being changed, as the lines window read it

    void ItemButtonClick();
    void Button1Click();

    const char *editedTable() const override { return "stk_stocks.spec_in"; }
    bool changesRows() const override { return true; }
    qint64 editedRowId() const override { return Tag == 1 ? 0 : line_id; }
    void saveClick() override { Button1Click(); }

private:
    AppContext &m_ctx;
    TForm38 *m_lines;
};
