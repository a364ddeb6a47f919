#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class DateEdit;
class NumEdit;
class QLabel;
class QLineEdit;
class TableLookup;
class TForm42;
class TForm44;

// "Ведение данных (43)": an order header; customer and executor come from their directories
// (pickers, mode 43) and stay from one "Добавить" to the next.
class TForm43 : public EditForm {
    Q_OBJECT
public:
    explicit TForm43(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // customer
    QPushButton *ButtonJp;
    QLineEdit *Edit2;  // executor
    QPushButton *ButtonPerson;
    DateEdit *DateTimePicker1;  // production date
    DateEdit *DateTimePicker2;  // shipping date
    qint64 doc_person_id = 0;
    qint64 doc_jp_id = 0;
    enum { ModeChange = 0, ModeAdd = 1 };

    void JpButtonClick();
    void PersonButtonClick();

protected:
    bool complete() const override;
    bool confirmed() override;
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
};

// "Заявки в производство (41)": the production orders, newest first.
class TForm41 : public ListForm {
    Q_OBJECT
public:
    explicit TForm41(AppContext &ctx, QWidget *parent = nullptr);
    TForm43 *Form43;
    TForm42 *Form42;
    void Button3Click() override;
    void DBGridEh1DblClick() override;
};

// "Ведение данных (42)": one order's lines; a line is never changed after entry, only deleted
// while nothing is reserved for it (pink), or when it is stranded without its process.
class TForm42 : public Form {
    Q_OBJECT
public:
    TForm42(AppContext &ctx, QWidget *parent = nullptr);
    qint64 doc_id = 0;
    Dataset *lines;
    QLabel *LabelHeader;
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Добавить"
    QPushButton *Button2;  // "Удалить"
    QPushButton *Button3;  // "Выход"
    TForm44 *Form44;

    // Shows the lines of the order the order list is on.
    void showOrder(const Dataset &order);
    void Button1Click();
    void Button2Click();

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
};

// "Ведение данных (44)": a new line; the product from the catalogue (picker mode 5, one row per
// process: the row chosen decides the line's source material). Lines are never changed.
class TForm44 : public Form, public RowEditor {
    Q_OBJECT
public:
    TForm44(AppContext &ctx, TForm42 *lines, QWidget *parent = nullptr);
    QGroupBox *GroupBox1;
    QLineEdit *Edit2;  // product
    QPushButton *ButtonItem;
    QLabel *DBText1;   // cost price
    NumEdit *Edit3;    // quantity
    QLabel *Label2;    // unit
    TableLookup *LCB_ral;
    NumEdit *Edit1;    // price
    QPushButton *Button1;  // "Записать"
    QPushButton *Button2;  // "Отмена"
    qint64 ii_id = 0, gds_id = 0;
    int ral_flag = 0;
    QString cost_price;  // as read for the chosen product

    // Empty boxes, no paint, for the order the line list shows.
    void clearForAdd(qint64 orderId);
    void ItemButtonClick();
    void Button1Click();

    const char *editedTable() const override { return "mnf_app.app_spec"; }
    bool changesRows() const override { return false; }
    qint64 editedRowId() const override { return 0; }
    void saveClick() override { Button1Click(); }

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    TForm42 *m_lines;
};
