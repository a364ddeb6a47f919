#pragma once
#include "core/sql.h"
#include "ui/form.h"
#include "ui/rowediting.h"

#include <QDate>
#include <functional>

class Dataset;
class DateEdit;
class DataGrid;
class LookupCombo;
class NumEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct AppContext;
class MaterialUseEditor;

// Shift work entry: mode 1 a new record (product → line → worker → quantity, rejects, hours →
// "Запись" → brigade), mode 2 a change of a record's worker and hours.
class ShiftRecordEditor : public Form, public RowEditor {
    Q_OBJECT
public:
    ShiftRecordEditor(AppContext &ctx, QWidget *parent = nullptr);
    enum { ModeNew = 1, ModeChange = 2 };

    QGroupBox *recordGroup;
    LookupCombo *productBox;      // product
    LookupCombo *lineBox;         // order line
    QLineEdit *workerBox;         // worker
    QPushButton *workerButton;    // "..."
    QLabel *operationLabel;       // operation
    NumEdit *quantityBox;         // quantity
    QLineEdit *rejectsBox;        // rejects
    DateEdit *dateEdit;
    QLineEdit *hoursBox;          // hours
    QLineEdit *basePriceBox, *finalPriceBox, *sumBox;  // base price, final price, sum
    QLabel *recordIdLabel;        // record id
    QPushButton *saveButton;      // "Запись"
    QPushButton *materialButton;  // "Материал": the record's material use
    DataGrid *brigadeGrid;        // brigade
    QPushButton *addWorkerButton, *removeWorkerButton, *saveBrigadeButton, *exitButton;  // "Добавить", "Удалить", "Сохранить", "Выход"
    Dataset *app_spec, *app_doc_by_gds, *fio_smena_gds;

    qint64 rec_id = 0, worker_id = 0, brigade_lead_id = 0;
    MaterialUseEditor *materialEditor;

    // The journal's "Добавить": a new record for the date in the shift.
    void prepareNew(const QDate &day);
    // The journal's "Изменить": the current row of a shift list.
    void prepareChange(const Dataset &row);

    void chooseProduct();
    void chooseLine();
    void chooseWorker();         // worker
    void saveRecord();           // "Запись"
    void enterMaterial();        // material use of the saved record
    void addBrigadeWorker();     // brigade: add
    void removeBrigadeWorker();  // brigade: remove
    void saveBrigade();          // brigade: share the work and close

    const char *editedTable() const override { return "accounts_dep.smena"; }
    bool changesRows() const override { return true; }
    qint64 editedRowId() const override { return mode == ModeChange ? rec_id : 0; }
    void saveRow() override { saveRecord(); }

protected:
    void done(int r) override;

private:
    void showPending();
    // A brigade statement in its own action; a server refusal reads "Невозможно сохранить данные
    // в БД!" with the reason below it. False when it was refused.
    bool storeBrigade(const std::function<void()> &statement);
    void setEntering(bool entering);
    void showSum();
    AppContext &m_ctx;
    double m_price = 0;
    QDate m_day;
    sql::RowVersion m_version;  // of the record being changed, as the journal read it
};
