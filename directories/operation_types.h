#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;

// "Ведение оераций": one operation type.
class OperationTypeEditor : public EditForm {
    Q_OBJECT
public:
    explicit OperationTypeEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *nameBox;         // name (required)
    QLineEdit *descriptionBox;  // description
    enum { ModeAdd = 1, ModeChange = 2 };
};

// "Операции": the operation types; a picker for the operation window (any non-zero mode).
class OperationTypesWindow : public ListForm {
    Q_OBJECT
public:
    explicit OperationTypesWindow(AppContext &ctx, QWidget *parent = nullptr);
    OperationTypeEditor *operationTypeEditor;
    void windowActivated() override;
};
