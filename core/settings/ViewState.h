#pragma once

#include <QSettings>

#include <memory>

// How the windows were left: the last game, sort, filters and window size, in
// their own file (view.ini) in the config folder; qnini.txt keeps only the
// five directories.
namespace ViewState {

QString file();
// For reading: never creates the config folder. Null when view.ini is there
// but is not a regular file of at most SafeFile::SettingsLimit bytes, or the
// config folder is refused (Platform::checkConfigDir): the windows then start
// as with no view.ini, and it is never written over.
std::unique_ptr<QSettings> open();
// For writing: creates the config folder (mode 0700) first; null as above.
// Writes land when the object is destroyed or the event loop next runs.
std::unique_ptr<QSettings> openForWriting();

} // namespace ViewState
