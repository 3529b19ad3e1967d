#pragma once

#include <functional>

// Every event handler runs inside guarded(): a run-time error that escapes it
// is shown in its box and ends the program, and nothing ever reaches Qt's
// event loop.
namespace Guard {

void guarded(const std::function<void()> &handler);

// A slot that runs a member function guarded.
template <typename Object>
auto handler(Object *object, void (Object::*member)())
{
    return [object, member] { guarded([&] { (object->*member)(); }); };
}

// Ends the program at once: nothing is asked, nothing is saved.
void endProgram();
bool programEnded();

// Test seams: a test sees program end without a real one.
void setEndProgramHook(std::function<void()> hook);
void resetProgramEnded();

} // namespace Guard
