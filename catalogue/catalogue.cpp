/*
 * Builds the catalogue windows under the main window and registers each one in the context
 * registry. It binds two menu entries and registers the item and source-material pickers. It also
 * registers an opener that shows the item list filtered to one nomenclature kind, modally.
 */
#include "catalogue/catalogue.h"

#include "catalogue/items.h"
#include "catalogue/operations.h"
#include "catalogue/processes.h"
#include "core/datamodule.h"
#include "ui/context.h"

namespace catalogue {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    DataModule &dm = *ctx.dm;
    QWidget *main = ctx.main;
    auto *items = new ItemsWindow(ctx, dm.inventory_items, main);
    // The item editor is parented to the items window, and the window keeps it as itemEditor for
    // addRow and changeRow.
    items->setItemEditor(new ItemEditor(ctx, items));
    auto *source = new SourceMaterialPicker(ctx, main);
    auto *processes = new ProcessesWindow(ctx, main);
    processes->processEditor = new ProcessEditor(ctx, source, main);
    // processEditor must already be set here, because the operation editor is reached through it
    // and is registered in the same pass.
    for (Form *w : std::initializer_list<Form *>{items, items->itemEditor, processes, processes->processEditor,
                                                processes->processEditor->operationEditor, source})
        ctx.registry.addWindow(w);

    menu.bindWindow(QStringLiteral("Справочники/ТМЦ"), items, {}, [items] { items->manageRows(); });
    menu.bindWindow(QStringLiteral("Справочники/Техпроцессы"), processes, {&dm.proc_tech},
                    [processes] { processes->manageRows(); });

    ctx.registry.addPicker(QString::fromLatin1(pickers::Item), new ItemPicker(ctx, items));
    ctx.registry.addPicker(QString::fromLatin1(pickers::SourceMaterial), source);
    // the nomenclature kinds' ellipsis: the catalogue showing one kind, new items of that kind
    ctx.registry.addOpener(QString::fromLatin1(openers::ItemsOfKind), [items, &dm](QWidget *opener, const QVariant &kind) {
        Dataset &ii = dm.inventory_items;
        // The destructor runs on every exit from the lambda, including an exception from open or
        // showModal, so the shared item dataset always ends closed and unfiltered.
        struct Restore {
            Dataset &ii;
            ~Restore()
            {
                ii.close();
                ii.setFiltered(false);
                ii.setFilter(QString());
            }
        } restore{ii};
        // The dataset is closed before the filter changes, so open reads only rows whose id_nom
        // matches the kind.
        ii.close();
        ii.setFilter(QStringLiteral("id_nom=%1").arg(kind.toLongLong()));
        ii.setFiltered(true);
        ii.setSort(QStringLiteral("marka, s_nom ASC"));
        ii.open();
        items->manageRows();
        // This is set after manageRows and is read by addRow to preset the kind in the editor.
        // ItemsWindow::done resets it to -1.
        items->def_id_nom = int(kind.toLongLong());
        items->showModal(opener);
    });
}

}  // namespace catalogue
