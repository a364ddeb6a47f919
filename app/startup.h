#pragma once
class QApplication;

// The Russian locale is the client's default (dates day.month.year, decimal comma on screen).
void setClientLocale();

// The client's entry: style, windows, login, message loop. Returns the exit code.
int runClient(QApplication &app);
