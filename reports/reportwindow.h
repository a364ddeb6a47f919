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
class TForm18 : public Form {
    Q_OBJECT
public:
    TForm18(AppContext &ctx, QWidget *parent = nullptr);
    DateEdit *DTPicker1;  // "с", included
    DateEdit *DTPicker2;  // "по", excluded
    QGroupBox *RadioGroup1;
    QRadioButton *RadioAll, *RadioFinished, *RadioBlanks;
    QPushButton *Button1;  // "Отчет по рабочим"
    QPushButton *Button2;  // "Отчет по продукции"
    QPushButton *Button3;  // "Детальный отчет по рабочим"
    QPushButton *Button4;  // "Детальный отчет по продукции"
    QPushButton *Button5;  // "Детальный отчет по заявкам"
    QPushButton *Button6;  // "Excel (0 из 0)"
    QPushButton *Button7;  // "Выход"
    Dataset *query;

    // The previous calendar month: "с" its first day, "по" the first day of today's month.
    void presetPeriod(const QDate &today);
    // Runs a report: its query over the period and the kind, the layout rendered, the preview.
    void runReport(layouts::Report r);
    void Button6Click();
    // The pages of the report shown last.
    const report::Rendered &lastReport() const { return m_last; }

private:
    void openQuery(const QString &sql);
    AppContext &m_ctx;
    report::Rendered m_last;
};
