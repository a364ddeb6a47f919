/*
 * Runs the handler and turns any exception into one error message through the shell and a false
 * result. The catches go from the program's own error types to std::exception and then to anything
 * else, so each failure meets the first clause that matches.
 */
#include "ui/guard.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "ui/shell.h"

bool guarded(QWidget *where, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const UserError &e) {
        if (actionscope::active())
            throw;
        shell().error(where, e.text());
    } catch (const SqlError &e) {
        if (actionscope::active())
            throw;
        shell().error(where, e.text());
    } catch (const InternalError &e) {
        if (actionscope::active())
            throw;
        shell().error(where, QStringLiteral("Внутренняя ошибка программы: %1").arg(e.text()));
    } catch (const std::exception &e) {
        if (actionscope::active())
            throw;
        // what() is read as local 8-bit text.
        shell().error(where, QStringLiteral("Внутренняя ошибка программы: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        if (actionscope::active())
            throw;
        shell().error(where, QStringLiteral("Внутренняя ошибка программы."));
    }
    return false;
}
