#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QCheckBox;
class QLineEdit;

// "Ведение ролей (58)": one role; saving it active stamps d_begin, inactive d_end.
class TForm58 : public EditForm {
    Q_OBJECT
public:
    explicit TForm58(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;     // system name
    QLineEdit *Edit2;     // display name
    QCheckBox *CheckBox1; // "Активна"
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
    TForm58 *Form58;
    void Button3Click() override;
};

// "Роли" under "Справочники" → "Роли".
class TForm32 : public RolesList {
    Q_OBJECT
public:
    explicit TForm32(AppContext &ctx, QWidget *parent = nullptr);
};

// "Роли" under "Администрарование": opens the roles whenever it becomes active.
class TForm35 : public RolesList {
    Q_OBJECT
public:
    explicit TForm35(AppContext &ctx, QWidget *parent = nullptr);

    void FormActivate() override;

protected:
    void done(int r) override;
};
