#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;
class TableLookup;

// "Работники": one person, the full name composed from its three parts.
class TForm2 : public EditForm {
    Q_OBJECT
public:
    explicit TForm2(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // surname
    QLineEdit *Edit2;  // first name
    QLineEdit *Edit3;  // patronymic
    TableLookup *LCB_department;
    TableLookup *LCB_staffpos;
    TableLookup *LCB_roles;
    enum { ModeAdd = 1, ModeChange = 2 };

protected:
    void addColumns(sql::Statement &st) const override;
};

// "Список рабочих (5)": the employees; a person picker for shift work entry (11), the order
// header (43) and the purchase request (61).
class TForm5 : public ListForm {
    Q_OBJECT
public:
    explicit TForm5(AppContext &ctx, QWidget *parent = nullptr);
    TForm2 *Form2;
    void Button1Click() override;
    void Button3Click() override;
    void FormActivate() override;

protected:
    void changeRow() override;
};
