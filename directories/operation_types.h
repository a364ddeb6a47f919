#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;

// "Ведение оераций": one operation type.
class TForm9 : public EditForm {
    Q_OBJECT
public:
    explicit TForm9(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // name (required)
    QLineEdit *Edit2;  // description
    enum { ModeAdd = 1, ModeChange = 2 };
};

// "Операции": the operation types; a picker for the operation window (any non-zero mode).
class TForm8 : public ListForm {
    Q_OBJECT
public:
    explicit TForm8(AppContext &ctx, QWidget *parent = nullptr);
    TForm9 *Form9;
    void FormActivate() override;
};
