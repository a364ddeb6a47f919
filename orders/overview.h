#pragma once
#include "ui/form.h"

class Dataset;
class DataGrid;
class QLineEdit;
class QPushButton;
struct AppContext;

// "Текущее производство (46)": what is still to be made of each product (per source material
// and paint) and the material its unreserved lines need against the free stock; double-click
// leads to the product's reservation window. Reads only.
class CurrentProductionWindow : public Form {
    Q_OBJECT
public:
    CurrentProductionWindow(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *app_spec;
    DataGrid *productsGrid;
    QPushButton *paintButton;  // "Краска"
    QLineEdit *bottomBox;
    QPushButton *exitButton;   // "Выход"
    void openReservation();

private:
    AppContext &m_ctx;
};

// "Потребность ТМЦ (59)": per purchased material, what the unreserved order lines need, the
// free stock over all warehouses and what has to be bought. Reads only.
class MaterialDemandWindow : public Form {
    Q_OBJECT
public:
    MaterialDemandWindow(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *gds_needed;
    DataGrid *demandGrid;
    QPushButton *newRequestButton;  // "Новая заявка"
    QLineEdit *bottomBox;
    QPushButton *exitButton;        // "Выход"
};
