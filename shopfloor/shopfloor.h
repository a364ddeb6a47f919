#pragma once

struct AppContext;
class MenuHost;

namespace shopfloor {
// Creates the shop-floor windows under the main window and binds their menu entries.
void registerWindows(AppContext &ctx, MenuHost &menu);
}
