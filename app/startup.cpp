/*
 * Starts the client. It sets the Russian locale, installs Qt's own translations and applies the
 * remembered style. It then builds the main window on the start-up connection, lets each subsystem
 * register its windows and shows the login window before entering the event loop.
 */
#include "app/startup.h"

#include "app/loginwindow.h"
#include "app/mainwindow.h"
#include "app/styles.h"
#include "core/connstrings.h"
#include "catalogue/catalogue.h"
#include "orders/orders.h"
#include "reports/reports.h"
#include "directories/directories.h"
#include "shopfloor/shopfloor.h"
#include "warehouse/warehouse.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setClientLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

void createWindows(MainWindow &main)
{
    // in the fixed start-up order; each subsystem adds one line here
    directories::registerWindows(main.ctx, main);
    catalogue::registerWindows(main.ctx, main);
    orders::registerWindows(main.ctx, main);
    shopfloor::registerWindows(main.ctx, main);
    warehouse::registerWindows(main.ctx, main);
    reports::registerWindows(main.ctx, main);
}

QTranslator *installQtTranslations(QApplication &app)
{
    auto *qtRu = new QTranslator(&app);
    // The translator is parented to the application, so the caller need not keep the returned
    // pointer. A failed load or install deletes it and only logs a warning.
    if (!qtRu->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !app.installTranslator(qtRu)) {
        delete qtRu;
        qWarning("Qt's Russian translations (qtbase_ru.qm) are not installed in %s: Qt's own dialogs stay in English",
                 qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        return nullptr;
    }
    return qtRu;
}

int runClient(QApplication &app)
{
    // The locale is set before any window is built, so every widget created after this formats
    // with day.month.year dates and a decimal comma.
    setClientLocale();
    installQtTranslations(app);

    styles::apply(styles::readStyleFile());

    const SiteConfig site = SiteConfig::load();
    const QStringList args = app.arguments().mid(1);
    // The start-up connection is always the default data source with the built-in account.
    MainWindow main(site, args, connstrings::dataSourceForm(QString::fromLatin1(connstrings::kDefaultDataSource),
                                                            QStringLiteral("sys"), site.sysPassword));
    // Every subsystem registers its windows and menu entries before the login window appears.
    createWindows(main);
    main.loginWindow->show();
    // Returns the exit code of the event loop.
    return app.exec();
}
