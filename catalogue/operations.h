#pragma once
#include "core/sql.h"
#include "ui/form.h"
#include "ui/rowediting.h"

class NumEdit;
class QLineEdit;
class QPushButton;
class Dataset;
class TableLookup;
class ProcessEditor;
struct AppContext;

// "Операция (10)": one priced operation of the process open in the process editor. A type and a
// result (finished product or blank) are required, and a number is used once per process: the
// first operation of a route is where material is written off.
class OperationEditor : public Form, public RowEditor {
    Q_OBJECT
public:
    OperationEditor(AppContext &ctx, ProcessEditor *editor, QWidget *parent = nullptr);

    QLineEdit *typeBox;         // operation type, filled by the "..." button
    QPushButton *typeButton;    // "..."
    TableLookup *resultBox;
    NumEdit *priceBox;          // price
    NumEdit *numberBox;         // number within the process
    QPushButton *saveButton;    // "Записать"
    QPushButton *cancelButton;  // "Отмена"
    qint64 type_id = 0;
    qint64 op_id = 0;           // the operation being changed
    Dataset *max_num;

    // Mode 1: a new operation of the process, the next free number proposed, nothing chosen.
    void prepareNew(qint64 processId);
    // Mode 0: the current row of the operation list.
    void prepareChange(const Dataset &row);

    void chooseType();
    void save();
    void windowActivated() override;

    const char *editedTable() const override { return "mnf_operation.operation"; }
    bool changesRows() const override { return true; }
    qint64 editedRowId() const override { return mode == 1 ? 0 : op_id; }
    void saveRow() override { save(); }

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    ProcessEditor *m_editor;
    sql::RowVersion m_version;
};
