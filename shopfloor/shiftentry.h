#pragma once
#include "core/sql.h"
#include "ui/form.h"
#include "ui/rowediting.h"

#include <QDate>
#include <functional>

class Dataset;
class DateEdit;
class DBGridEh;
class LookupCombo;
class NumEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct AppContext;
class TForm24;

// Shift work entry: mode 1 a new record (product → line → worker → quantity, rejects, hours →
// "Запись" → brigade), mode 2 a change of a record's worker and hours.
class TForm11 : public Form, public RowEditor {
    Q_OBJECT
public:
    TForm11(AppContext &ctx, QWidget *parent = nullptr);
    enum { ModeNew = 1, ModeChange = 2 };

    QGroupBox *GroupBox1;
    LookupCombo *LCB_id_doc;       // product
    LookupCombo *LCB_id_doc_item;  // order line
    QLineEdit *Edit1;              // worker
    QPushButton *Button3;          // "..."
    QLabel *DBText1;               // operation
    NumEdit *Edit3;                // quantity
    QLineEdit *Edit4;              // rejects
    DateEdit *DTimeP;
    QLineEdit *Edit6;              // hours
    QLineEdit *Edit7, *Edit8, *Edit5;  // base price, final price, sum
    QLabel *Label10;               // record id
    QPushButton *Button1;          // "Запись"
    QPushButton *Button5;          // "Материал": the record's material use
    DBGridEh *DBGrid2;             // brigade
    QPushButton *Button7, *Button8, *Button9, *Button2;  // "Добавить", "Удалить", "Сохранить", "Выход"
    Dataset *app_spec, *app_doc_by_gds, *fio_smena_gds;

    qint64 rec_id = 0, worker_id = 0, brigade_lead_id = 0;
    TForm24 *Form24;

    // The journal's "Добавить": a new record for the date in the shift.
    void prepareNew(const QDate &day);
    // The journal's "Изменить": the current row of a shift list.
    void prepareChange(const Dataset &row);

    void ProductChange();
    void LineChange();
    void Button3Click();  // worker
    void Button1Click();  // "Запись"
    void Button5Click();  // material use of the saved record
    void Button7Click();  // brigade: add
    void Button8Click();  // brigade: remove
    void Button9Click();  // brigade: share the work and close

    const char *editedTable() const override { return "accounts_dep.smena"; }
    bool changesRows() const override { return true; }
    qint64 editedRowId() const override { return Tag == ModeChange ? rec_id : 0; }
    void saveClick() override { Button1Click(); }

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
