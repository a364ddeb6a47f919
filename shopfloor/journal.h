#pragma once
#include "ui/form.h"
#include "ui/rowediting.h"

#include <QString>

class QCheckBox;
class QDate;
class QDateEdit;
class QPushButton;
class QRadioButton;
class DBGridEh;
class TForm11;
class Dataset;
struct AppContext;

// "Производство (45)": the production journal, with the controls the access groups switch.
class TForm45 : public Form, public RowLister {
    Q_OBJECT
public:
    explicit TForm45(AppContext &ctx, QWidget *parent = nullptr);

    void applyAccess(const Session &s) override;
    void FormShow() override;
    void Button1Click();  // "Добавить"
    void Button3Click();  // "Удалить": refused
    void Button5Click();  // "Принять" the current record
    void Button6Click();  // "Принять ВСЕ"
    void Button2Click();  // "Изменить"
    void Button7Click();
    void Button8Click();  // "Обновить"
    TForm11 *Form11 = nullptr;
    // A shift choice becoming checked: 1..3, 4 = overtime.
    void chooseShift(int shift);
    void DateTChange();
    // The list of the current shift (Smena1 for anything unknown).
    Dataset &currentList() const;

    Dataset &listedRows() override { return currentList(); }
    void changeClick() override { Button2Click(); }

    QPushButton *Button1;  // "Добавить"
    QPushButton *Button2;  // "Изменить"
    QPushButton *Button3;  // "Удалить" (never shown)
    QPushButton *Button5;  // "Принять" (never shown)
    QPushButton *Button6;  // "Принять ВСЕ" (never shown)
    QPushButton *Button7;  // "Заявки": the order lines, with the work reset
    QPushButton *Button8;  // "Обновить"
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QCheckBox *CBox1;      // "Выходной"
    DBGridEh *DBGrid2;
    QDateEdit *DateT;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QList<Dataset *> lists() const;
    void readLists(const QDate &day);
    void markWeekend(bool clearOnWeekday);
    AppContext &m_ctx;
};
