#include "app/startup.h"

#include "app/connstrings.h"
#include "app/context.h"
#include "app/login.h"
#include "app/mainwindow.h"
#include "app/styles.h"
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
    ctx.forms.Form45 = new TForm45(ctx, &main);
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
