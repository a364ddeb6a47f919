#pragma once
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

protected:
    bool complete() const override;
    void write() override;
    void closeLookups() override;
};

// "Должности": the positions.
class TForm26 : public ListForm {
    Q_OBJECT
public:
    explicit TForm26(AppContext &ctx, QWidget *parent = nullptr);
    void Button1Click() override;
    void Button3Click() override;

protected:
    void changeRow() override;
};
