#pragma once
#include "app/siteconfig.h"

#include <QStringList>

class TDataModule6;
class TForm1;
class TForm23;
class TForm45;
class TForm2;
class TForm5;
class TForm8;
class TForm9;
class TForm14;
class TForm26;
class TForm27;
class TForm28;
class TForm29;
class TForm30;
class TForm31;
class TForm32;
class TForm34;
class TForm35;
class TForm58;

// Every window exists once from start-up to exit; this is where windows find each other.
// A window not built yet stays null (its menu entry is disabled).
struct Forms {
    TForm23 *Form23 = nullptr;
    TForm45 *Form45 = nullptr;
    TForm2 *Form2 = nullptr;
    TForm5 *Form5 = nullptr;
    TForm8 *Form8 = nullptr;
    TForm9 *Form9 = nullptr;
    TForm14 *Form14 = nullptr;
    TForm26 *Form26 = nullptr;
    TForm27 *Form27 = nullptr;
    TForm28 *Form28 = nullptr;
    TForm29 *Form29 = nullptr;
    TForm30 *Form30 = nullptr;
    TForm31 *Form31 = nullptr;
    TForm32 *Form32 = nullptr;
    TForm34 *Form34 = nullptr;
    TForm35 *Form35 = nullptr;
    TForm58 *Form58 = nullptr;
};

// What every window is given: the data module, the other windows, the main window, the site
// configuration and the command-line arguments (program name excluded).
struct AppContext {
    TDataModule6 *dm = nullptr;
    TForm1 *main = nullptr;
    Forms forms;
    SiteConfig site;
    QStringList args;
};
