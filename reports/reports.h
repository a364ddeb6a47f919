#pragma once

struct AppContext;
class MenuHost;

namespace reports {
// Creates the report window and binds its menu entry.
void registerWindows(AppContext &ctx, MenuHost &menu);
}
