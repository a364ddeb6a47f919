#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;

// "Ведение контрагентов": one contractor.
class TForm14 : public EditForm {
    Q_OBJECT
public:
    explicit TForm14(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *Edit1;  // full name (required)
    QLineEdit *Edit2;  // short name
    QLineEdit *Edit3;  // ИНН
    QLineEdit *Edit4;  // ОГРН
    enum { ModeChange = 0, ModeAdd = 1 };
};

// "Контрагенты": the contractors; a picker for the order header (43) and the purchase request (61).
class TForm34 : public ListForm {
    Q_OBJECT
public:
    explicit TForm34(AppContext &ctx, QWidget *parent = nullptr);
    TForm14 *Form14;
};
