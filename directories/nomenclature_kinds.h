#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;
class TableLookup;

// "Номенклатура" (edit): one nomenclature kind.
class NomenclatureKindEditor : public EditForm {
    Q_OBJECT
public:
    explicit NomenclatureKindEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *nameBox;  // name (required)
    TableLookup *warehouseBox;  // the kind's warehouse
    enum { ModeChange = 0, ModeAdd = 1 };
};

// "Номенклатура": the nomenclature kinds; the ellipsis column opens the kind's items.
class NomenclatureKindsWindow : public ListForm {
    Q_OBJECT
public:
    explicit NomenclatureKindsWindow(AppContext &ctx, QWidget *parent = nullptr);
    NomenclatureKindEditor *kindEditor;
    // The ellipsis button of the third column: the items of the current kind.
    void showItemsOfKind();
};
