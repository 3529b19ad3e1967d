#pragma once

#include "core/settings/Folders.h"

#include <QByteArray>
#include <QString>

// qnini.txt: line 1 holds four quoted paths separated by commas, line 2 the
// fifth. Values are read by the classic comma-separated input rules, so a
// hand-made file with one path per line, unquoted, reads as well.
namespace SettingsFile {

struct ReadResult {
    Folders paths; // what could be read; the rest stay empty
    int valuesRead = 0;   // 0 to 5
    QString problem;      // why reading stopped early (empty when complete)
    bool complete() const { return valuesRead == Folders::Count; }
};

// The file's exact bytes for these paths.
QByteArray format(const Folders &paths);
ReadResult parse(QByteArrayView bytes);

ReadResult read(const QString &path);
// Replaces the file whole or not at all; returns the reason on failure. Only a
// regular file is read or replaced (see SafeFile).
QString write(const QString &path, const Folders &paths);

// The position of the first value holding a double quote, which the format
// cannot carry (it would end the value), or -1.
int quotedValue(const Folders &paths);

} // namespace SettingsFile
