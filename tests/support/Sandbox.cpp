/*
 * Drives the program from a test without showing its message boxes. The constructor installs hooks
 * that collect message texts and count program ends, then starts a session on the scratch folders;
 * windows are built on first use around that session. The other methods act through the session or
 * these windows and wait for background work where needed. The hooks are set through static
 * functions and capture this object, so the destructor takes them out again.
 */
#include "Sandbox.h"

#include "core/Session.h"
#include "core/files/Platform.h"
#include "gui/DirectoriesWindow.h"
#include "gui/FolderPicker.h"
#include "gui/Guard.h"
#include "gui/MainWindow.h"
#include "gui/games/RomAuditTrigger.h"
#include "gui/games/MachinePane.h"
#include "gui/games/PicturePane.h"
#include "gui/RefreshRunner.h"
#include "gui/MessageBox.h"
#include "gui/games/GamesWindow.h"

#include <QDir>
#include <QImage>
#include <QLabel>

Sandbox::Sandbox()
{
    Guard::resetProgramEnded();
    Platform::setInterpreterForTesting({});
    // The machine's own emulator in /usr/games is not offered at a first start.
    Platform::setEmulatorFoldersForTesting({path(QStringLiteral("no-emulator"))});
    DirectoriesWindow::setPickerHook({});
    MessageBox::setHook([this](const QString &text) { messages << text; });
    Guard::setEndProgramHook([this] { ++programEnds; });
    // Comes last so that the session starts with the hooks in place and the folder variables
    // already set by m_home.
    m_session = std::make_unique<Session>();
}

Sandbox::~Sandbox()
{
    // The windows hold a reference to the session and so go first; the hooks stay until both are
    // gone, so anything reported during teardown still lands in this object.
    closeWindows();
    m_session.reset();
    MessageBox::setHook({});
    Guard::setEndProgramHook({});
    DirectoriesWindow::setPickerHook({});
    Platform::setInterpreterForTesting({});
    Platform::setEmulatorFoldersForTesting({});
}

MainWindow *Sandbox::mainWindow()
{
    if (!m_window) {
        m_window = std::make_unique<MainWindow>(*m_session);
        // The list's marks hold still unless a test audits on purpose.
        m_window->romAuditTrigger()->setAutomatic(false);
    }
    return m_window.get();
}

DirectoriesWindow *Sandbox::directories()
{
    return mainWindow()->ensureDirectoriesWindow();
}

GamesWindow *Sandbox::games()
{
    return mainWindow()->ensureGamesWindow();
}

GamesWindow *Sandbox::existingGames() const
{
    return m_window ? m_window->gamesWindow() : nullptr;
}

void Sandbox::closeWindows()
{
    m_window.reset();
}

void Sandbox::restart()
{
    // Again the windows go before the session they refer to. messages and programEnds keep what
    // they recorded.
    closeWindows();
    m_session = std::make_unique<Session>();
    Guard::resetProgramEnded();
}

void Sandbox::chooseEmulator(const QString &folder)
{
    // The hook answers for the folder dialog during this one pick and is cleared right after.
    DirectoriesWindow::setPickerHook([folder](FolderPicker &) { return folder; });
    directories()->pickFolder(Folders::Emulator);
    DirectoriesWindow::setPickerHook({});
}

void Sandbox::updateGameList()
{
    DirectoriesWindow *window = directories();
    window->updateGameList();
    // On a timeout the macro fails the test and returns from this method only; the caller carries
    // on.
    QTRY_VERIFY_WITH_TIMEOUT(!mainWindow()->refreshRunner()->job(), 20000);
}

QString Sandbox::refreshedCurrentStandin(const QList<FixtureGame> &games, const QHash<QString, QString> &flags)
{
    const QString emu = path("emu");
    // installCurrentStandin does not create its folder, so the copy would fail without this.
    QDir().mkpath(emu);
    installCurrentStandin(emu, games, flags);
    chooseEmulator(emu);
    updateGameList();
    return emu;
}

QString Sandbox::loadGames(const QList<FixtureGame> &games)
{
    const QString emu = emulatorFolder(games);
    m_session->setFolder(Folders::Emulator, emu);
    mainWindow()->loadGameList();
    return emu;
}

void Sandbox::runBatch(const QString &text, BatchRunner::Kind kind)
{
    // Called for its effect: it creates the window if there is none yet.
    mainWindow();
    if (const auto error = m_session->runBatch(text, kind))
        MessageBox::showError(*error);
}

void Sandbox::setExtrasFolder(const QString &folder)
{
    m_session->setExtrasFolder(folder);
    if (!QTest::qWaitFor([this] { return m_session->extras().textsReady(); }, 20000))
        qWarning("the extras folder's texts were not read");
    // What the worker read reaches the panes by a queued signal.
    QCoreApplication::processEvents();
}

int Sandbox::entryOf(const QString &name)
{
    // Entries count from 1, so the last one equals gameCount().
    for (int entry = 1; entry <= m_session->gameCount(); ++entry) {
        if (m_session->games().gameName(entry) == name)
            return entry;
    }
    return -1;
}

void waitForPicture(GamesWindow *games)
{
    // Pictures are read by a worker: the one asked for last, once it is in.
    PicturePane *pane = games->machinePane()->picture();
    if (!QTest::qWaitFor([pane] { return !pane->waiting(); }, 10000))
        qWarning("the picture asked for did not come");
}

QColor Sandbox::shownColour()
{
    waitForPicture(games());
    const QPixmap picture = child<QLabel>(games(), QStringLiteral("snapshot"))->pixmap();
    // An empty picture gives an invalid colour; (8, 8) lies inside the 16 x 16 images savePng
    // makes.
    return picture.isNull() ? QColor() : QColor(picture.toImage().pixel(8, 8));
}

void savePng(const QString &path, QColor colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

QColor placeholderColour()
{
    return QColor(QImage(Platform::programDir() + QStringLiteral("/NoImage.png")).pixel(8, 8));
}
