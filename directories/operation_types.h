#pragma once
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

protected:
    bool complete() const override;
    void write() override;

public:
    void FormShow() override;
};

// "Операции": the operation types; a picker for the operation window (any non-zero mode).
class TForm8 : public ListForm {
    Q_OBJECT
public:
    explicit TForm8(AppContext &ctx, QWidget *parent = nullptr);
    void Button1Click() override;
    void Button3Click() override;

    void FormActivate() override;

protected:
    void changeRow() override;
};
