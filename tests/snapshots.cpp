// Renders every directory window over the demo enterprise to PNG files (list and edit window),
// for looking at them without a desktop: scripts/snapshots.sh OUTDIR.
#include "app/login.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "directories/contractors.h"
#include "directories/departments.h"
#include "directories/nomenclature_kinds.h"
#include "directories/operation_types.h"
#include "directories/positions.h"
#include "directories/roles.h"
#include "directories/staff.h"
#include "scriptedshell.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setClientLocale();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(out);
    ScriptedShell sh;
    TestDb db(TestDb::demo());
    TForm1 main(SiteConfig::load(), {}, testenv::connString(db.name()));
    createWindows(main);
    const Registry &f = main.ctx.registry;
    TDataModule6 &dm = *main.DataModule6;
    auto save = [&](QWidget *w, const QString &name) {
        w->show();
        QApplication::processEvents();
        w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
        std::printf("%s/%s.png\n", qPrintable(out), qPrintable(name));
    };
    struct Item { ListForm *list; Dataset *ds; const char *name; };
    const Item items[] = {{f.window<TForm34>(), &dm.jur_person, "contractors"},
                          {f.window<TForm26>(), &dm.staffpos, "positions"},
                          {f.window<TForm28>(), &dm.nomenclature, "nomenclature_kinds"},
                          {f.window<TForm8>(), &dm.operation_type, "operation_types"},
                          {f.window<TForm5>(), &dm.workers, "staff"},
                          {f.window<TForm30>(), &dm.department, "departments"},
                          {f.window<TForm32>(), &dm.role, "roles"}, {f.window<TForm35>(), &dm.role, "roles_admin"}};
    save(&main, QStringLiteral("main"));
    main.hide();
    for (const Item &it : items) {
        it.ds->open();
        it.list->Tag = 0;
        it.ds->setRecNo(2);
        save(it.list, QString::fromLatin1(it.name) + QStringLiteral("_list"));
        sh.modals << [&](QDialog *d) {
            save(d, QString::fromLatin1(it.name) + QStringLiteral("_edit"));
            d->hide();
            return int(QDialog::Rejected);
        };
        it.list->Button2Click();
        it.list->hide();
        it.ds->close();
    }
    save(main.Form23, QStringLiteral("login"));
    return 0;
}
