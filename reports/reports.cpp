/*
 * Creates the report window once, registers it with the window registry, and binds it to a menu
 * path together with a callback that presets its period from today's date.
 */
#include "reports/reports.h"

#include "reports/reportswindow.h"
#include "ui/context.h"

#include <QDate>

namespace reports {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    auto *window = new ReportsWindow(ctx, ctx.main);
    ctx.registry.addWindow(window);
    menu.bindWindow(QStringLiteral("Производство/Отчеты"), window, {},
                    [window] { window->presetPeriod(QDate::currentDate()); });
}

}  // namespace reports
