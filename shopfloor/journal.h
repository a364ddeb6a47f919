#pragma once
#include "ui/form.h"

#include <QString>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class DBGridEh;
struct AppContext;

// "Производство (45)": the production journal, with the controls the access groups switch.
class TForm45 : public Form {
    Q_OBJECT
public:
    explicit TForm45(AppContext &ctx, QWidget *parent = nullptr);

    void applyAccess(const Session &s) override;
    void Button7Click();

    QPushButton *Button1;  // "Добавить"
    QPushButton *Button2;  // "Изменить"
    QPushButton *Button3;  // "Удалить" (never shown)
    QPushButton *Button5;  // "Принять" (never shown)
    QPushButton *Button7;  // "Заявки": the order lines, with the work reset
    QPushButton *Button8;  // "Обновить"
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QCheckBox *CBox1;      // "Выходной"
    DBGridEh *DBGrid2;
    QDateEdit *DateT;

private:
    AppContext &m_ctx;
};
