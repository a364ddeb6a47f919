#pragma once
class QApplication;

// The Russian locale is the client's default (dates day.month.year, decimal comma on screen).
void setClientLocale();

// The client's entry: style, windows, login, message loop. Returns the exit code.
int runClient(QApplication &app);

class TForm1;
// Creates every window after the main window, once each, in the start-up order.
void createWindows(TForm1 &main);
