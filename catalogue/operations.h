#pragma once
#include "core/sql.h"
#include "ui/form.h"
#include "ui/rowediting.h"

class NumEdit;
class QLineEdit;
class QPushButton;
class Dataset;
class TableLookup;
class TForm33;
struct AppContext;

// "Операция (10)": one priced operation of the process open in the process editor. A type and a
// result (finished product or blank) are required, and a number is used once per process: the
// first operation of a route is where material is written off.
class TForm10 : public Form, public RowEditor {
    Q_OBJECT
public:
    TForm10(AppContext &ctx, TForm33 *editor, QWidget *parent = nullptr);

    QLineEdit *Edit2;      // operation type, filled by the "..." button
    QPushButton *Button4;  // "..."
    TableLookup *cb_operation_state;
    NumEdit *Edit3;        // price
    NumEdit *Edit1;        // number within the process
    QPushButton *Button1;  // "Записать"
    QPushButton *Button2;  // "Отмена"
    qint64 type_id = 0;
    qint64 op_id = 0;      // the operation being changed
    Dataset *max_num;

    // Mode 1: a new operation of the process, the next free number proposed, nothing chosen.
    void prepareNew(qint64 processId);
    // Mode 0: the current row of the operation list.
    void prepareChange(const Dataset &row);

    void Button4Click();
    void Button1Click();
    void FormActivate() override;

    const char *editedTable() const override { return "mnf_operation.operation"; }
    bool changesRows() const override { return true; }
    qint64 editedRowId() const override { return Tag == 1 ? 0 : op_id; }
    void saveClick() override { Button1Click(); }

protected:
    void done(int r) override;

private:
    AppContext &m_ctx;
    TForm33 *m_editor;
    sql::RowVersion m_version;
};
