#pragma once

#include <QString>

// The extras folder (pictures and texts from the usual packs) is kept in a
// file of its own in the config folder, extras.txt: the folder on one line,
// as UTF-8. qnini.txt keeps its five folders and nothing more.
namespace ExtrasFolder {

QString file();

struct Read {
    QString folder;  // empty when none is set
    QString problem; // why the file could not be read (a missing file is no problem)
};
Read read();
// Replaces the file whole or not at all; the reason on failure, else empty.
QString write(const QString &folder);

} // namespace ExtrasFolder
