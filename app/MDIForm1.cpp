#include "app/MDIForm1.h"

#include "app/AppState.h"
#include "app/Layout.h"
#include "app/Module1.h"
#include "app/Platform.h"
#include "app/RunWatch.h"
#include "app/ViewState.h"
#include "browser/RomCheckRun.h"
#include "catalogue/CatalogueStore.h"
#include "settings/Config.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>

namespace {
QPointer<MDIForm1> mainWindow;
}

MdiClient::MdiClient(QWidget *parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("MDIClient"));
}

void MdiClient::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    // Drawn in place from the resources: painting only the few corner pixels
    // a sub-window's rounded frame leaves open reads only those rows.
    painter.drawImage(0, 0, Layout::backgroundImage());
}

MDIForm1::MDIForm1() : m_mdiArea(new MdiClient(this))
{
    mainWindow = this;
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Quarnel - VER. 0.15"));
    setWindowIcon(Layout::icon());
    setCentralWidget(m_mdiArea);
    buildMenus();

    // The client area is what the layout gives; the menu bar comes on top. A
    // size the user chose wins, and neither may be larger than the screen.
    QSize size(Layout::px(11055), Layout::px(8685) + menuBar()->sizeHint().height());
    const QSize saved = ViewState::open()->value(QStringLiteral("window/size")).toSize();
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
}

MDIForm1::~MDIForm1()
{
    if (isVisible())
        saveWindowSize();
}

void MDIForm1::saveWindowSize()
{
    if (size() == m_openedSize || isMaximized() || isFullScreen())
        return;
    ViewState::openForWriting()->setValue(QStringLiteral("window/size"), size());
    m_openedSize = size();
}

MDIForm1 *MDIForm1::instance()
{
    if (!mainWindow)
        new MDIForm1; // owned by whoever ends the program; registers itself
    return mainWindow;
}

MDIForm1 *MDIForm1::existing()
{
    return mainWindow;
}

QMdiSubWindow *MDIForm1::addChildWindow(QWidget *window)
{
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(window, Qt::SubWindow | Qt::CustomizeWindowHint
                                                             | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                             | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(window->objectName() + QStringLiteral("Frame"));
    sub->setWindowIcon(Layout::icon());
    sub->hide();
    return sub;
}

void MDIForm1::buildMenus()
{
    auto addItem = [this](QMenu *menu, const char *name, const QString &caption,
                          void (MDIForm1::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(action, &QAction::triggered, this, Module1::Handler(this, handler));
        return action;
    };

    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuPlay = addItem(mnuFile, "mnuPlay", QStringLiteral("&Play Game"), &MDIForm1::mnuPlay_Click);
    mnuSave = addItem(mnuFile, "mnuSave", QStringLiteral("&Save Configuration"), &MDIForm1::mnuSave_Click);
    mnuHypen1 = mnuFile->addSeparator();
    mnuHypen1->setObjectName(QStringLiteral("mnuHypen1"));
    mnuQuit = addItem(mnuFile, "mnuQuit", QStringLiteral("Quit"), &MDIForm1::mnuQuit_Click);

    mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuDirectorys = addItem(mnuOptions, "mnuDirectorys", QStringLiteral("&Directorys"),
                            &MDIForm1::mnuDirectorys_Click);
    mnuVideo = addItem(mnuOptions, "mnuVideo", QStringLiteral("&Video"), nullptr);
    mnuInput = addItem(mnuOptions, "mnuInput", QStringLiteral("&Input"), nullptr);
    mnuSound = addItem(mnuOptions, "mnuSound", QStringLiteral("&Sound"), nullptr);

    mnuGames = menuBar()->addMenu(QStringLiteral("&Games"));
    mnuGames->setObjectName(QStringLiteral("mnuGames"));
    mnuUpdate = addItem(mnuGames, "mnuUpdate", QStringLiteral("&Update List"), &MDIForm1::mnuUpdate_Click);
    mnuCheckRoms = addItem(mnuGames, "mnuCheckRoms", QStringLiteral("Check ROMs"), &MDIForm1::mnuCheckRoms_Click);
    // The Games window enables it once a list from today's emulator is loaded.
    mnuCheckRoms->setEnabled(RomCheckRun::available());
}

void MDIForm1::MDIForm_Load()
{
    // Nothing is loaded yet; the loader sets the number of games it lists.
    AppState::GameCount = 0;
    RunWatch::removeLeftovers();

    const QString settingsPath = Platform::settingsFile();
    if (!Module1::FileExists(settingsPath)) {
        Module1::MsgBox(QStringLiteral("This is The First Time you open Quarnel, Please Configure and Click Save"));
        openDirectoriesWindow();
        // An emulator on the PATH is offered in the emulator box; like a
        // typed folder it is stored only by Save.
        const QString found = QStandardPaths::findExecutable(QStringLiteral("mame"));
        if (!found.isEmpty() && AppState::PathSettings.MamePath.isEmpty())
            Config::instance()->OfferEmulatorFolder(QFileInfo(found).absolutePath());
        return;
    }

    const SettingsFile::ReadResult settings = SettingsFile::read(settingsPath);
    AppState::PathSettings = settings.paths;
    Config::instance()->ShowPathSettings();
    AppState::MameDir = AppState::PathSettings.MamePath;
    AppState::RomPathArg = AppState::romPathArgFor(AppState::PathSettings.RomPath);
    AppState::SamplePathArg = AppState::samplePathArgFor(AppState::PathSettings.SamplePath);

    // A damaged settings file costs what it lacks, never the start: the user
    // sees what was read and can complete and save it.
    if (!settings.complete()) {
        Module1::MsgBox(QStringLiteral("The settings file %1 could not be read completely: %2. "
                                       "%3 of the 5 directories were read; please check them and click Save.")
                            .arg(settingsPath, settings.problem)
                            .arg(settings.valuesRead));
        openDirectoriesWindow();
        return;
    }

    if (CatalogueStore::exists(AppState::emulatorProgram())) {
        Config::instance()->ListLoad();
        return;
    }
    const bool games = Module1::FileExists(AppState::MameDir + QStringLiteral("/games.txt"));
    const bool details = Module1::FileExists(AppState::MameDir + QStringLiteral("/gamedet.txt"));
    if (games && details) {
        Config::instance()->ListLoad();
    } else {
        Module1::MsgBox(QStringLiteral("You Need to update the GameList"));
        openDirectoriesWindow();
    }
}

void MDIForm1::mnuPlay_Click()
{
    Config::instance()->ListLoad();
}

void MDIForm1::mnuSave_Click()
{
    // A folder with a double quote would be read back cut at the quote: the
    // file is not written, and the user is told which folder to mend.
    int row = SettingsFile::quotedValue(AppState::PathSettings);
    QString quoted = row >= 0 ? AppState::PathSettings[row] : QString();
    if (row < 0 && Config::existing()) {
        row = Config::existing()->rowShowingQuote();
        if (row >= 0)
            quoted = row == 0 ? Config::existing()->txtFileName->text() : Config::existing()->txtDir[row - 1]->text();
    }
    if (row >= 0) {
        Module1::MsgBox(QStringLiteral("The settings were not saved: the %1 folder %2 holds a double quote (\"), "
                                       "which the settings file cannot store. Please remove it and click Save again.")
                            .arg(Config::rowName(row), quoted));
        return;
    }

    QString problem;
    if (Platform::ensureConfigDir(&problem))
        problem = SettingsFile::write(Platform::settingsFile(), AppState::PathSettings);
    if (!problem.isEmpty())
        Module1::MsgBox(QStringLiteral("The settings could not be saved to %1: %2. "
                                       "Your directories are kept until you quit.")
                            .arg(Platform::settingsFile(), problem));
}

void MDIForm1::mnuQuit_Click()
{
    QuitProgram();
}

void MDIForm1::mnuDirectorys_Click()
{
    openDirectoriesWindow();
}

void MDIForm1::mnuUpdate_Click()
{
    openDirectoriesWindow();
}

void MDIForm1::mnuCheckRoms_Click()
{
    RomCheckRun::instance()->start();
}

void MDIForm1::openDirectoriesWindow()
{
    Config::instance()->ShowWindow();
}

void MDIForm1::QuitProgram()
{
    const QString batch = Platform::batchFile();
    if (Module1::FileExists(batch) && !QFile::remove(batch))
        Module1::ShowRuntimeError(RuntimeError(RuntimeError::PermissionDenied, batch));
    Module1::EndProgram();
}

void MDIForm1::closeEvent(QCloseEvent *event)
{
    // The close box ends the program too (the batch file stays), also while the
    // hidden picker or Loading notice still exist.
    saveWindowSize();
    event->accept();
    Module1::EndProgram();
}
