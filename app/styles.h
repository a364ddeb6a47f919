#pragma once
#include <QString>
#include <QStringList>

// Visual styles: Qt's own styles under their names ("Windows", "Fusion", ...) and the client's
// named colour themes ("Onyx Blue", ...), each a complete palette over the Fusion style.
// The chosen name is remembered in t_style.txt in the user's application-data folder.
namespace styles {

QString styleFilePath();
// Reads the style file's first line. A missing file is written with "Windows"; an empty first
// line gets a line "Windows" appended. Returns the name to apply.
QString readStyleFile();
void writeStyleFile(const QString &name);

// Every style name on offer, sorted.
QStringList available();
// Applies a style by name. An unknown name is reported and the current style stays.
bool apply(const QString &name);
// The name of the style in force.
QString active();

}  // namespace styles
