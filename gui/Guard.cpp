/*
 * Runs handlers so that an escaping exception ends in an error box and then program end, and keeps
 * the flag that says the end was asked for.
 */
#include "gui/Guard.h"

#include "core/RuntimeError.h"
#include "gui/MessageBox.h"

#include <QCoreApplication>

namespace {
std::function<void()> endProgramHook;
bool ended = false;
} // namespace

namespace Guard {

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const RuntimeError &error) {
        MessageBox::showError(error);
        endProgram();
    } catch (const std::exception &error) {
        MessageBox::showError(RuntimeError(RuntimeError::InternalError, QString::fromLocal8Bit(error.what())));
        endProgram();
    }
}

void endProgram()
{
    // Set before the hook runs, so a hook that calls programEnded() already gets true.
    ended = true;
    if (endProgramHook) {
        endProgramHook();
        return;
    }
    // This only tells the event loop to stop; control still returns to the caller.
    QCoreApplication::exit(0);
}

bool programEnded()
{
    return ended;
}

void setEndProgramHook(std::function<void()> hook)
{
    endProgramHook = std::move(hook);
}

void resetProgramEnded()
{
    ended = false;
}

} // namespace Guard
