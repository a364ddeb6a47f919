#include "shopfloor/shopfloor.h"

#include "shopfloor/journal.h"
#include "ui/context.h"

namespace shopfloor {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    auto *journal = new TForm45(ctx, ctx.main);
    ctx.registry.addWindow(journal);
    menu.bindWindow(QStringLiteral("Производство/Табель"), journal, {});
}

}  // namespace shopfloor
