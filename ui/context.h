#pragma once
#include "core/session.h"
#include "core/siteconfig.h"
#include "ui/registry.h"

#include <QStringList>

class DataModule;
class QWidget;

// What every window is given: the data module, the session, the site configuration, the
// command-line arguments (program name excluded), the registry of windows and pickers, and the
// main window every window is created under.
struct AppContext {
    DataModule *dm = nullptr;
    Session session;
    SiteConfig site;
    QStringList args;
    Registry registry;
    QWidget *main = nullptr;
};
