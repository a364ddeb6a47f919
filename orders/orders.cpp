/*
 * Builds the order list, planning, reservation, issue-row, current-production and material-demand
 * windows once under the main window and registers each with the registry, nested editors and the
 * warehouse picker included. Four menu entries open the list, planning, current production and
 * material demand, each with its dataset. Two named openers let other windows show the issue rows
 * or the planning list modally.
 */
#include "orders/orders.h"

#include "core/datamodule.h"
#include "orders/documents.h"
#include "orders/issue.h"
#include "orders/overview.h"
#include "orders/planning.h"
#include "ui/context.h"

#include <QPushButton>

namespace orders {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    DataModule &dm = *ctx.dm;
    QWidget *main = ctx.main;
    auto *list = new OrdersWindow(ctx, main);
    auto *planning = new PlanningWindow(ctx, main);
    auto *reserve = new ReservationWindow(ctx, main);
    auto *issue = new IssueRowsWindow(ctx, main);
    auto *current = new CurrentProductionWindow(ctx, main);
    auto *demand = new MaterialDemandWindow(ctx, main);
    // The nested editors and the picker are registered as windows in their own right, not only
    // their owners.
    for (Form *w : std::initializer_list<Form *>{list, list->orderEditor, list->linesWindow, list->linesWindow->lineEditor, planning, reserve,
                                                issue, issue->warehousePicker, current, demand})
        ctx.registry.addWindow(w);
    // Each menu open of the order list orders it by date, newest first, then by person.
    menu.bindWindow(QStringLiteral("Маркетинг/Заявки"), list, {&dm.app_doc}, [list, &dm] {
        list->manageRows();
        dm.app_doc.setSort(QStringLiteral("d_date DESC, s_person_caption ASC"));
    });
    // Opened from the menu, the planning window never shows its reset button; only the Planning
    // opener can turn it on.
    menu.bindWindow(QStringLiteral("Производство/Заявки"), planning, {planning->app_spec},
                    [planning] { planning->resetButton->setVisible(false); });
    menu.bindWindow(QStringLiteral("Производство/Номенклатура"), current, {current->app_spec});
    menu.bindWindow(QStringLiteral("Снабжение/Потребность"), demand, {demand->gds_needed});
    ctx.registry.addOpener(QString::fromLatin1(openers::IssueRows),
                           [issue](QWidget *opener, const QVariant &) { issue->openRows(opener); });
    ctx.registry.addOpener(QString::fromLatin1(openers::Planning), [planning](QWidget *opener, const QVariant &withReset) {
        // The destructor runs however the lambda leaves, an exception from showModal included, so
        // the reset button is hidden again and app_spec closed before the next open.
        struct Hide {
            PlanningWindow *w;
            ~Hide()
            {
                w->resetButton->setVisible(false);
                w->app_spec->close();
            }
        } hide{planning};
        // The caller's QVariant decides the reset button; an invalid variant reads as false.
        planning->resetButton->setVisible(withReset.toBool());
        planning->app_spec->open();
        planning->showModal(opener);
    });
}

}  // namespace orders
