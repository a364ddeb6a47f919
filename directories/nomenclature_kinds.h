#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;
class TableLookup;

// "Номенклатура" (edit): one nomenclature kind.
class TForm29 : public EditForm {
    Q_OBJECT
public:
    explicit TForm29(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // name (required)
    TableLookup *p_department;  // the kind's warehouse
    enum { ModeChange = 0, ModeAdd = 1 };
};

// "Номенклатура": the nomenclature kinds; the ellipsis column opens the kind's items.
class TForm28 : public ListForm {
    Q_OBJECT
public:
    explicit TForm28(AppContext &ctx, QWidget *parent = nullptr);
    TForm29 *Form29;
    // The ellipsis button of the third column: the items of the current kind.
    void ItemsButtonClick();
};
