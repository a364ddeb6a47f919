#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;
class TableLookup;

// "Работники": one person, the full name composed from its three parts.
class EmployeeEditor : public EditForm {
    Q_OBJECT
public:
    explicit EmployeeEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *surnameBox;     // surname
    QLineEdit *firstNameBox;   // first name
    QLineEdit *patronymicBox;  // patronymic
    TableLookup *departmentBox;
    TableLookup *positionBox;
    TableLookup *roleBox;
    enum { ModeAdd = 1, ModeChange = 2 };

protected:
    void addColumns(sql::Statement &st) const override;
};

// "Список рабочих (5)": the employees; a person picker for shift work entry (11), the order
// header (43) and the purchase request (61).
class EmployeesWindow : public ListForm {
    Q_OBJECT
public:
    explicit EmployeesWindow(AppContext &ctx, QWidget *parent = nullptr);
    EmployeeEditor *employeeEditor;
    void addRow() override;
    void deleteRow() override;
    void windowActivated() override;

protected:
    void changeRow() override;
};
