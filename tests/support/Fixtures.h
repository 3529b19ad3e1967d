#pragma once

// What the tests make on disk: list files, stand-in emulators, pictures.

#include <QString>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

struct FixtureGame {
    QString name, year, maker, title;
};

// Private config, cache and scratch folders for one test: XDG_CONFIG_HOME
// and XDG_CACHE_HOME point into them while it lives.
class ScratchHome
{
public:
    ScratchHome();

    QString configDir() const; // where Quarnel keeps its own files
    QString path(const QString &name) const; // a path inside the scratch folder
    // The scratch emulator folder "emu", holding both list files for these games.
    QString emulatorFolder(const QList<FixtureGame> &games);

private:
    QTemporaryDir m_config;
    QTemporaryDir m_cache;
    QTemporaryDir m_scratch;
};

// The two list files in the emulator's column format.
QByteArray gamesTxt(const QList<FixtureGame> &games, const QByteArray &lineEnd = "\r\n");
QByteArray gamedetTxt(const QList<FixtureGame> &games, const QByteArray &lineEnd = "\r\n");
// n generated games: game00001 ... with titles, years and makers.
QList<FixtureGame> generatedGames(int n);

void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Writes both list files into folder.
void writeCatalogue(const QString &folder, const QList<FixtureGame> &games);

// Puts the stand-in emulator "mame" into folder with a catalogue of these games.
void installStandin(const QString &folder, const QList<FixtureGame> &games);

// The stand-in speaking today's dialect: it answers -version with this version
// and lists these games as list XML. flags: per game name, the stand-in's flags
// (clone=<parent>, status=..., bios, mechanical, missing).
void installCurrentStandin(const QString &folder, const QList<FixtureGame> &games,
                           const QHash<QString, QString> &flags = {},
                           const QString &version = QStringLiteral("0.251 (stand-in)"));

// Waits (processing events) until the file exists with a non-zero size.
bool waitForFile(const QString &path, int timeoutMs = 10000);

// A path as the system calls take it.
QByteArray native(const QString &path);
// A file's permission bits, -1 when it cannot be looked at.
int permissions(const QString &path);
// The names in a folder other than these.
QStringList namesBesides(const QString &folder, const QStringList &expected);
