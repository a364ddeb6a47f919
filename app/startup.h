#pragma once
class QApplication;

// The client's entry: style, windows, login, message loop. Returns the exit code.
int runClient(QApplication &app);
