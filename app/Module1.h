#pragma once

#include "app/RunWatch.h"
#include "app/RuntimeError.h"

#include <QString>

#include <functional>

// Procedures shared by every window.
namespace Module1 {

// A modal box with the text alone, one OK button, no icon, titled "Project1".
void MsgBox(const QString &text);
void ShowRuntimeError(const RuntimeError &error);

// A regular file at exactly this path whose name does not start with a dot.
bool FileExists(const QString &path);

// Writes text + CR LF into the batch file and starts the interpreter on it,
// detached. Failures are reported in a box; the program goes on. When the run
// ends with a non-zero status, a box shows the emulator's own words.
void RunBatch(const QString &text, RunWatch::Kind kind = RunWatch::Kind::Game);

// Decodes a PNG file and makes it the Games window's picture. Returns false
// when the file could not be read (not a regular file, over
// SafeFile::SnapshotLimit) or decoded; the picture is then left as it was.
bool ShowPreview(const QString &path);

// Ends the program at once: nothing is asked, nothing is saved.
void EndProgram();
bool ProgramEnded();

// Runs one event handler. A run-time error that escapes it is shown in its box
// and ends the program; nothing escapes into Qt's event loop.
void Guarded(const std::function<void()> &handler);

template <typename Window>
auto Handler(Window *window, void (Window::*handler)())
{
    return [window, handler] { Guarded([&] { (window->*handler)(); }); };
}

// Test seams: a test answers boxes and sees program end without a real one.
void SetMessageBoxHook(std::function<void(const QString &text)> hook);
void SetEndProgramHook(std::function<void()> hook);
void ResetProgramEnded();

} // namespace Module1
