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
    TDataModule6 &dm = *ctx.dm;
    QWidget *main = ctx.main;
    auto *list = new TForm41(ctx, main);
    auto *planning = new TForm55(ctx, main);
    auto *reserve = new TForm48(ctx, main);
    auto *issue = new TForm47(ctx, main);
    auto *current = new TForm46(ctx, main);
    auto *demand = new TForm59(ctx, main);
    for (Form *w : std::initializer_list<Form *>{list, list->Form43, list->Form42, list->Form42->Form44, planning, reserve,
                                                issue, issue->Form57, current, demand})
        ctx.registry.addWindow(w);
    menu.bindWindow(QStringLiteral("Маркетинг/Заявки"), list, {&dm.app_doc}, [list, &dm] {
        list->manageRows();
        dm.app_doc.setSort(QStringLiteral("d_date DESC, s_person_caption ASC"));
    });
    menu.bindWindow(QStringLiteral("Производство/Заявки"), planning, {planning->app_spec},
                    [planning] { planning->ButtonReset->setVisible(false); });
    menu.bindWindow(QStringLiteral("Производство/Номенклатура"), current, {current->app_spec});
    menu.bindWindow(QStringLiteral("Снабжение/Потребность"), demand, {demand->gds_needed});
    ctx.registry.addOpener(QString::fromLatin1(openers::IssueRows),
                           [issue](QWidget *opener, const QVariant &) { issue->openRows(opener); });
    ctx.registry.addOpener(QString::fromLatin1(openers::Planning), [planning](QWidget *opener, const QVariant &withReset) {
        struct Hide {
            TForm55 *w;
            ~Hide()
            {
                w->ButtonReset->setVisible(false);
                w->app_spec->close();
            }
        } hide{planning};
        planning->ButtonReset->setVisible(withReset.toBool());
        planning->app_spec->open();
        planning->showModal(opener);
    });
}

}  // namespace orders
