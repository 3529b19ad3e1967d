#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What the history files (favourites and plays, of games and of software)
// share when they are written.
namespace HistoryFile {

// A file that could not be read at start-up is never written over in this
// run; a failed write is reported once until a write succeeds again.
struct State {
    bool blocked = false;
    bool reported = false;
};

// Empty when files may be written in folder: it is still the config folder,
// and it is there.
QString writeProblem(const QString &folder);

// Writes bytes over path atomically, unless problem already says why not; a
// failure is reported once. True when written.
bool write(const QString &path, const QByteArray &bytes, State &state, QString problem,
           const std::function<void(const QString &text)> &report);

} // namespace HistoryFile
