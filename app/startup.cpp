#include "app/startup.h"

#include "app/connstrings.h"
#include "app/context.h"
#include "app/login.h"
#include "app/mainwindow.h"
#include "app/styles.h"
#include "directories/contractors.h"
#include "directories/departments.h"
#include "directories/nomenclature_kinds.h"
#include "directories/operation_types.h"
#include "directories/positions.h"
#include "directories/roles.h"
#include "directories/staff.h"
#include "shopfloor/journal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setClientLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

void createWindows(TForm1 &main)
{
    AppContext &ctx = main.ctx;
    // in the fixed start-up order; windows of later subsystems join here
    Forms &f = ctx.forms;
    f.Form2 = new TForm2(ctx, &main);
    f.Form5 = new TForm5(ctx, &main);
    f.Form8 = new TForm8(ctx, &main);
    f.Form9 = new TForm9(ctx, &main);
    f.Form14 = new TForm14(ctx, &main);
    f.Form26 = new TForm26(ctx, &main);
    f.Form27 = new TForm27(ctx, &main);
    f.Form28 = new TForm28(ctx, &main);
    f.Form29 = new TForm29(ctx, &main);
    f.Form30 = new TForm30(ctx, &main);
    f.Form31 = new TForm31(ctx, &main);
    f.Form32 = new TForm32(ctx, &main);
    f.Form34 = new TForm34(ctx, &main);
    f.Form35 = new TForm35(ctx, &main);
    f.Form45 = new TForm45(ctx, &main);
    f.Form58 = new TForm58(ctx, &main);
    main.updateEntries();
}

int runClient(QApplication &app)
{
    setClientLocale();
    auto *qtRu = new QTranslator(&app);
    if (qtRu->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtRu);

    styles::apply(styles::readStyleFile());

    const SiteConfig site = SiteConfig::load();
    const QStringList args = app.arguments().mid(1);
    // The start-up connection is always the default data source with the built-in account.
    TForm1 main(site, args, connstrings::dataSourceForm(QString::fromLatin1(connstrings::kDefaultDataSource),
                                                        QStringLiteral("sys"), site.sysPassword));
    createWindows(main);
    main.Form23->show();
    return app.exec();
}
