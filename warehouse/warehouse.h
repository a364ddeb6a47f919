#pragma once

struct AppContext;
class MenuHost;

namespace warehouse {
// Creates the stock, receipt and purchase windows under the main window and binds "Склады" →
// "Склад сырья и заготовок" and "Снабжение" → "Закупка".
void registerWindows(AppContext &ctx, MenuHost &menu);
}
