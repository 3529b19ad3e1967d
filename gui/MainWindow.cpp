#include "gui/MainWindow.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/files/Platform.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/ViewState.h"
#include "core/extras/ExtrasFolder.h"
#include "gui/Background.h"
#include "gui/DirectoriesWindow.h"
#include "gui/ExtrasFolderDialog.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/MessageBox.h"
#include "gui/RefreshRunner.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/MachineOptionsDialog.h"
#include "gui/games/RomAuditTrigger.h"
#include "gui/games/RomCheckRunner.h"
#include "gui/games/ViewKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

Workspace::Workspace(QWidget *parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("workspace"));
}

void Workspace::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    Background::paint(painter, QRect(QPoint(0, 0), Background::NaturalSize), event->rect());
}

MainWindow::MainWindow(Session &session)
    : m_session(session), m_workspace(new Workspace(this)), m_romCheck(new RomCheckRunner(session, this)),
      m_audit(new RomAuditTrigger(session, this)),
      m_refresh(new RefreshRunner(session, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quarnel - VER. 0.15"));
    setWindowIcon(Layout::icon());
    setCentralWidget(m_workspace);
    buildMenus();

    // The client area is what the layout gives; the menu bar comes on top. A
    // size the user chose wins, and neither may be larger than the screen.
    QSize size(Layout::px(11055), Layout::px(8685) + menuBar()->sizeHint().height());
    const std::unique_ptr<QSettings> state = ViewState::open();
    const QSize saved = state ? state->value(ViewKeys::windowSize()).toSize() : QSize();
    if (saved.isValid() && saved.width() >= 200 && saved.height() >= 150)
        size = saved;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size());
        resize(size);
        move(available.center() - rect().center());
    } else {
        resize(size);
    }
    m_openedSize = size;
    // Shown maximised when it was left so; the size above is its size when restored.
    m_openedMaximised = state && state->value(ViewKeys::windowMaximised()).toBool();
    if (m_openedMaximised)
        setWindowState(windowState() | Qt::WindowMaximized);

    connect(&m_session, &Session::problem, this, [](const QString &text) { MessageBox::show(text); });
    connect(&m_session, &Session::catalogueChanged, this, &MainWindow::updateCommands);
    connect(m_refresh, &RefreshRunner::catalogueArriving, this, [this] {
        ensureGamesWindow()->showPlaced();
        // The Directories window the update was asked from stays in front:
        // its Save is what keeps the folders, and nothing else writes them.
        if (m_directories && m_directories->subWindow()->isVisible())
            m_directories->showWindow();
    });
}

MainWindow::~MainWindow()
{
    if (isVisible())
        saveWindowSize();
    // The child windows go with the workspace; their jobs end with them.
    delete m_games;
    delete m_directories;
}

void MainWindow::saveWindowSize()
{
    if (isFullScreen())
        return;
    const bool maximised = isMaximized();
    // A maximised window keeps the size it had before, for when it is restored.
    const QSize restored = maximised ? normalGeometry().size() : size();
    const bool sizeChanged = restored.isValid() && restored != m_openedSize;
    if (!sizeChanged && maximised == m_openedMaximised)
        return;
    if (const std::unique_ptr<QSettings> state = ViewState::openForWriting()) {
        if (sizeChanged)
            state->setValue(ViewKeys::windowSize(), restored);
        state->setValue(ViewKeys::windowMaximised(), maximised);
    }
    if (sizeChanged)
        m_openedSize = restored;
    m_openedMaximised = maximised;
}

QMdiSubWindow *MainWindow::addChildWindow(QWidget *window)
{
    QMdiSubWindow *sub = m_workspace->addSubWindow(window, Qt::SubWindow | Qt::CustomizeWindowHint
                                                               | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                               | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(window->objectName() + QStringLiteral("Frame"));
    sub->setWindowIcon(Layout::icon());
    sub->hide();
    return sub;
}

DirectoriesWindow *MainWindow::directoriesWindow() const
{
    return m_directories;
}

GamesWindow *MainWindow::gamesWindow() const
{
    return m_games;
}

DirectoriesWindow *MainWindow::ensureDirectoriesWindow()
{
    if (m_directories)
        return m_directories;
    auto *window = new DirectoriesWindow(m_session);
    addChildWindow(window);
    m_directories = window;
    // Whenever the window is made, it shows the folders in force.
    window->showFolders();
    connect(window, &DirectoriesWindow::saveRequested, this, [this] { Guard::guarded([this] { saveFolders(); }); });
    connect(window, &DirectoriesWindow::gameListRequested, this, [this] {
        // A list that failed to load was reported; the window stays so the user can mend it.
        if (loadGameList() && m_directories)
            m_directories->hideWindow();
    });
    connect(window, &DirectoriesWindow::refreshRequested, m_refresh, &RefreshRunner::start);
    // A refresh ends with the window it was asked from.
    connect(window, &QObject::destroyed, m_refresh, &RefreshRunner::cancel);
    return window;
}

GamesWindow *MainWindow::ensureGamesWindow()
{
    if (m_games)
        return m_games;
    auto *window = new GamesWindow(m_session, m_workspace);
    addChildWindow(window);
    m_games = window;
    connect(window, &GamesWindow::quitRequested, this, Guard::handler(this, &MainWindow::quit));
    connect(window, &GamesWindow::checkRomsRequested, this, Guard::handler(this, &MainWindow::checkRoms));
    connect(m_audit, &RomAuditTrigger::report, window, &GamesWindow::setStatus);
    return window;
}

void MainWindow::buildMenus()
{
    auto addItem = [this](QMenu *menu, const char *name, const QString &caption, void (MainWindow::*slot)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (slot)
            connect(action, &QAction::triggered, this, Guard::handler(this, slot));
        return action;
    };
    auto playGame = [this] { loadGameList(); };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction *play = addItem(file, "playGameAction", QStringLiteral("&Play Game"), nullptr);
    connect(play, &QAction::triggered, this, [playGame] { Guard::guarded(playGame); });
    addItem(file, "saveAction", QStringLiteral("&Save Configuration"), &MainWindow::saveFolders);
    file->addSeparator()->setObjectName(QStringLiteral("fileSeparator"));
    addItem(file, "quitAction", QStringLiteral("Quit"), &MainWindow::quit);

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("optionsMenu"));
    addItem(options, "directoriesAction", QStringLiteral("&Directorys"), &MainWindow::showDirectoriesWindow);
    addItem(options, "videoAction", QStringLiteral("&Video"), nullptr);
    addItem(options, "inputAction", QStringLiteral("&Input"), nullptr);
    addItem(options, "soundAction", QStringLiteral("&Sound"), nullptr);
    addItem(options, "extrasFolderAction", QStringLiteral("Extras Folder..."), &MainWindow::showExtrasFolderDialog);
    addItem(options, "emulatorOptionsAction", QStringLiteral("Emulator Options..."), &MainWindow::showEmulatorOptions);

    QMenu *games = menuBar()->addMenu(QStringLiteral("&Games"));
    games->setObjectName(QStringLiteral("gamesMenu"));
    addItem(games, "updateListAction", QStringLiteral("&Update List"), &MainWindow::showDirectoriesWindow);
    m_checkRomsAction = addItem(games, "checkRomsAction", QStringLiteral("Check ROMs"), &MainWindow::checkRoms);
    m_checkWithEmulatorAction = addItem(games, "checkRomsWithEmulatorAction", QStringLiteral("Check ROMs with the Emulator"),
                                        &MainWindow::checkRomsWithEmulator);
    // The Games window's own commands for the chosen machine.
    QAction *machineOptions = addItem(games, "machineOptionsMenuAction", QStringLiteral("Machine Options..."), nullptr);
    connect(machineOptions, &QAction::triggered, this,
            [this] { Guard::guarded([this] { ensureGamesWindow()->showMachineOptions(); }); });
    QAction *startWithFile = addItem(games, "startWithFileMenuAction", QStringLiteral("Start with File..."), nullptr);
    connect(startWithFile, &QAction::triggered, this,
            [this] { Guard::guarded([this] { ensureGamesWindow()->startWithFile(); }); });
    updateCommands();
}

void MainWindow::showEmulatorOptions()
{
    MachineOptionsDialog dialog(m_session, QString::fromUtf16(MachineOptions::AllMachines), 0, this);
    dialog.exec();
}

void MainWindow::updateCommands()
{
    // Only today's emulator checks ROM sets; the command stays in sight.
    m_checkRomsAction->setEnabled(m_session.hasCurrentCatalogue());
    m_checkWithEmulatorAction->setEnabled(m_session.hasCurrentCatalogue());
}

void MainWindow::start()
{
    // Whoever else can write the config folder could have chosen the emulator
    // program in qnini.txt: nothing is read from it until it is private.
    if (QString problem; !Platform::checkConfigDir(&problem)) {
        MessageBox::show(QStringLiteral("Your settings were not read: %1.").arg(problem));
        showDirectoriesWindow();
        return;
    }
    BatchRunner::removeLeftovers();
    // The extras folder is Quarnel's own addition; a file that cannot be read
    // costs its pictures and texts, never the start.
    const ExtrasFolder::Read extras = ExtrasFolder::read();
    m_session.setExtrasFolder(extras.folder);
    if (!extras.problem.isEmpty())
        MessageBox::show(QStringLiteral("The extras folder file %1 cannot be read: %2.")
                             .arg(ExtrasFolder::file(), extras.problem));

    const QString settingsPath = Platform::settingsFile();
    if (!Platform::fileExists(settingsPath)) {
        MessageBox::show(QStringLiteral("This is The First Time you open Quarnel, Please Configure and Click Save"));
        showDirectoriesWindow();
        // An emulator on the PATH (or in Debian's /usr/games) is offered in
        // the emulator box; like a typed folder it is stored only by Save.
        const QString found = Platform::findEmulator();
        if (!found.isEmpty() && m_session.folders().emulator.isEmpty())
            ensureDirectoriesWindow()->offerEmulatorFolder(QFileInfo(found).absolutePath());
        return;
    }

    const SettingsFile::ReadResult settings = SettingsFile::read(settingsPath);
    m_session.setFolders(settings.paths);
    ensureDirectoriesWindow()->showFolders();

    // A damaged settings file costs what it lacks, never the start: the user
    // sees what was read and can complete and save it.
    if (!settings.complete()) {
        MessageBox::show(QStringLiteral("The settings file %1 could not be read completely: %2. "
                                        "%3 of the 5 directories were read; please check them and click Save.")
                             .arg(settingsPath, settings.problem)
                             .arg(settings.valuesRead));
        showDirectoriesWindow();
        return;
    }

    if (CatalogueStore::exists(m_session.emulatorProgram()) || Platform::oldListsExist(m_session.folders().emulator)) {
        loadGameList();
        return;
    }
    MessageBox::show(QStringLiteral("You Need to update the GameList"));
    showDirectoriesWindow();
}

bool MainWindow::loadGameList()
{
    // The Games window is made first: its list is always a report view.
    GamesWindow *games = ensureGamesWindow();
    if (m_session.folders().emulator.isEmpty())
        return false;
    games->showPlaced();
    const Session::LoadResult result = m_session.loadGameList();
    if (result.error)
        MessageBox::showError(*result.error);
    if (!result.message.isEmpty())
        MessageBox::show(result.message);
    return result.loaded;
}

void MainWindow::saveFolders()
{
    // A folder with a double quote would be read back cut at the quote: the
    // file is not written, and the user is told which folder to mend.
    const Folders &folders = m_session.folders();
    int row = SettingsFile::quotedValue(folders);
    QString quoted = row >= 0 ? folders[row] : QString();
    if (row < 0 && m_directories) {
        row = m_directories->rowShowingQuote();
        if (row >= 0)
            quoted = m_directories->rowText(row);
    }
    if (row >= 0) {
        MessageBox::show(QStringLiteral("The settings were not saved: the %1 folder %2 holds a double quote (\"), "
                                        "which the settings file cannot store. Please remove it and click Save again.")
                             .arg(DirectoriesWindow::rowName(row), quoted));
        return;
    }

    QString problem;
    if (Platform::ensureConfigDir(&problem))
        problem = SettingsFile::write(Platform::settingsFile(), folders);
    if (!problem.isEmpty())
        MessageBox::show(QStringLiteral("The settings could not be saved to %1: %2. "
                                        "Your directories are kept until you quit.")
                             .arg(Platform::settingsFile(), problem));
}

void MainWindow::quit()
{
    m_session.settlePlays();
    const QString batch = Platform::batchFile();
    if (Platform::fileExists(batch) && !QFile::remove(batch))
        MessageBox::showError(RuntimeError(RuntimeError::PermissionDenied, batch));
    Guard::endProgram();
}

void MainWindow::showDirectoriesWindow()
{
    ensureDirectoriesWindow()->showWindow();
}

void MainWindow::showExtrasFolderDialog()
{
    ExtrasFolderDialog dialog(m_session, this);
    dialog.exec();
}

void MainWindow::checkRoms()
{
    ensureGamesWindow();
    m_audit->checkNow();
}

void MainWindow::checkRomsWithEmulator()
{
    m_romCheck->start();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close box ends the program too (the batch file stays), also while the
    // hidden picker or Loading notice still exist.
    saveWindowSize();
    m_session.settlePlays();
    event->accept();
    Guard::endProgram();
}
