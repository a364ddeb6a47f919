#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TableLookup;

// "Ведение подразделений (31)": one department; a warehouse when "Склад" is checked, its type
// code being the position of the type name in the list (-1 for a plain department).
class TForm31 : public EditForm {
    Q_OBJECT
public:
    explicit TForm31(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // name (required)
    QLineEdit *Edit2;  // note
    TableLookup *p_department;  // parent, over its own table cb_department
    QCheckBox *CheckBox1;       // "Склад"
    QLabel *LabelType;
    QComboBox *type_combo;
    enum { ModeChange = 0, ModeAdd = 1 };

    void CheckBox1Click();
    // Shows a type code: 0..2 checks "Склад" and selects the type, anything else unchecks.
    void setType(int code);
    int typeCode() const;  // -1 when not a warehouse

protected:
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
};

// "Подразделения (30)": departments and warehouses.
class TForm30 : public ListForm {
    Q_OBJECT
public:
    explicit TForm30(AppContext &ctx, QWidget *parent = nullptr);
    TForm31 *Form31;
};
