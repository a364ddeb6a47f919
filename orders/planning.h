#pragma once
#include "ui/form.h"

class Dataset;
class DataGrid;
class QLineEdit;
class QPushButton;
struct AppContext;

// "Заявки в производство (55)": every order line with its need and the free stock of its
// material and paint; double-click reserves the line, raising a production sub-order for blanks
// that are short. "На склад" starts an order for production to stock.
class PlanningWindow : public Form {
    Q_OBJECT
public:
    PlanningWindow(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *app_spec;
    DataGrid *linesGrid;
    QPushButton *resetButton;    // "Очистить работы", shown when opened from the journal
    QPushButton *toStockButton;  // "На склад"
    QLineEdit *bottomBox;
    QPushButton *exitButton;     // "Выход"

    static QString listSql();
    void reserveLine();
    void createStockOrder();
    void resetWork();
    void applyAccess(const Session &s) override;

private:
    void reread();
    AppContext &m_ctx;
};

// "Резерв ТМЦ (48)": the lines of one product (the shared app_spec dataset, parameter ii_id);
// "Резерв" reserves the current line, without raising sub-orders.
class ReservationWindow : public Form {
    Q_OBJECT
public:
    ReservationWindow(AppContext &ctx, QWidget *parent = nullptr);
    QLineEdit *productBox;  // product
    QLineEdit *materialBox;  // material
    DataGrid *linesGrid;
    QPushButton *reserveButton;  // "Резерв"
    QPushButton *exitButton;     // "Выход"

    // Opens the product's lines (as the current-production view does) and shows them.
    void showProduct(qint64 productId);
    void reserveLine();

private:
    AppContext &m_ctx;
};
