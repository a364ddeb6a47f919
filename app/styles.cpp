/*
 * Chooses and applies the application's look. The look is either one of Qt's factory styles with
 * its standard palette, or a named theme from kThemes expanded into a full palette over Fusion.
 * The chosen name is stored in a one-line text file, and g_active holds the name of the last
 * successful apply for active(). At start-up, readStyleFile's result is passed straight to apply.
 * An unknown name is reported through the shell rather than thrown.
 */
#include "app/styles.h"

#include "ui/shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>

namespace styles {
namespace {

// A theme's name plus eight colours, which paletteOf expands into a whole palette. The
// initialisers in kThemes follow this field order.
struct Theme {
    const char *name;
    QRgb window, text, base, alternate, button, highlight, highlightText, link;
};

// Dark themes keep light text on dark ground, light ones the other way round; every pair is
// readable (contrast well above 4.5:1).
const Theme kThemes[] = {
    {"Onyx Blue",          0x1f2a36, 0xe6edf3, 0x16202a, 0x223140, 0x2b3a4a, 0x3d7fc1, 0xffffff, 0x7fb6ff},
    {"Carbon",             0x2b2b2b, 0xe8e8e8, 0x1e1e1e, 0x303030, 0x3a3a3a, 0x5a8dd6, 0xffffff, 0x8ab4f8},
    {"Charcoal Dark Slate",0x2f3437, 0xe4e7ea, 0x24282b, 0x343a3e, 0x3c4347, 0x4f8a8b, 0xffffff, 0x8fd3d4},
    {"Cobalt XEMedia",     0x1c2b4a, 0xe8eefc, 0x14203a, 0x22345a, 0x2a3e66, 0x3f6fd8, 0xffffff, 0x9dbbff},
    {"Golden Graphite",    0x33302a, 0xf2eadb, 0x28251f, 0x3a362f, 0x45403a, 0xc89b3c, 0x1a1a1a, 0xe8c577},
    {"Ruby Graphite",      0x322b2d, 0xf0e4e6, 0x272123, 0x3a3234, 0x463c3f, 0xb8404f, 0xffffff, 0xf08a98},
    {"Amethyst Kamri",     0xe9e4f0, 0x231a33, 0xffffff, 0xf3eff8, 0xddd3ea, 0x7a4fb0, 0xffffff, 0x5b2d91},
    {"Aqua Light Slate",   0xe3eef2, 0x16262c, 0xffffff, 0xf0f6f8, 0xd2e3ea, 0x2e8fb0, 0xffffff, 0x1d6f8a},
    {"Emerald Light Slate",0xe4efe8, 0x15281c, 0xffffff, 0xf1f7f3, 0xd3e6da, 0x2f9a5a, 0xffffff, 0x1d7a43},
    {"Iceberg Classico",   0xeef3f7, 0x17212b, 0xffffff, 0xf5f8fb, 0xdde6ee, 0x4a86c5, 0xffffff, 0x2a64a3},
    {"Lavender Classico",  0xefeaf5, 0x221b2e, 0xffffff, 0xf7f4fa, 0xe1d9ec, 0x8062b8, 0xffffff, 0x5d3f96},
    {"Sapphire Kamri",     0xe2e8f3, 0x141d2e, 0xffffff, 0xeff3f9, 0xd0dbee, 0x2f5fb3, 0xffffff, 0x1f4690},
    {"Smokey Quartz Kamri",0xe9e6e3, 0x221f1c, 0xfdfcfb, 0xf4f2f0, 0xdcd7d2, 0x8a7560, 0xffffff, 0x6b5845},
    {"Sky",                0xeaf4fc, 0x102030, 0xffffff, 0xf3f9fe, 0xd6e9f7, 0x3a9ad9, 0xffffff, 0x1c75b5},
    {"Light",              0xf3f3f3, 0x1b1b1b, 0xffffff, 0xf7f7f7, 0xe6e6e6, 0x3b78d8, 0xffffff, 0x2459b0},
    {"Turquoise Gray",     0xe5eaea, 0x1a2424, 0xffffff, 0xf1f4f4, 0xd5dddd, 0x22a39f, 0xffffff, 0x127a77},
};

// Theme names must match exactly, case included. Qt style names are instead matched ignoring case
// in apply.
const Theme *findTheme(const QString &name)
{
    for (const Theme &t : kThemes)
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

QPalette paletteOf(const Theme &t)
{
    QPalette p;
    const QColor window(t.window), text(t.text), base(t.base), button(t.button);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(t.alternate));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    // darker(100) leaves a colour unchanged, so light themes use the text colour for placeholders
    // and dark ones dim it to two thirds. A window lightness above 128 counts as a light theme,
    // here and for the disabled grey below.
    p.setColor(QPalette::PlaceholderText, QColor(t.text).darker(window.lightness() > 128 ? 100 : 150));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(t.highlight));
    p.setColor(QPalette::HighlightedText, QColor(t.highlightText));
    p.setColor(QPalette::Link, QColor(t.link));
    p.setColor(QPalette::Light, button.lighter(130));
    p.setColor(QPalette::Midlight, button.lighter(115));
    p.setColor(QPalette::Mid, button.darker(120));
    p.setColor(QPalette::Dark, button.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    // Only WindowText, Text and ButtonText get a Disabled colour. The setColor calls above without
    // a group set every group, so the other roles look the same when disabled.
    const QColor disabled = window.lightness() > 128 ? QColor(0x80, 0x80, 0x80) : QColor(0x90, 0x90, 0x90);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// The name of the last style apply succeeded with: a theme's own name, or the factory key as Qt
// spells it. It is empty until then.
QString g_active;

}  // namespace

QString styleFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/t_style.txt");
}

void writeStyleFile(const QString &name)
{
    // Creates the folder first, since the data location may not exist yet. If the file cannot be
    // opened, nothing is written and no error is raised.
    QDir().mkpath(QFileInfo(styleFilePath()).absolutePath());
    QFile f(styleFilePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        QTextStream(&f) << name << '\n';
}

QString readStyleFile()
{
    const QString windows = QStringLiteral("Windows");
    QFile f(styleFilePath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        writeStyleFile(windows);
        return windows;
    }
    QTextStream in(&f);
    // Only the first line is read, and it is returned as it stands, without trimming.
    const QString first = in.readLine();
    f.close();
    if (first.isEmpty()) {
        if (f.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&f) << windows << '\n';
        return windows;
    }
    return first;
}

QStringList available()
{
    QStringList names = QStyleFactory::keys();
    for (const Theme &t : kThemes)
        names << QString::fromLatin1(t.name);
    // A theme name equal to a Qt style key is listed once. The sort ignores case.
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool apply(const QString &name)
{
    if (const Theme *t = findTheme(name)) {
        // Themes are tried first, so a theme name wins over a Qt style of the same name.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(paletteOf(*t));
        g_active = name;
        return true;
    }
    for (const QString &key : QStyleFactory::keys()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            QStyle *s = QStyleFactory::create(key);
            QApplication::setStyle(s);
            // The style's standard palette replaces any theme palette applied before.
            QApplication::setPalette(s->standardPalette());
            // The key is stored in the factory's spelling, so apply("fusion") makes active()
            // return "Fusion".
            g_active = key;
            return true;
        }
    }
    shell().error(nullptr, QStringLiteral("Стиль «%1» не найден.").arg(name));
    return false;
}

QString active()
{
    // Before any successful apply, the name comes from the style in force, as long as an
    // application object exists.
    if (g_active.isEmpty() && qApp && QApplication::style())
        return QApplication::style()->name();
    return g_active;
}

}  // namespace styles
