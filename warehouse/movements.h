#pragma once
#include "ui/listform.h"

class DateEdit;
class QLabel;
class QWidget;

// "Движение ТМЦ": the stock movements the server wrote (stk_stocks.movement), newest first, each
// with its login, cause and document: of one item in one warehouse over a period ("с"/"по", the
// current month to begin with) with the balance at its start and end, opened from a stock row;
// or every movement of one document's line, opened from a receipt line or an order line.
// Nothing is changed here.
class StockMovementsWindow : public ListForm {
    Q_OBJECT
public:
    explicit StockMovementsWindow(AppContext &ctx, QWidget *parent = nullptr);
    Dataset *movements;
    QLabel *subjectLabel;   // what the list is of
    QWidget *periodPanel;   // the period and its balances (movements of a stock row only)
    DateEdit *dateFromEdit;  // "с"
    DateEdit *dateToEdit;    // "по"
    QLabel *openingLabel;   // the balance at the period's start
    QLabel *closingLabel;   // and at its end

    // The movements of an item in a warehouse, shown over the opener.
    void showPlace(QWidget *opener, qint64 warehouse, qint64 item);
    // Every movement of a receipt line (purchase or finished goods) or of an order line.
    void showReceiptLine(QWidget *opener, qint64 line);
    void showOrderLine(QWidget *opener, qint64 line);
    // The list and the balances read again for the period in the boxes.
    void readPeriod();

    // The balances of the period as read (count, reserve), in the list's decimals.
    QString openingCount, openingReserve, closingCount, closingReserve;

    // The list's query for a stock row: :id_stock, :id_ii, :d_from, :d_to (the day after "по").
    static QString placeSql();

private:
    enum class Kind { Place, ReceiptLine, OrderLine };
    void showDocument(QWidget *opener, Kind kind, qint64 line);
    void showList(QWidget *opener);
    Kind m_kind = Kind::Place;
};
