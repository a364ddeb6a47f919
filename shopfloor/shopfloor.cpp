/*
 * Creates the shift journal, its record editor and that editor's material editor, registers each
 * of them and the timesheet window, and binds two menu entries, the timesheet's with a callback
 * that calls showMonth.
 */
#include "shopfloor/shopfloor.h"

#include "shopfloor/journal.h"
#include "shopfloor/materialuse.h"
#include "shopfloor/shiftentry.h"
#include "shopfloor/timesheet.h"
#include "ui/context.h"

namespace shopfloor {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    auto *journal = new ShiftJournalWindow(ctx, ctx.main);
    journal->recordEditor = new ShiftRecordEditor(ctx, journal);
    ctx.registry.addWindow(journal);
    ctx.registry.addWindow(journal->recordEditor);
    // The material editor is reached through the record editor, so it can only be registered once
    // the record editor has been assigned.
    ctx.registry.addWindow(journal->recordEditor->materialEditor);
    menu.bindWindow(QStringLiteral("Производство/Табель"), journal, {});
    auto *timesheetWindow = new TimesheetWindow(ctx, ctx.main);
    ctx.registry.addWindow(timesheetWindow);
    menu.bindWindow(QStringLiteral("Производство/Табель по времени"), timesheetWindow, {},
                    [timesheetWindow] { timesheetWindow->showMonth(); });
}

}  // namespace shopfloor
