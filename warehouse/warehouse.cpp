#include "warehouse/warehouse.h"

#include "core/datamodule.h"
#include "ui/context.h"
#include "warehouse/finishedgoods.h"
#include "warehouse/purchases.h"
#include "warehouse/receipts.h"

namespace warehouse {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    TDataModule6 &dm = *ctx.dm;
    QWidget *main = ctx.main;
    auto *stock = new TForm36(ctx, main);
    auto *orders = new TForm37(ctx, main);
    auto *lines = new TForm38(ctx, main);
    orders->Form38 = lines;
    auto *requests = new TForm60(ctx, main);
    auto *take = new TForm65(ctx, main);
    lines->Form65 = take;
    auto *goods = new TForm50(ctx, main);
    auto *goodsOrders = new TForm51(ctx, main);
    for (Form *w : std::initializer_list<Form *>{stock, orders, orders->Form39, lines, lines->Form40, requests,
                                                requests->Form61, requests->Form62, requests->Form62->Form63, take,
                                                goods, goodsOrders, goodsOrders->Form54, goodsOrders->Form53})
        ctx.registry.addWindow(w);
    menu.bindWindow(QStringLiteral("Склады/Склад сырья и заготовок"), stock, {&dm.stock},
                    [&dm] { dm.stock.setSort(QStringLiteral("ii_caption ASC")); });
    menu.bindWindow(QStringLiteral("Склады/Склад ГП и заготовок"), goods, {goods->stock});
    menu.bindWindow(QStringLiteral("Снабжение/Закупка"), requests, {requests->purchase_doc},
                    [requests] { requests->manageRows(); });
}

}  // namespace warehouse
