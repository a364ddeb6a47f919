#pragma once
#include "reports/layouts.h"
#include "ui/form.h"

class Dataset;
class DateEdit;
class QButtonGroup;
class QGroupBox;
class QRadioButton;

// "Отчеты": the period reports over the shift records, printed through a preview (and saved as
// PDF from it), and the product summary as a spreadsheet.
class ReportsWindow : public Form {
    Q_OBJECT
public:
    ReportsWindow(AppContext &ctx, QWidget *parent = nullptr);
    DateEdit *dateFromEdit;  // "с", included
    DateEdit *dateToEdit;  // "по", excluded
    QGroupBox *kindGroup;
    QRadioButton *allRadio, *finishedRadio, *blanksRadio;
    QPushButton *workersButton;           // "Отчет по рабочим"
    QPushButton *productsButton;          // "Отчет по продукции"
    QPushButton *workersDetailedButton;   // "Детальный отчет по рабочим"
    QPushButton *productsDetailedButton;  // "Детальный отчет по продукции"
    QPushButton *ordersButton;            // "Детальный отчет по заявкам"
    QPushButton *excelButton;             // "Excel (0 из 0)"
    QPushButton *exitButton;              // "Выход"
    Dataset *query;

    // The previous calendar month: "с" its first day, "по" the first day of today's month.
    void presetPeriod(const QDate &today);
    // Runs a report: its query over the period and the kind, the layout rendered, the preview.
    void runReport(layouts::Report r);
    void exportToExcel();
    // The pages of the report shown last.
    const report::Rendered &lastReport() const { return m_last; }

private:
    void openQuery(const QString &sql);
    AppContext &m_ctx;
    report::Rendered m_last;
};
