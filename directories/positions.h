#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;
class TableLookup;

// "Ведение должностей": one position.
class TForm27 : public EditForm {
    Q_OBJECT
public:
    explicit TForm27(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // name (required)
    QLineEdit *Edit2;  // description
    TableLookup *p_department;
    enum { ModeChange = 0, ModeAdd = 1 };
};

// "Должности": the positions.
class TForm26 : public ListForm {
    Q_OBJECT
public:
    explicit TForm26(AppContext &ctx, QWidget *parent = nullptr);
    TForm27 *Form27;
};
