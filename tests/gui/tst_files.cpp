// Quarnel's own files and the files it reads: what is not a small regular file
// is refused, a full disk never empties a file, links are never written
// through, and the config folder stays private. The reads' limits and a
// replace that fails at each step need no window: they are in the core's
// tst_safefile.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "core/settings/Folders.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/ViewState.h"
#include "gui/DirectoriesWindow.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts real obstacles in the way of the program's readers and writers: FIFOs, device links,
// oversized files, a full disk, folders of another user. Each test then checks what was reported
// and what is left on disk. The _data slots lay out the rows; the test bodies build the obstacle,
// act through the session or the windows, and look at the sandbox's messages. The checks inside
// makeBadFile end only that helper, so its callers ask currentTestFailed() before they go on.
// Where a batch must not run, noInterpreter makes an attempt show as an extra message.
const QByteArray OldSettings = "\"/old\",\"/roms\",\"/samples\",\"/snap\"\r\n\"/icons\"\r\n";

// lstat looks at a link itself and not at its target, so a link put in a file's place shows as
// S_IFLNK. A path that is not there gives 0, which is no file type.
mode_t lstatType(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Puts a file of this kind at path. An oversized file goes one byte past the
// limit (sparse, so it costs no disk) and keeps what path held before: good
// content at its start must not get it read.
void makeBadFile(const QString &kind, const QString &path, qint64 limit)
{
    // Kept in a variable because constData() points into it and must stay valid through the system
    // calls.
    const QByteArray p = native(path);
    if (kind == "FIFO") {
        // mkfifo and symlink fail when something is already at the path, so the caller must have
        // cleared it for these kinds.
        QVERIFY(::mkfifo(p.constData(), 0600) == 0);
    } else if (kind == "link to a device") {
        // /dev/zero never ends, so a reader that followed the link and read to the end would not
        // come back.
        QVERIFY(::symlink("/dev/zero", p.constData()) == 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "oversized") {
        if (!QFile::exists(path))
            writeFile(path, {});
        // One byte over is the smallest size that must be refused.
        QVERIFY(QFile::resize(path, limit + 1));
    } else if (kind == "unreadable") {
        writeFile(path, "x\r\n");
        // With mode 0 the open fails for an ordinary user, though not for root, hence the skip in
        // the test that uses it.
        QVERIFY(::chmod(p.constData(), 0) == 0);
    } else {
        QFAIL("unknown kind");
    }
}

// A small tmpfs over a folder, gone again with the object.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder) : m_folder(native(folder))
    {
        QDir().mkpath(folder);
        // Mounting needs privileges, so a failure is only noted and the test can skip. The mode
        // matters: a tmpfs root is otherwise open to all users, which the check of the config
        // folder would act on. The mount hides what the folder held before.
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
        // Read directly after mount, before another call can change errno; it means something only
        // when the mount failed.
        m_error = errno;
    }
    ~SmallDisk()
    {
        // MNT_DETACH takes the mount out of the tree at once, even if a file in it is still open.
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return QString::fromLocal8Bit(std::strerror(m_error)); }

    // Writes a filler file until nothing more fits.
    void fill()
    {
        QFile filler(QFile::decodeName(m_folder) + QStringLiteral("/filler"));
        // Unbuffered, so that each write reaches the disk and its result tells whether the block
        // fitted.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // A short or failed write ends the loop, as both differ from 4096. With 64k and pages of
        // that size, at most 16 blocks fit.
        while (filler.write(block) == block.size()) {
        }
        // Single bytes take the last partly used page.
        while (filler.write("f", 1) == 1) {
        }
    }

private:
    // Kept in the form the system calls take, since the destructor needs the same path again.
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

// The batch is never run in these tests: an interpreter that does not exist
// would give a second failure ("Run-time error '53'") had the run tried it.
void noInterpreter(const Sandbox &box)
{
    Platform::setInterpreterForTesting(box.path("no-such-interpreter"));
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    // ---- Reading: only regular files under the reader's limit ----

    void badFilesAreRefusedByEveryReader_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem"); // in the message or the reader's answer
        QTest::addColumn<int>("number");      // the list load's run-time error
        const struct {
            const char *kind, *problem;
            int number;
        } kinds[] = {{"FIFO", "FIFO", 75},
                     {"link to a device", "device", 75},
                     {"folder", "folder", 75},
                     {"oversized", "too large", 75},
                     {"unreadable", "Permission denied", 70}};
        // Five readers and five kinds give 25 rows. The number is checked for "lists" only, and
        // the snapshot and view branches leave the problem text aside too, because they refuse
        // without a message.
        for (const char *reader : {"settings", "lists", "stored list", "snapshot", "view"}) {
            for (const auto &k : kinds) {
                QTest::addRow("%s: %s", reader, k.kind) << QString::fromLatin1(reader) << QString::fromLatin1(k.kind)
                                                        << QString::fromLatin1(k.problem) << k.number;
            }
        }
        // A snapshot at a hidden name is not shown either: the file test wants none.
        QTest::newRow("snapshot: name starts with a dot") << "snapshot" << "dot" << "" << 0;
    }
    void badFilesAreRefusedByEveryReader()
    {
        QFETCH(QString, reader);
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QFETCH(int, number);
        // Mode 0 does not stop root, so nothing would be refused.
        if (kind == "unreadable" && ::geteuid() == 0)
            QSKIP("root reads every file");
        Sandbox box;

        if (reader == "settings") {
            QDir().mkpath(box.configDir());
            // Good settings at the start of the file: if the limit were ignored, four or five
            // values would be read instead of none.
            if (kind == "oversized")
                writeFile(Platform::settingsFile(), OldSettings);
            makeBadFile(kind, Platform::settingsFile(), SafeFile::SettingsLimit);
            // A failed check in makeBadFile returns from the helper alone; without this the test
            // would go on with no bad file in place.
            if (QTest::currentTestFailed())
                return;
            // The reader is asked directly first, for the exact problem, and then start-up runs
            // over the same file.
            const SettingsFile::ReadResult read = SettingsFile::read(Platform::settingsFile());
            QCOMPARE(read.valuesRead, 0);
            QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));

            // Start-up goes on to the Directories window with one box.
            MainWindow *window = box.mainWindow();
            window->start();
            QCOMPARE(box.messages.size(), 1);
            QCOMPARE(box.programEnds, 0);
            QVERIFY(window->directoriesWindow());
            QVERIFY(window->directoriesWindow()->subWindow()->isVisibleTo(window));
            QVERIFY(box.session().folders().emulator.isEmpty());
        } else if (reader == "lists") {
            // The list is loaded from a good file first, so that there is something to lose when
            // the next read is refused.
            const QString emu = box.loadGames(generatedGames(4));
            QCOMPARE(box.session().gameCount(), 4);
            const QString games = emu + QStringLiteral("/games.txt");
            // All kinds but the oversized one need the path free; the oversized one grows the good
            // games.txt instead.
            if (kind != "oversized")
                QFile::remove(games);
            makeBadFile(kind, games, SafeFile::ListLimit);
            if (QTest::currentTestFailed())
                return;

            child<QAction>(box.mainWindow(), "playGameAction")->trigger();
            QCOMPARE(box.messages.size(), 1);
            // A FIFO, for example, must give a message that starts with "Run-time error '75':", an
            // unreadable file one with '70'.
            QVERIFY2(box.messages[0].startsWith(QStringLiteral("Run-time error '%1':").arg(number)),
                     qPrintable(box.messages[0]));
            QVERIFY(box.messages[0].contains(games));
            QVERIFY2(box.messages[0].contains(problem), qPrintable(box.messages[0]));
            QCOMPARE(box.programEnds, 0);
            // A refused read must not empty what is loaded: both the session and the window's
            // model still have the four games.
            QCOMPARE(box.session().gameCount(), 4);
            QCOMPARE(box.existingGames()->model()->rowCount(), 4);
        } else if (reader == "stored list") {
            // Today's emulator's list, kept in the cache, read like the others.
            const QString emu = box.loadGames(generatedGames(4));
            // The cache folder has to exist before a bad file can be put into it.
            QVERIFY(CatalogueStore::ensureCacheDir(nullptr));
            // The stored list's path is worked out from the emulator program's path, so the bad
            // file lies just where the program will look.
            const QString stored = CatalogueStore::pathFor(emu + QStringLiteral("/mame"));
            makeBadFile(kind, stored, SafeFile::ListLimit);
            if (QTest::currentTestFailed())
                return;

            child<QAction>(box.mainWindow(), "playGameAction")->trigger();
            QCOMPARE(box.messages.size(), 1);
            QVERIFY2(box.messages[0].contains(stored) && box.messages[0].contains(problem),
                     qPrintable(box.messages[0]));
            QCOMPARE(box.programEnds, 0);
            QCOMPARE(box.session().gameCount(), 4);
            QCOMPARE(box.existingGames()->model()->rowCount(), 4);
        } else if (reader == "view") {
            // How the windows were left: as with no view.ini, quietly, and
            // what is there stays as it was.
            QDir().mkpath(box.configDir());
            const QString view = ViewState::file();
            makeBadFile(kind, view, SafeFile::SettingsLimit);
            if (QTest::currentTestFailed())
                return;
            // Taken with lstat, so for a link these are the values of the link and not of the
            // device behind it.
            struct stat before {};
            QCOMPARE(::lstat(native(view).constData(), &before), 0);
            box.loadGames(generatedGames(4));
            GamesWindow *g = box.existingGames();
            QCOMPARE(g->proxy()->sortColumn(), -1);
            // Sorting, selecting and resizing give the windows a state that differs from the
            // start, so that closing them has something to save.
            g->sortBy(1, Qt::DescendingOrder);
            g->selectEntry(2);
            box.mainWindow()->resize(box.mainWindow()->size() + QSize(40, 30));
            box.closeWindows(); // saves the window size and the Games window's state
            box.restart();
            box.loadGames(generatedGames(4));
            // Still unsorted after the restart: the descending sort from above was neither written
            // to the refused file nor read back.
            QCOMPARE(box.existingGames()->proxy()->sortColumn(), -1);
            QVERIFY(box.messages.isEmpty());
            QCOMPARE(box.programEnds, 0);
            struct stat after {};
            QCOMPARE(::lstat(native(view).constData(), &after), 0);
            // The mode covers file type and permissions, the inode shows that no new file was
            // renamed into the place, and the size that nothing was added or cut.
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_size, before.st_size);
        } else {
            const QString name = kind == "dot" ? QStringLiteral(".astro") : QStringLiteral("astro");
            box.loadGames({{name, "1980", "M", "Astro"}, {"red", "1981", "N", "Red"}});
            const QString snap = box.path("snap");
            QDir().mkpath(snap);
            // A good picture beside the bad one: it proves that snapshots show at all, so the
            // placeholder later comes from the refusal.
            savePng(snap + "/red.png", Qt::red);
            const QString picture = snap + u'/' + name + QStringLiteral(".png");
            // These two rows hold a real blue picture, so showing it by mistake would give blue
            // and not the placeholder.
            if (kind == "dot" || kind == "oversized")
                savePng(picture, Qt::blue);
            // "dot" is no kind that makeBadFile knows; its picture is a good file and only the
            // name is at issue.
            if (kind != "dot")
                makeBadFile(kind, picture, SafeFile::SnapshotLimit);
            if (QTest::currentTestFailed())
                return;
            box.session().setFolder(Folders::Snapshots, snap);
            GamesWindow *g = box.existingGames();
            g->selectEntry(2);
            QCOMPARE(box.shownColour(), QColor(Qt::red));

            // Refused like a missing snapshot: the placeholder, no box.
            g->selectEntry(1);
            // The path is still shown, so a person can see which file was looked for.
            QCOMPARE(child<QLineEdit>(g, "snapshotPath")->text(), picture);
            QCOMPARE(box.shownColour(), placeholderColour());
            QVERIFY(box.messages.isEmpty());
            QCOMPARE(box.programEnds, 0);
        }
    }

    // ---- Writing: the whole new file, or the old one untouched ----

    void fullDiskKeepsTheOldFileAndReports_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("step"); // injected failure; None: a real full tmpfs
        for (const char *target : {"settings", "batch"}) {
            QTest::addRow("%s: full tmpfs", target) << QString::fromLatin1(target) << int(SafeFile::Step::None);
            QTest::addRow("%s: write fails", target) << QString::fromLatin1(target) << int(SafeFile::Step::Write);
            // A disk can take the writes and report the lack of space only at fsync, so that step
            // is tried on its own.
            QTest::addRow("%s: fsync fails", target) << QString::fromLatin1(target) << int(SafeFile::Step::Sync);
        }
    }
    void fullDiskKeepsTheOldFileAndReports()
    {
        QFETCH(QString, target);
        QFETCH(int, step);
        Sandbox box;
        noInterpreter(box);
        const bool settings = target == "settings";
        const QString path = settings ? Platform::settingsFile() : Platform::batchFile();
        const QByteArray old = settings ? OldSettings : QByteArray("old batch\r\n");

        // Declared after the sandbox and so destroyed before it: the mount is gone by the time the
        // sandbox goes.
        std::unique_ptr<SmallDisk> disk;
        QDir().mkpath(box.configDir());
        if (SafeFile::Step(step) == SafeFile::Step::None) {
            // Mounted before the old file is written, because the mount would hide a file that was
            // already there.
            disk = std::make_unique<SmallDisk>(box.configDir());
            if (!disk->mounted())
                QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + disk->error()));
        }
        // The order counts: the old content must be on the disk before the filler takes the rest
        // of the space.
        writeFile(path, old);
        if (disk)
            disk->fill();
        else
            SafeFile::failNextReplaceForTesting(SafeFile::Step(step), ENOSPC);

        if (settings) {
            box.session().setFolders(Folders{"/new", "/r", "/s", "/p", "/i"});
            box.mainWindow()->saveFolders();
        } else {
            box.runBatch(QStringLiteral("new batch"));
        }
        // Clears the injected failure in case no replace used it up, so that it cannot hit a later
        // test.
        SafeFile::failNextReplaceForTesting(SafeFile::Step::None, 0);

        QCOMPARE(readFile(path), old);
        QCOMPARE(box.messages.size(), 1); // and so the interpreter was not started
        const QString &message = box.messages[0];
        QVERIFY(message.contains(path));
        // The real full disk and the injected failure must both end in the system's own words for
        // ENOSPC.
        QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(message));
        if (!settings)
            QVERIFY(message.startsWith(QStringLiteral("Run-time error '75':")));
        QCOMPARE(box.programEnds, 0);
        QCOMPARE(box.session().folders().emulator, settings ? QStringLiteral("/new") : QString());
        // No half-written temporary file may stay behind; only the target and the filler are
        // allowed in the folder.
        QCOMPARE(namesBesides(box.configDir(), {QFileInfo(path).fileName(), "filler"}), QStringList());
    }

    void nonRegularFileInThePlaceIsLeftAlone_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        // All three links expect the same words, since a link is refused for being one, even when
        // it leads to a regular file.
        const char *const kinds[][2] = {{"link to a FIFO", "symbolic link"},
                                        {"link to a device", "symbolic link"},
                                        {"link to a regular file", "symbolic link"},
                                        {"FIFO", "FIFO"},
                                        {"folder", "folder"}};
        for (const char *target : {"settings", "batch"}) {
            for (const auto &k : kinds)
                QTest::addRow("%s: %s", target, k[0]) << QString::fromLatin1(target) << k[0] << k[1];
        }
    }
    void nonRegularFileInThePlaceIsLeftAlone()
    {
        QFETCH(QString, target);
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        Sandbox box;
        noInterpreter(box);
        QDir().mkpath(box.configDir());
        const bool settings = target == "settings";
        const QString path = settings ? Platform::settingsFile() : Platform::batchFile();
        const QString fifo = box.path("fifo");
        const QString real = box.path("real");
        // The FIFO and the regular file are made in every row, so the checks at the end hold for
        // rows without a link too.
        QVERIFY(::mkfifo(native(fifo).constData(), 0600) == 0);
        writeFile(real, "someone's file");

        // Stays empty for the FIFO and folder rows, which put the object itself at the path; later
        // steps use that to tell links apart.
        QString linkTarget;
        if (kind == "link to a FIFO")
            linkTarget = fifo;
        else if (kind == "link to a device")
            linkTarget = QStringLiteral("/dev/null");
        else if (kind == "link to a regular file")
            linkTarget = real;
        else if (kind == "FIFO")
            QVERIFY(::mkfifo(native(path).constData(), 0600) == 0);
        else
            QVERIFY(QDir().mkpath(path));
        if (!linkTarget.isEmpty())
            QVERIFY(::symlink(native(linkTarget).constData(), native(path).constData()) == 0);
        // Noted before the save and compared after it: replacing a link by renaming a new file
        // over it would turn S_IFLNK into S_IFREG.
        const mode_t type = lstatType(path);

        if (settings) {
            box.session().setFolders(Folders{"/new", "/r", "/s", "/p", "/i"});
            box.mainWindow()->saveFolders();
        } else {
            box.runBatch(QStringLiteral("new batch"));
        }

        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(path));
        QVERIFY2(box.messages[0].contains(problem), qPrintable(box.messages[0]));
        if (!settings)
            QVERIFY(box.messages[0].startsWith(QStringLiteral("Run-time error '75':")));
        QCOMPARE(lstatType(path), type);
        if (!linkTarget.isEmpty())
            QCOMPARE(QFile::symLinkTarget(path), linkTarget);
        // Nothing was written through a link: the FIFO is still one, and the regular file below
        // keeps its content.
        QCOMPARE(lstatType(fifo), mode_t(S_IFIFO));
        QCOMPARE(readFile(real), QByteArray("someone's file"));
        QCOMPARE(namesBesides(box.configDir(), {QFileInfo(path).fileName()}), QStringList());
    }

    // ---- The config folder: private, or refused ----

    void configFolderIsKeptPrivate_data()
    {
        QTest::addColumn<QString>("state");    // of the config folder before Save
        QTest::addColumn<int>("folderMode");   // afterwards, -1: refused
        QTest::newRow("missing, with its parents") << "missing" << 0700;
        QTest::newRow("ours, world-writable") << "0777" << 0700;
        QTest::newRow("ours, group-writable") << "0770" << 0700;
        // Others can read this folder but not write to it, so its mode is left as it is.
        QTest::newRow("ours, only readable by others") << "0755" << 0755;
        QTest::newRow("someone else's, world-writable") << "other 0777" << -1;
    }
    void configFolderIsKeptPrivate()
    {
        QFETCH(QString, state);
        QFETCH(int, folderMode);
        Sandbox box;
        // This time the batch does run, and /bin/true lets it succeed without doing anything; a
        // missing interpreter would add a message.
        Platform::setInterpreterForTesting(QStringLiteral("/bin/true"));
        // No umask to hide behind: every mode below is the one asked for.
        const mode_t umaskBefore = ::umask(0);
        // The umask belongs to the whole process, and a failed check or a skip returns early, so
        // the guard puts it back on every way out.
        auto restore = qScopeGuard([&] { ::umask(umaskBefore); });

        // Two levels that do not exist yet: in the "missing" row the save has to make home,
        // .config and quarnel.
        const QString configHome = box.path("home/.config");
        qputenv("XDG_CONFIG_HOME", native(configHome));
        const QString dir = configHome + QStringLiteral("/quarnel");
        QCOMPARE(Platform::configDir(), dir);
        if (state != "missing") {
            QVERIFY(QDir().mkpath(dir));
            const bool other = state.startsWith("other ");
            // The last four characters are the octal mode, so "other 0777" gives 0777. It is set
            // before chown, because an ordinary owner could not change it afterwards.
            QVERIFY(::chmod(native(dir).constData(), mode_t(state.right(4).toInt(nullptr, 8))) == 0);
            // Takes 65534, or 65533 if the test itself runs as 65534, so the owner is another user
            // in either case.
            const uid_t someoneElse = ::geteuid() == 65534 ? 65533 : 65534;
            if (other && ::chown(native(dir).constData(), someoneElse, someoneElse) != 0)
                QSKIP("cannot give a folder to another user here");
        }

        box.session().setFolders(Folders{"/emu", "/r", "/s", "/p", "/i"});
        box.mainWindow()->saveFolders();
        box.runBatch(QStringLiteral("echo"));

        if (folderMode < 0) {
            // One message from saving the folders and one from the batch, in the order of the
            // calls above; only the second is a run-time error.
            QCOMPARE(box.messages.size(), 2);
            for (const QString &message : box.messages) {
                QVERIFY2(message.contains(QStringLiteral("\"chmod 700 %1\"").arg(dir)), qPrintable(message));
                QVERIFY(message.contains(QStringLiteral("other users")));
            }
            QVERIFY(box.messages[1].startsWith(QStringLiteral("Run-time error '75':")));
            QVERIFY(!QFile::exists(Platform::settingsFile()));
            QVERIFY(!QFile::exists(Platform::batchFile()));
            // A refused folder is left as it was and not tightened, even if the test runs as root
            // and could do so.
            QCOMPARE(permissions(dir), 0777);
            return;
        }
        QCOMPARE(box.messages, QStringList());
        QCOMPARE(permissions(dir), folderMode);
        if (state == "missing") {
            QCOMPARE(permissions(configHome), 0700);
            QCOMPARE(permissions(box.path("home")), 0700);
        }
        // With the umask at 0, a mode of 0600 can only come from what the program asked for.
        QCOMPARE(permissions(Platform::settingsFile()), 0600);
        QCOMPARE(permissions(Platform::batchFile()), 0600);
        // The exact bytes: four quoted values on the first line, the fifth on the second, and both
        // lines end in CR LF.
        QCOMPARE(readFile(Platform::settingsFile()), QByteArray("\"/emu\",\"/r\",\"/s\",\"/p\"\r\n\"/i\"\r\n"));
    }

    // Nothing is read from a config or cache folder that another user could
    // have written: it is tightened when it is ours, else refused with a box
    // that says how to mend it.
    void ownFoldersAreCheckedBeforeAnythingIsRead_data()
    {
        QTest::addColumn<QString>("folder"); // config: read at start-up; cache: the stored list
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("folderMode"); // afterwards, -1: refused and left as it was
        QTest::addColumn<QString>("problem");
        for (const char *folder : {"config", "cache"}) {
            QTest::addRow("%s: ours, private", folder) << folder << "0700" << 0700 << "";
            QTest::addRow("%s: ours, world-writable", folder) << folder << "0777" << 0700 << "";
            QTest::addRow("%s: ours, group-writable", folder) << folder << "0770" << 0700 << "";
            QTest::addRow("%s: someone else's, world-writable", folder)
                << folder << "other 0777" << -1 << "can be written by other users";
            // Others cannot write here, but the owner can, so a folder of another user is refused
            // whatever its mode.
            QTest::addRow("%s: someone else's, private", folder)
                << folder << "other 0755" << -1 << "belongs to another user";
        }
    }
    void ownFoldersAreCheckedBeforeAnythingIsRead()
    {
        QFETCH(QString, folder);
        QFETCH(QString, state);
        QFETCH(int, folderMode);
        QFETCH(QString, problem);
        Sandbox box;
        const QList<FixtureGame> games{{"astro", "1980", "M", "Astro"}, {"red", "1981", "N", "Red"}};
        QString emu;
        QString dir;
        // For the config folder the files are written by hand, as start-up itself must be the
        // first to read them. The settings point to a real emulator folder, so a folder that is
        // accepted leads to two games.
        if (folder == "config") {
            emu = box.emulatorFolder(games);
            QDir().mkpath(box.configDir());
            writeFile(Platform::settingsFile(), "\"" + native(emu) + "\",\"/r\",\"/s\",\"/p\"\r\n\"/i\"\r\n");
            writeFile(ViewState::file(), "[list]\nsortColumn=1\n");
            dir = box.configDir();
        } else {
            emu = box.refreshedCurrentStandin(games);
            QVERIFY(box.messages.isEmpty());
            // Saves where the emulator is, so that the next start finds it in a good config folder
            // and only the cache folder is in question.
            box.mainWindow()->saveFolders();
            QVERIFY(QFile::exists(Platform::settingsFile()));
            dir = CatalogueStore::cacheDir();
            // Drops the session that already holds the list; the start below has to take it from
            // the cache.
            box.restart();
        }
        const mode_t umaskBefore = ::umask(0);
        auto restore = qScopeGuard([&] { ::umask(umaskBefore); });
        // The mode is changed only after all files are in place, just before the start that must
        // judge it.
        QVERIFY(::chmod(native(dir).constData(), mode_t(state.right(4).toInt(nullptr, 8))) == 0);
        if (state.startsWith("other ")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            const uid_t someoneElse = 65534;
            QVERIFY(::chown(native(dir).constData(), someoneElse, someoneElse) == 0);
        }

        box.mainWindow()->start();
        if (folderMode >= 0) {
            QCOMPARE(box.messages, QStringList());
            QCOMPARE(permissions(dir), folderMode);
            QCOMPARE(box.session().gameCount(), 2);
            // Only the cache rows have a stored list. In the config rows the two games come from
            // the emulator folder's own files.
            QCOMPARE(box.session().hasCurrentCatalogue(), folder == "cache");
            return;
        }
        QCOMPARE(box.messages.size(), 1);
        const QString &message = box.messages[0];
        QVERIFY2(message.contains(dir) && message.contains(problem), qPrintable(message));
        if (state == "other 0777")
            QVERIFY2(message.contains(QStringLiteral("\"chmod 700 %1\"").arg(dir)), qPrintable(message));
        // Refused means untouched: the folder still has the mode the row gave it, 0755 for "other
        // 0755".
        QCOMPARE(permissions(dir), state.right(4).toInt(nullptr, 8));
        QCOMPARE(box.session().gameCount(), 0);
        if (folder == "config") {
            // Nothing read: no folders, no view, no list; the Directories window to mend it.
            QVERIFY(box.session().folders().emulator.isEmpty());
            QVERIFY(box.mainWindow()->directoriesWindow()->subWindow()->isVisibleTo(box.mainWindow()));
            QVERIFY(!box.existingGames());
        } else {
            // The stored list is not used, and Update Game List says why it cannot store one.
            QVERIFY(message.contains(CatalogueStore::pathFor(emu + "/mame")));
            // Cleared so that the count below covers the update alone.
            box.messages.clear();
            box.updateGameList();
            QCOMPARE(box.messages.size(), 1);
            QVERIFY2(box.messages[0].contains(problem), qPrintable(box.messages[0]));
            // The update could not store its list, so the session must not claim to have one.
            QVERIFY(!box.session().hasCurrentCatalogue());
        }
    }
};

QTEST_MAIN(TestFiles)
#include "tst_files.moc"
