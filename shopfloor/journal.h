#pragma once
#include "ui/form.h"
#include "ui/rowediting.h"

#include <QString>

class QCheckBox;
class QDate;
class QDateEdit;
class QPushButton;
class QRadioButton;
class DataGrid;
class ShiftRecordEditor;
class Dataset;
struct AppContext;

// "Производство (45)": the production journal, with the controls the access groups switch.
class ShiftJournalWindow : public Form, public RowLister {
    Q_OBJECT
public:
    explicit ShiftJournalWindow(AppContext &ctx, QWidget *parent = nullptr);

    void applyAccess(const Session &s) override;
    void windowShown() override;
    void addRecord();            // "Добавить"
    void refuseDelete();         // "Удалить": refused
    void acceptCurrentRecord();  // "Принять" the current record
    void acceptAllRecords();     // "Принять ВСЕ"
    void changeRecord();         // "Изменить"
    void openPlanning();
    void refreshLists();         // "Обновить"
    ShiftRecordEditor *recordEditor = nullptr;
    // A shift choice becoming checked: 1..3, 4 = overtime.
    void chooseShift(int shift);
    void showDay();
    // The list of the current shift (firstShiftRecords for anything unknown).
    Dataset &currentList() const;

    Dataset &listedRows() override { return currentList(); }
    void changeCurrentRow() override { changeRecord(); }

    QPushButton *addButton;        // "Добавить"
    QPushButton *changeButton;     // "Изменить"
    QPushButton *deleteButton;     // "Удалить" (never shown)
    QPushButton *acceptButton;     // "Принять" (never shown)
    QPushButton *acceptAllButton;  // "Принять ВСЕ" (never shown)
    QPushButton *ordersButton;     // "Заявки": the order lines, with the work reset
    QPushButton *refreshButton;    // "Обновить"
    QRadioButton *firstShiftRadio, *secondShiftRadio, *thirdShiftRadio, *overtimeRadio;
    QCheckBox *weekendCheck;       // "Выходной"
    DataGrid *recordsGrid;
    QDateEdit *dateEdit;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QList<Dataset *> lists() const;
    void readLists(const QDate &day);
    void markWeekend(bool clearOnWeekday);
    AppContext &m_ctx;
};
