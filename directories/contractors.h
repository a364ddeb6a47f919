#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;

// "Ведение контрагентов": one contractor.
class ContractorEditor : public EditForm {
    Q_OBJECT
public:
    explicit ContractorEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *fullNameBox;  // full name (required)
    QLineEdit *nameBox;      // short name
    QLineEdit *innBox;       // ИНН
    QLineEdit *ogrnBox;      // ОГРН
    enum { ModeChange = 0, ModeAdd = 1 };
};

// "Контрагенты": the contractors; a picker for the order header (43) and the purchase request (61).
class ContractorsWindow : public ListForm {
    Q_OBJECT
public:
    explicit ContractorsWindow(AppContext &ctx, QWidget *parent = nullptr);
    ContractorEditor *contractorEditor;
};
