#include "app/startup.h"

#include <QApplication>

int runClient(QApplication &app)
{
    return app.exec();
}
