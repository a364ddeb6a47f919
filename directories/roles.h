#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QCheckBox;
class QLineEdit;

// "Ведение ролей (58)": one role; saving it active stamps d_begin, inactive d_end.
class RoleEditor : public EditForm {
    Q_OBJECT
public:
    explicit RoleEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *systemNameBox;  // system name
    QLineEdit *nameBox;        // display name
    QCheckBox *activeCheck;    // "Активна"
    enum { ModeAdd = 0, ModeChange = 1 };

protected:
    void clearFields() override;
    void loadFields(const Dataset &row) override;
    void addColumns(sql::Statement &st) const override;
};

// The roles list behaviour shared by the plain list and the administration list: add and change
// through the role editor, delete refused while persons hold the role.
class RolesList : public ListForm {
    Q_OBJECT
public:
    RolesList(AppContext &ctx, const QString &title, const QList<GridColumn> &columns, QWidget *parent);
    RoleEditor *roleEditor;
    void deleteRow() override;
};

// "Роли" under "Справочники" → "Роли".
class RolesWindow : public RolesList {
    Q_OBJECT
public:
    explicit RolesWindow(AppContext &ctx, QWidget *parent = nullptr);
};

// "Роли" under "Администрарование": opens the roles whenever it becomes active.
class RoleAdministrationWindow : public RolesList {
    Q_OBJECT
public:
    explicit RoleAdministrationWindow(AppContext &ctx, QWidget *parent = nullptr);

    void windowActivated() override;

protected:
    void done(int r) override;
};
