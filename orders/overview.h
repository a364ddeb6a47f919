#pragma once
#include "ui/form.h"

class Dataset;
class DBGridEh;
class QLineEdit;
class QPushButton;
struct AppContext;

// "Текущее производство (46)": what is still to be made of each product (per source material
// and paint) and the material its unreserved lines need against the free stock; double-click
// leads to the product's reservation window. Reads only.
class TForm46 : public Form {
    Q_OBJECT
public:
    TForm46(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *app_spec;
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Краска"
    QLineEdit *Edit1;
    QPushButton *Button2;  // "Выход"
    void DBGridEh1DblClick();

private:
    AppContext &m_ctx;
};

// "Потребность ТМЦ (59)": per purchased material, what the unreserved order lines need, the
// free stock over all warehouses and what has to be bought. Reads only.
class TForm59 : public Form {
    Q_OBJECT
public:
    TForm59(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *gds_needed;
    DBGridEh *DBGridEh1;
    QPushButton *Button1;  // "Новая заявка"
    QLineEdit *Edit1;
    QPushButton *Button2;  // "Выход"
};
