#pragma once

struct AppContext;
class MenuHost;

namespace catalogue {
// Creates the catalogue windows (items, processes, operations) under the main window, binds
// "ТМЦ" and "Техпроцессы", offers the item picker and the catalogue for a nomenclature kind.
void registerWindows(AppContext &ctx, MenuHost &menu);
}
