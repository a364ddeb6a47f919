/*
 * Declares the position editor and the positions list. The list creates its editor in its
 * constructor, keeps it in positionEditor and hands it to setEditor.
 */
#pragma once
#include "ui/editform.h"
#include "ui/listform.h"

class QLineEdit;
class TableLookup;

// "Ведение должностей": one position.
class PositionEditor : public EditForm {
    Q_OBJECT
public:
    explicit PositionEditor(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *nameBox;         // name (required)
    QLineEdit *descriptionBox;  // description
    TableLookup *departmentBox;
    enum { ModeChange = 0, ModeAdd = 1 };
};

// "Должности": the positions.
class PositionsWindow : public ListForm {
    Q_OBJECT
public:
    explicit PositionsWindow(AppContext &ctx, QWidget *parent = nullptr);
    PositionEditor *positionEditor;
};
