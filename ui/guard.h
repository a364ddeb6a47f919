#pragma once
#include <functional>

class QWidget;

// Runs a handler. A refused input (UserError), a database error (SqlError), a fault of the
// program (InternalError) or any other exception ends in one message under "Ошибка" parented to
// `where`, and the window stays usable; returns false then. Inside an open user action the
// failure goes on to the action, which rolls everything back, and is reported by the guard
// around the action.
bool guarded(QWidget *where, const std::function<void()> &handler);
