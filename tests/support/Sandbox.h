#pragma once

// A fresh program for each test: its own config and cache folders, a new
// session, windows made on demand, and boxes and program end recorded instead
// of shown.

#include "Fixtures.h"

#include "core/emulator/BatchRunner.h"

#include <QColor>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class DirectoriesWindow;
class GamesWindow;
class MainWindow;
class Session;

class Sandbox
{
public:
    Sandbox();
    ~Sandbox();

    QString configDir() const { return m_home.configDir(); }
    QString path(const QString &name) const { return m_home.path(name); }
    QString emulatorFolder(const QList<FixtureGame> &games) { return m_home.emulatorFolder(games); }

    Session &session() { return *m_session; }
    // Made at the first ask, not shown.
    MainWindow *mainWindow();
    DirectoriesWindow *directories();
    GamesWindow *games();
    // The Games window when it exists, else null.
    GamesWindow *existingGames() const;
    // Ends the windows and starts again with a new session, as a new start
    // of the program on the same folders would.
    void restart();
    void closeWindows();

    // Points Quarnel at an emulator folder as the "..." button would.
    void chooseEmulator(const QString &folder);
    // Update Game List, then wait until the refresh has ended.
    void updateGameList();
    // The stand-in speaking today's dialect with these games in the folder
    // "emu", chosen and refreshed; returns the folder.
    QString refreshedCurrentStandin(const QList<FixtureGame> &games, const QHash<QString, QString> &flags = {});
    // Loads the old lists of these games from the folder "emu"; returns it.
    QString loadGames(const QList<FixtureGame> &games);
    // Runs a batch as the windows do: a batch that cannot be written or
    // started is shown in a box, and the main window is there to show the
    // box of a run that ends with an error.
    void runBatch(const QString &text, BatchRunner::Kind kind = BatchRunner::Kind::Game);
    // Sets the extras folder as its window does, then waits until its texts
    // and categories are read (a worker reads them).
    void setExtrasFolder(const QString &folder);
    // The list entry of the game the emulator knows by this name, or -1.
    int entryOf(const QString &name);
    // The colour in the middle of the Games window's picture (invalid: none).
    QColor shownColour();

    QStringList messages;
    int programEnds = 0;

private:
    ScratchHome m_home;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWindow> m_window;
};

// A child of a window by its object name; fails the test when there is none.
template <typename T>
T *child(const QObject *parent, const QString &name)
{
    T *found = parent ? parent->findChild<T *>(name) : nullptr;
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// Waits until the Games window's picture asked for last is in.
void waitForPicture(GamesWindow *games);

// A 16 x 16 PNG of one colour.
void savePng(const QString &path, QColor colour);
QColor placeholderColour();
