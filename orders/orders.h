#pragma once

struct AppContext;
class MenuHost;

namespace orders {
// Creates the order, planning and issue windows under the main window, binds "Маркетинг" →
// "Заявки" and "Производство" → "Заявки", and offers the issue rows to the stock view and the
// planning list to the journal.
void registerWindows(AppContext &ctx, MenuHost &menu);
}
