#pragma once

struct AppContext;
class MenuHost;

namespace directories {
// Creates the directory windows under the main window, binds their menu entries and offers the
// contractor, person and operation-type pickers.
void registerWindows(AppContext &ctx, MenuHost &menu);
}
