#include "app/Module1.h"

#include "app/Platform.h"
#include "app/SafeFile.h"
#include "browser/Games.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>

namespace {

std::function<void(const QString &)> messageBoxHook;
std::function<void()> endProgramHook;
bool programEnded = false;

} // namespace

namespace Module1 {

void MsgBox(const QString &text)
{
    if (messageBoxHook) {
        messageBoxHook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Project1"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void ShowRuntimeError(const RuntimeError &error)
{
    MsgBox(error.message());
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(u'.');
}

void RunBatch(const QString &text, RunWatch::Kind kind)
{
    const QString path = Platform::batchFile();
    QString problem;
    if (!Platform::ensureConfigDir(&problem)) {
        ShowRuntimeError(RuntimeError(RuntimeError::PathFileAccessError, problem));
        return;
    }

    // Written beside the old file and renamed over it, so that an interpreter
    // still reading an earlier batch never sees a mix of two; a batch that did
    // not reach the disk whole is never run.
    const QString failure = SafeFile::replace(path, (text + QStringLiteral("\r\n")).toLocal8Bit(), 0600);
    if (!failure.isEmpty()) {
        ShowRuntimeError(RuntimeError(RuntimeError::PathFileAccessError, path + QStringLiteral(" (") + failure + u')'));
        return;
    }

    const RunWatch::RunFiles run = RunWatch::newRun();
    QProcess process;
    process.setProgram(Platform::interpreter());
    process.setArguments(Platform::interpreterArguments(path, run.errors, run.status));
    // Nothing is read from or waited for: the interpreter must not hold our
    // terminal or the pipes of whoever started us. It outlives Quarnel, and
    // being started detached it never becomes our zombie.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        ShowRuntimeError(RuntimeError(RuntimeError::FileNotFound, Platform::interpreter()));
        return;
    }
    RunWatch::watch(run, kind);
}

bool ShowPreview(const QString &path)
{
    Games *games = Games::instance();
    // Read whole and bounded first: the decoder would read a FIFO or a
    // device as long as it gives bytes.
    SafeFile::Read file = SafeFile::readRegular(path, SafeFile::SnapshotLimit);
    if (!file.ok())
        return false;
    QBuffer buffer(&file.bytes);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    games->PNGView->setPixmap(QPixmap::fromImage(image));
    return true;
}

void EndProgram()
{
    programEnded = true;
    if (endProgramHook) {
        endProgramHook();
        return;
    }
    QCoreApplication::exit(0);
}

bool ProgramEnded()
{
    return programEnded;
}

void Guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const RuntimeError &error) {
        ShowRuntimeError(error);
        EndProgram();
    } catch (const std::exception &error) {
        ShowRuntimeError(RuntimeError(RuntimeError::InternalError, QString::fromLocal8Bit(error.what())));
        EndProgram();
    }
}

void SetMessageBoxHook(std::function<void(const QString &)> hook)
{
    messageBoxHook = std::move(hook);
}

void SetEndProgramHook(std::function<void()> hook)
{
    endProgramHook = std::move(hook);
}

void ResetProgramEnded()
{
    programEnded = false;
}

} // namespace Module1
