#pragma once

#include <QColor>
#include <QString>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct FixtureGame {
    QString name, year, maker, title;
};

// Each test runs against a fresh program state: its own settings folder, no
// windows, and boxes and program end recorded instead of shown.
class Sandbox
{
public:
    Sandbox();
    ~Sandbox();

    QString configDir() const;
    QString path(const QString &name) const; // a path inside the scratch folder
    // The scratch emulator folder "emu", holding both list files for these games.
    QString emulatorFolder(const QList<FixtureGame> &games);

    QStringList messages;
    int programEnds = 0;

private:
    QTemporaryDir m_config;
    QTemporaryDir m_cache;
    QTemporaryDir m_scratch;
};

void destroyWindows();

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

// Points Quarnel at an emulator folder as the "..." button would.
void chooseEmulator(const QString &folder);
// Update Game List, then wait until the refresh has ended.
void updateGameList();
// The stand-in speaking today's dialect with these games in the sandbox's
// folder "emu", chosen and refreshed; returns the folder.
QString refreshedCurrentStandin(Sandbox &box, const QList<FixtureGame> &games,
                                const QHash<QString, QString> &flags = {});
// The table entry of the game the emulator knows by this name, or -1.
int entryOf(const QString &name);

// Waits (processing events) until the file exists with a non-zero size.
bool waitForFile(const QString &path, int timeoutMs = 10000);

// Loads a catalogue of these games from the sandbox's emulator folder.
QString loadGames(Sandbox &box, const QList<FixtureGame> &games);

// A 16 x 16 PNG of one colour.
void savePng(const QString &path, QColor colour);
// The colour in the middle of the Games window's picture (invalid: none).
QColor shownColour();
QColor placeholderColour();
