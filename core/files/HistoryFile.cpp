/*
 * Checks that a folder can still take the history files and replaces one of them, with a single
 * report for a run of failures. A problem handed to write() skips the replace but is reported like
 * a failed one.
 */
#include "core/files/HistoryFile.h"

#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

namespace HistoryFile {

QString writeProblem(const QString &folder)
{
    if (Platform::configDir() != folder)
        return QStringLiteral("the config folder has changed");
    QString problem;
    Platform::ensureConfigDir(&problem);
    return problem;
}

bool write(const QString &path, const QByteArray &bytes, State &state, QString problem,
           const std::function<void(const QString &text)> &report)
{
    if (problem.isEmpty())
        problem = SafeFile::replace(path, bytes);
    if (problem.isEmpty()) {
        state.reported = false;
        return true;
    }
    if (!state.reported)
        report(QStringLiteral("%1 could not be saved: %2. The change is kept until you quit.").arg(path, problem));
    // Three failures in a row give one report; a success in between allows another.
    state.reported = true;
    return false;
}

} // namespace HistoryFile
