#pragma once
class QApplication;

// The Russian locale is the client's default (dates day.month.year, decimal comma on screen).
void setClientLocale();

class QTranslator;
// Qt's own dialogs (print preview, the text boxes' menu, the calendar) in Russian, from the
// translations installed with Qt: the translator installed, or null when they are not there.
QTranslator *installQtTranslations(QApplication &app);

// The client's entry: style, windows, login, message loop. Returns the exit code.
int runClient(QApplication &app);

class MainWindow;
// Has every subsystem create its windows under the main window, once each, and bind its menu
// entries; then applies the access rules of the (empty) session.
void createWindows(MainWindow &main);
