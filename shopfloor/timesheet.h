#pragma once
#include "ui/bandedreport.h"
#include "ui/form.h"

class DataGrid;
class Dataset;
class QComboBox;
class QTabWidget;
class DataModule;

// The month's timesheet rebuilt from the shift records, and its printout; no windows here.
namespace timesheet {
// One action: the month's rows replaced by the hours of its shift records per worker, shift
// and day. Bookings made meanwhile wait for it and then book on top. Returns the rows written.
int rebuild(DataModule &dm, int month, int year);
// All shifts summed per worker (sd1 … sd31), by name; parameters mnth and yea.
QString monthSql();
}  // namespace timesheet

// "Табель по времени": hours per worker and day of one month, a tab per shift; rebuilt from the
// shift records, exported and printed.
class TimesheetWindow : public Form {
    Q_OBJECT
public:
    TimesheetWindow(AppContext &ctx, QWidget *parent = nullptr);
    QComboBox *monthBox;         // month
    QComboBox *yearBox;          // year
    QPushButton *refreshButton;  // "Обновить"
    QPushButton *printButton;    // "Печать"
    QPushButton *exitButton;     // "Выход"
    QTabWidget *shiftTabs;
    DataGrid *firstShiftGrid, *secondShiftGrid, *thirdShiftGrid;
    QPushButton *rebuildButton;  // "Перестроить"
    QPushButton *excelButton;    // "Excel"
    // No progress bar: the rebuild is one statement for the month, nothing to count day by day.

    int month() const;
    int year() const;
    // Either list's change: the three lists read for the month, the day columns marked.
    void showMonth();
    void rebuildMonth();
    void exportToExcel();
    void refresh();
    void printTimesheet();
    void windowActivated() override;
    const report::Rendered &lastPrint() const { return m_print; }

    static QStringList monthNames();

protected:
    void done(int r) override;

private:
    void openLists();
    void openMonth(Dataset &d) const;
    void markDays();
    AppContext &m_ctx;
    report::Rendered m_print;
};
