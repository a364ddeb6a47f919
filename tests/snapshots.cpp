// Renders every directory window over the demo enterprise to PNG files (list and edit window),
// the catalogue, and the detailed period reports of the demo month and a list's printout as PDF
// files and PNG pages, for looking at them without a desktop: scripts/snapshots.sh OUTDIR.
#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "catalogue/items.h"
#include "directories/contractors.h"
#include "directories/departments.h"
#include "directories/nomenclature_kinds.h"
#include "directories/operation_types.h"
#include "directories/positions.h"
#include "directories/roles.h"
#include "directories/employees.h"
#include "orders/documents.h"
#include "reports/reportswindow.h"
#include "scriptedshell.h"
#include "testdb.h"
#include "ui/grid.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

int main(int argc, char **argv)
{
    // The application object must exist before any widget, and the client locale is set before the
    // windows below are created.
    QApplication app(argc, argv);
    setClientLocale();
    // The output directory is the first argument, or "shots" under the working directory; mkpath
    // creates missing parents and leaves an existing directory as it is.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    // The scripted shell is built before the main window, and its constructor installs it, so
    // every message and modal window during the run goes through it instead of blocking.
    ScriptedShell sh;
    // The database is a fresh clone of the demo template, so every run shoots the same demo rows.
    TestDb db(TestDb::demo());
    MainWindow main(SiteConfig::load(), {}, testenv::connString(db.name()));
    createWindows(main);
    const Registry &f = main.ctx.registry;
    DataModule &dm = *main.dataModule;
    // Shows the widget, lets the pending layout and paint events run, then grabs only that widget
    // into OUTDIR/name.png and prints the path for the calling script.
    auto save = [&](QWidget *w, const QString &name) {
        w->show();
        QApplication::processEvents();
        w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
        std::printf("%s/%s.png\n", qPrintable(out), qPrintable(name));
    };
    // Each list window is paired with the dataset it lists; the dataset is opened before its shots
    // and closed after them.
    struct Item { ListForm *list; Dataset *ds; const char *name; };
    const Item items[] = {{f.window<ContractorsWindow>(), &dm.jur_person, "contractors"},
                          {f.window<PositionsWindow>(), &dm.staffpos, "positions"},
                          {f.window<NomenclatureKindsWindow>(), &dm.nomenclature, "nomenclature_kinds"},
                          {f.window<OperationTypesWindow>(), &dm.operation_type, "operation_types"},
                          {f.window<EmployeesWindow>(), &dm.workers, "staff"},
                          {f.window<DepartmentsWindow>(), &dm.department, "departments"},
                          {f.window<RolesWindow>(), &dm.role, "roles"}, {f.window<RoleAdministrationWindow>(), &dm.role, "roles_admin"}};
    save(&main, QStringLiteral("main"));
    main.hide();
    for (const Item &it : items) {
        it.ds->open();
        // Mode 0 is the managing mode, in which the change button edits rather than picks, so
        // changeOrChooseRow below opens the edit window instead of choosing a row.
        it.list->mode = 0;
        // Record number 2 is made current, so the list shot shows a selected row and the edit
        // window opens on that row.
        it.ds->setRecNo(2);
        save(it.list, QString::fromLatin1(it.name) + QStringLiteral("_list"));
        // The edit window opens modally through the shell; this queued action shoots it, hides it
        // and returns Rejected, so nothing is saved.
        sh.modals << [&](QDialog *d) {
            save(d, QString::fromLatin1(it.name) + QStringLiteral("_edit"));
            d->hide();
            return int(QDialog::Rejected);
        };
        it.list->changeOrChooseRow();
        it.list->hide();
        // Closing again matters because roles and roles_admin share dm.role: the second window
        // opens the dataset afresh.
        it.ds->close();
    }
    save(main.loginWindow, QStringLiteral("login"));
    // the catalogue, an item with a second process listed once per process with its source
    db.exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(id, id_inventory_items, s_caption, id_gds) "
                           "values (6, 10, 'Стеллаж СТ-1 из полок', 9)"));
    // The insert goes through TestDb::exec, which moves the id sequences past the hand-written id
    // 6.
    ItemsWindow *catalogue = f.window<ItemsWindow>();
    // Managing mode is set before the dataset is opened and shot.
    catalogue->manageRows();
    dm.inventory_items.open();
    save(catalogue, QStringLiteral("catalogue_list"));
    catalogue->hide();
    dm.inventory_items.close();
    // a list's printout: the order lines of order 2
    dm.app_doc.open();
    // showOrder reads the current app_doc row, so order 2 must be located first.
    dm.app_doc.locate(QStringLiteral("id"), 2);
    OrderLinesWindow *orderLines = f.window<OrdersWindow>()->linesWindow;
    orderLines->showOrder(dm.app_doc);
    // The printout is rendered while app_doc is still open; it is saved at the end, together with
    // the reports.
    const report::Rendered linesPrint = report::render(orderLines->linesGrid->printLayout());
    dm.app_doc.close();
    // the printed reports: the preview goes to the scripted shell, the pages to files
    ReportsWindow *reports = f.window<ReportsWindow>();
    // The period is fixed to the demo month, so the reports find the demo data.
    reports->presetPeriod(QDate(2026, 12, 1));
    const QPair<layouts::Report, const char *> printed[] = {{layouts::Report::WorkersDetailed, "report_workers_detailed"},
                                                            {layouts::Report::ProductsDetailed, "report_products_detailed"},
                                                            {layouts::Report::Orders, "report_orders"}};
    auto savePrint = [&](const report::Rendered &r, const char *file) {
        const QString name = out + QLatin1Char('/') + QString::fromLatin1(file);
        report::savePdf(r, name + QStringLiteral(".pdf"));
        // Dots per millimetre at 150 dpi: 150/25.4 ≈ 5.906. An A4 portrait page of 210×297 mm
        // becomes int(1240.16)=1240 by int(1753.94)=1753 pixels, with the sides swapped for
        // landscape.
        const double dpm = 150 / 25.4;
        const bool land = r.orientation == QPageLayout::Landscape;
        QImage page(int((land ? 297 : 210) * dpm), int((land ? 210 : 297) * dpm), QImage::Format_RGB32);
        // A Format_RGB32 image starts with uninitialised pixels, so it is filled white before the
        // report paints its content.
        page.fill(Qt::white);
        QPainter p(&page);
        // Only the first page is drawn into the PNG. value(0) yields an empty page when the report
        // has none, instead of reading out of range.
        report::paint(p, r.pages.value(0), dpm);
        // Painting is ended before the image is saved.
        p.end();
        page.save(name + QStringLiteral(".png"));
        std::printf("%s.pdf\n%s.png\n", qPrintable(name), qPrintable(name));
    };
    for (const auto &r : printed) {
        // Each report's rendered result is taken right after its own run.
        reports->runReport(r.first);
        savePrint(reports->lastReport(), r.second);
    }
    savePrint(linesPrint, "print_order_lines");
    return 0;
}
