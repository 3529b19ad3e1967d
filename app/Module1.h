#pragma once

#include <QString>

#include <exception>
#include <functional>

// A failure as the user sees it: a numbered run-time error with its description.
class RuntimeError : public std::exception
{
public:
    enum Number {
        InvalidProcedureCall = 5,
        SubscriptOutOfRange = 9,
        TypeMismatch = 13,
        InternalError = 51,
        FileNotFound = 53,
        InputPastEndOfFile = 62,
        DeviceUnavailable = 68,
        PermissionDenied = 70,
        PathFileAccessError = 75,
        PathNotFound = 76,
    };

    explicit RuntimeError(int number, QString detail = {});

    int number() const { return m_number; }
    // The standard description, followed by ": detail" when there is one.
    QString description() const;
    // The whole box text: "Run-time error 'N':", a blank line, the description.
    QString message() const;
    const char *what() const noexcept override { return "RuntimeError"; }

    static QString standardDescription(int number);

private:
    int m_number;
    QString m_detail;
};

// Procedures shared by every window.
namespace Module1 {

// A modal box with the text alone, one OK button, no icon, titled "Project1".
void MsgBox(const QString &text);
void ShowRuntimeError(const RuntimeError &error);

// A regular file at exactly this path whose name does not start with a dot.
bool FileExists(const QString &path);

// Writes text + CR LF into the batch file and starts the interpreter on it,
// detached. Failures are reported in a box; the program goes on.
void RunBatch(const QString &text);

// Decodes a PNG file and makes it the Games window's picture. Returns false
// when the file could not be decoded (the picture is then left as it was).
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
