#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Where this system's own files live on Linux, how commands are run, and how
// outside text is made safe and readable.
namespace Platform {

// The per-user folder that holds qnini.txt and qnrun.bat:
// $XDG_CONFIG_HOME/quarnel (by default ~/.config/quarnel).
QString configDir();
// Quarnel's own folders (config and cache) are private: a missing one is
// created with mode 0700 (when create is set; else it is fine, as nothing can
// be read from it), with any missing folder above it. An existing folder that
// others can write is made 0700 when it is ours, else refused, and so is one
// that belongs to another user (root's aside), with a problem that says who
// could do what (risk: "could put ...") and how to mend it.
bool ensurePrivateFolder(const QString &folder, bool create, const QString &risk, QString *problem);
// The config folder by that rule, created when missing.
bool ensureConfigDir(QString *problem);
// The same, before anything is read from it: nothing is created.
bool checkConfigDir(QString *problem);
QString settingsFile();
QString batchFile();

// A regular file at exactly this path whose name does not start with a dot.
bool fileExists(const QString &path);
// Both of the old lists are in the emulator folder.
bool oldListsExist(const QString &emulatorFolder);

// The emulator program "mame" on the PATH, else in the first of the other
// folders that has it (Debian puts it in /usr/games, which root's PATH
// lacks); empty when none has it.
QString findEmulator();
// Tests name their own folders in place of /usr/games; empty restores it.
void setEmulatorFoldersForTesting(const QStringList &folders);

// The folder that holds the program itself (NoImage.png lies there).
QString programDir();

// The command interpreter and its arguments for running the batch file.
QString interpreter();
// errorFile receives the batch's error output, and statusFile, once the batch
// has ended, its exit status (written beside it and renamed, so that a reader
// never sees half of it).
QStringList interpreterArguments(const QString &batchFile, const QString &errorFile, const QString &statusFile);
// Tests point this at a program that does not exist; empty restores /bin/sh.
void setInterpreterForTesting(const QString &program);

// One shell word: plain words stay as they are, anything else is single-quoted.
QString shellQuote(const QString &word);

// Text from outside: UTF-8 when it is valid, else Latin-1, so nothing is garbled.
QString decodeText(QByteArrayView bytes);

} // namespace Platform
