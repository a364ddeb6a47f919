#include "app/startup.h"

#include <QApplication>
#include <QLocale>

void setClientLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

int runClient(QApplication &app)
{
    setClientLocale();
    return app.exec();
}
