#include "shopfloor/shopfloor.h"

#include "shopfloor/journal.h"
#include "shopfloor/materialuse.h"
#include "shopfloor/shiftentry.h"
#include "shopfloor/timesheet.h"
#include "ui/context.h"

namespace shopfloor {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    auto *journal = new TForm45(ctx, ctx.main);
    journal->Form11 = new TForm11(ctx, journal);
    ctx.registry.addWindow(journal);
    ctx.registry.addWindow(journal->Form11);
    ctx.registry.addWindow(journal->Form11->Form24);
    menu.bindWindow(QStringLiteral("Производство/Табель"), journal, {});
    auto *timesheetWindow = new TForm19(ctx, ctx.main);
    ctx.registry.addWindow(timesheetWindow);
    menu.bindWindow(QStringLiteral("Производство/Табель по времени"), timesheetWindow, {},
                    [timesheetWindow] { timesheetWindow->ComboChange(); });
}

}  // namespace shopfloor
