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
class DepartmentEditor : public EditForm {
    Q_OBJECT
public:
    explicit DepartmentEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *nameBox;  // name (required)
    QLineEdit *descriptionBox;  // note
    TableLookup *parentBox;     // parent, over its own table cb_department
    QCheckBox *warehouseCheck;  // "Склад"
    QLabel *typeLabel;
    QComboBox *typeBox;
    enum { ModeChange = 0, ModeAdd = 1 };

    void toggleWarehouse();
    // Shows a type code: 0..2 checks "Склад" and selects the type, anything else unchecks.
    void setType(int code);
    int typeCode() const;  // -1 when not a warehouse

protected:
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
};

// "Подразделения (30)": departments and warehouses.
class DepartmentsWindow : public ListForm {
    Q_OBJECT
public:
    explicit DepartmentsWindow(AppContext &ctx, QWidget *parent = nullptr);
    DepartmentEditor *departmentEditor;
};
