#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class DateEdit;
class NumEdit;
class QLabel;
class QLineEdit;
class TForm61;
class TForm62;
class TForm63;

// "Завки на закупку (60)": purchase requests, newest first, with their total.
class TForm60 : public ListForm {
    Q_OBJECT
public:
    explicit TForm60(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *purchase_doc;
    TForm61 *Form61;
    TForm62 *Form62;
    void Button3Click() override;
    void DBGridEh1DblClick() override;
    void LinesButtonClick();
};

// "Ведение данных (61)": a request header; the supplier and the employee are picked from the
// directories (mode 61) and offered again next time; a new request is due tomorrow.
class TForm61 : public EditForm {
    Q_OBJECT
public:
    explicit TForm61(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // supplier
    QPushButton *ButtonSupplier;
    DateEdit *DateTimePicker1;
    QLineEdit *Edit2;  // employee
    QPushButton *ButtonPerformer;
    qint64 supplier_id = 0;
    qint64 performer_id = 0;
    enum { ModeChange = 0, ModeAdd = 1 };

    void SupplierButtonClick();
    void PerformerButtonClick();

protected:
    bool complete() const override;
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
};

// "Заявка на закупку (62)": one request's lines; double-click toggles "Оформление" ⇄ "Закупка".
class TForm62 : public Form {
    Q_OBJECT
public:
    TForm62(AppContext &ctx, TForm60 *list, QWidget *parent = nullptr);
    qint64 cur_purchase_doc = 0;
    Dataset *purchase_spec;
    QLabel *LabelHeader;
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Добавить"
    QPushButton *Button3;  // "Удалить"
    QPushButton *Button4;  // "Выход"
    TForm63 *Form63;

    void showRequest(const Dataset &request);
    void DBGridEh1DblClick();
    void Button1Click();
    void Button3Click();

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    TForm60 *m_list;
};

// "Закупка (63)": a new request line, one per item and request.
class TForm63 : public Form, public RowEditor {
    Q_OBJECT
public:
    TForm63(AppContext &ctx, TForm62 *lines, QWidget *parent = nullptr);
    QLineEdit *Edit2;  // item
    QPushButton *ButtonItem;
    QLabel *Label2;    // unit
    NumEdit *Edit3;    // quantity
    NumEdit *Edit1;    // price
    QPushButton *Button1;
    QPushButton *Button2;
    qint64 item_id = 0;

    void ItemButtonClick();
    void Button1Click();

    const char *editedTable() const override { return "stk_purchase.purchase_spec"; }
    bool changesRows() const override { return false; }
    qint64 editedRowId() const override { return 0; }
    void saveClick() override { Button1Click(); }

private:
    AppContext &m_ctx;
    TForm62 *m_lines;
};

// "Заявки на закупку (65)": lines in "Закупка" of every request; the selected ones are taken into
// the receipt order open in the lines window.
class TForm65 : public Form {
    Q_OBJECT
public:
    explicit TForm65(AppContext &ctx, QWidget *parent = nullptr);
    qint64 cur_stock_in = 0;
    Dataset *purchase_spec;
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Выбрать"
    QPushButton *Button2;  // "Выход"
    void Button1Click();
    void FormShow() override;

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
};
