/*
 * Builds the warehouse and purchasing windows as children of the main window, wires them together,
 * registers each with the window registry and binds menu entries. A single movements window serves
 * the stock, finished-goods and receipt-line windows.
 */
#include "warehouse/warehouse.h"

#include "core/datamodule.h"
#include "ui/context.h"
#include "warehouse/finishedgoods.h"
#include "warehouse/movements.h"
#include "warehouse/purchases.h"
#include "warehouse/receipts.h"

namespace warehouse {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    DataModule &dm = *ctx.dm;
    QWidget *main = ctx.main;
    auto *stock = new StockWindow(ctx, main);
    auto *orders = new ReceiptOrdersWindow(ctx, main);
    auto *lines = new ReceiptLinesWindow(ctx, main);
    orders->linesWindow = lines;
    auto *requests = new PurchaseRequestsWindow(ctx, main);
    auto *purchaseLinePicker = new PurchaseLinePicker(ctx, main);
    lines->purchaseLinePicker = purchaseLinePicker;
    auto *goods = new FinishedGoodsWindow(ctx, main);
    auto *goodsOrders = new GoodsReceiptOrdersWindow(ctx, main);
    auto *movements = new StockMovementsWindow(ctx, main);
    // These three windows hold the same movements instance, so any of them opens that one window.
    stock->movementsWindow = movements;
    goods->movementsWindow = movements;
    lines->movementsWindow = movements;
    // Editors and nested line windows are reached through their owners' members, so their owners
    // must be constructed above first.
    for (Form *w : std::initializer_list<Form *>{stock, orders, orders->orderEditor, lines, lines->lineEditor, requests,
                                                requests->requestEditor, requests->linesWindow, requests->linesWindow->lineEditor, purchaseLinePicker,
                                                goods, goodsOrders, goodsOrders->orderEditor, goodsOrders->linesWindow,
                                                movements})
        ctx.registry.addWindow(w);
    // The opener's QVariant carries a receipt line id, read as a 64-bit integer; the lambda
    // captures the movements pointer by value.
    ctx.registry.addOpener(QString::fromLatin1(openers::OrderLineMovements), [movements](QWidget *opener, const QVariant &line) {
        movements->showOrderLine(opener, line.toLongLong());
    });
    // The lambda orders the shared stock model by ii_caption ascending.
    menu.bindWindow(QStringLiteral("Склады/Склад сырья и заготовок"), stock, {&dm.stock},
                    [&dm] { dm.stock.setSort(QStringLiteral("ii_caption ASC")); });
    menu.bindWindow(QStringLiteral("Склады/Склад ГП и заготовок"), goods, {goods->stock});
    menu.bindWindow(QStringLiteral("Снабжение/Закупка"), requests, {requests->purchase_doc},
                    [requests] { requests->manageRows(); });
}

}  // namespace warehouse
