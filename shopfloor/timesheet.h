#pragma once
#include "ui/bandedreport.h"
#include "ui/form.h"

class DBGridEh;
class Dataset;
class QComboBox;
class QTabWidget;
class TDataModule6;

// The month's timesheet rebuilt from the shift records, and its printout; no windows here.
namespace timesheet {
// One action: the month's rows replaced by the hours of its shift records per worker, shift
// and day. Bookings made meanwhile wait for it and then book on top. Returns the rows written.
int rebuild(TDataModule6 &dm, int month, int year);
// All shifts summed per worker (sd1 … sd31), by name; parameters mnth and yea.
QString monthSql();
}  // namespace timesheet

// "Табель по времени": hours per worker and day of one month, a tab per shift; rebuilt from the
// shift records, exported and printed.
class TForm19 : public Form {
    Q_OBJECT
public:
    TForm19(AppContext &ctx, QWidget *parent = nullptr);
    QComboBox *ComboBox1;  // month
    QComboBox *ComboBox2;  // year
    QPushButton *Button5;  // "Обновить"
    QPushButton *Button6;  // "Печать"
    QPushButton *Button4;  // "Выход"
    QTabWidget *PageControl1;
    DBGridEh *DBGrid1, *DBGrid2, *DBGrid3;
    QPushButton *Button1;  // "Перестроить"
    QPushButton *Button2;  // "Excel"
    // No progress bar: the rebuild is one statement for the month, nothing to count day by day.

    int month() const;
    int year() const;
    // Either list's change: the three lists read for the month, the day columns marked.
    void ComboChange();
    void Button1Click();
    void Button2Click();
    void Button5Click();
    void Button6Click();
    void FormActivate() override;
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
