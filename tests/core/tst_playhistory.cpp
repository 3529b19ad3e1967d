// The favourites and games-played files: what is kept, how damaged or
// unreadable files are reported and kept aside, and how a second Quarnel's
// lock is shared.
#include "Fixtures.h"

#include "core/files/LockedSave.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "core/settings/PlayHistory.h"
#include "core/software/SoftwareHistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Collects what the history reports, as the program's boxes would show it.
PlayHistory::Reporter reporter(QStringList &reported)
{
    return [&reported](const QString &text) { reported << text; };
}

const QDateTime Noon(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// The history's lock file, opened as another Quarnel would open it.
int openLock(const QString &folder)
{
    return ::open(native(folder + "/.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

class TestPlayHistory : public QObject
{
    Q_OBJECT

private slots:
    void recentKeepsTheLastTwenty()
    {
        ScratchHome box;
        QStringList reported;
        PlayHistory history(box.configDir(), reporter(reported));
        const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        for (int i = 0; i < 25; ++i)
            history.recordPlay(QStringLiteral("game%1").arg(i), start.addSecs(i * 60));
        const QList<PlayHistory::Play> recent = PlayHistory(box.configDir(), reporter(reported)).recent();
        QCOMPARE(recent.size(), 20);
        QCOMPARE(recent.first().name, QStringLiteral("game24"));
        QCOMPARE(recent.first().last, start.addSecs(24 * 60));
        QCOMPARE(recent.last().name, QStringLiteral("game5"));
    }

    void damagedFilesAreReportedAndKeptAside_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kept");
        QTest::newRow("favourites, no header") << "favourites.txt" << QByteArray("pacman\ndkong\n") << 2;
        QTest::newRow("favourites, a name with spaces")
            << "favourites.txt" << QByteArray("# Quarnel favourites 1\npacman\nnot a name\ndkong\n") << 2;
        QTest::newRow("favourites, not UTF-8")
            << "favourites.txt" << QByteArray("# Quarnel favourites 1\npac\xff\xfeman\ngalaga\n") << 1;
        QTest::newRow("played, missing count")
            << "played.txt" << QByteArray("# Quarnel games played 1\npacman\t2026-01-01T10:00:00Z\n"
                                          "galaga\t2026-01-01T11:00:00Z\t3\n") << 1;
        QTest::newRow("played, bad time")
            << "played.txt" << QByteArray("# Quarnel games played 1\npacman\tyesterday\t2\n") << 0;
        QTest::newRow("played, cut short") << "played.txt" << QByteArray("# Quarnel games pl") << 0;
    }
    void damagedFilesAreReportedAndKeptAside()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, kept);
        ScratchHome box;
        QStringList reported;
        QDir().mkpath(box.configDir());
        const QString path = box.configDir() + u'/' + file;
        writeFile(path, content);
        // The other file and the settings are not touched.
        const QString other = box.configDir() + (file == "played.txt" ? "/favourites.txt" : "/played.txt");
        const QByteArray otherContent = file == "played.txt" ? QByteArray("# Quarnel favourites 1\nqix\n")
                                                             : QByteArray("# Quarnel games played 1\n"
                                                                          "qix\t2026-02-02T10:00:00Z\t4\n");
        writeFile(other, otherContent);
        writeFile(Platform::settingsFile(), "\"a\",\"b\",\"c\",\"d\"\r\n\"e\"\r\n");

        const PlayHistory history(box.configDir(), reporter(reported));
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains(path) && reported[0].contains("damaged"), qPrintable(reported[0]));
        QCOMPARE(readFile(path + ".damaged"), content);
        QCOMPARE(readFile(other), otherContent);
        QCOMPARE(readFile(Platform::settingsFile()), QByteArray("\"a\",\"b\",\"c\",\"d\"\r\n\"e\"\r\n"));
        QCOMPARE(file == "played.txt" ? history.recent().size() : history.favourites().size(), kept);
        QCOMPARE(history.isFavourite("qix"), file == "played.txt");

        // What was kept is written back clean: the next start reads it quietly.
        const PlayHistory again(box.configDir(), reporter(reported));
        QCOMPARE(reported.size(), 1);
        QCOMPARE(file == "played.txt" ? again.recent().size() : again.favourites().size(), kept);

        // A second damage never overwrites the first copy.
        writeFile(path, "garbage");
        const PlayHistory third(box.configDir(), reporter(reported));
        QCOMPARE(readFile(path + ".damaged"), content);
        QCOMPARE(readFile(path + ".damaged2"), QByteArray("garbage"));
    }

    // Two Quarnels on one config folder: each change is made to the file as it
    // is on disk then, so neither loses what the other wrote.
    void twoQuarnelsKeepEachOthersChanges()
    {
        ScratchHome box;
        QStringList reported;
        PlayHistory a(box.configDir(), reporter(reported));
        PlayHistory b(box.configDir(), reporter(reported));
        a.recordPlay("alpha", Noon);
        b.recordPlay("bravo", Noon.addSecs(60));
        a.recordPlay("echo", Noon.addSecs(120));
        b.recordPlay("alpha", Noon.addSecs(180));
        // What a wrote was the file as it then was: b's play is in a's memory too.
        QCOMPARE(a.play("bravo").count, 1);

        a.setFavourite("pacman", true);
        b.setFavourite("galaga", true);
        QCOMPARE(b.favourites(), (QSet<QString>{"pacman", "galaga"}));
        b.setFavourite("pacman", false);
        a.setFavourite("dkong", true);

        const PlayHistory later(box.configDir(), reporter(reported));
        QCOMPARE(reported, QStringList());
        QCOMPARE(later.favourites(), (QSet<QString>{"galaga", "dkong"}));
        QCOMPARE(later.recent().size(), 3);
        QCOMPARE(later.play("alpha").count, 2);
        QCOMPARE(later.play("alpha").last, Noon.addSecs(180));
        QCOMPARE(later.play("bravo").count, 1);
        QCOMPARE(later.play("echo").count, 1);
        QCOMPARE(later.recent().first().name, QStringLiteral("alpha"));
    }

    // Two Quarnels each played a game: the newer of the two times is kept,
    // whichever of them saved last, and the plays add up.
    void theNewerPlayWinsWhoeverSavesLast_data()
    {
        QTest::addColumn<int>("firstAt");  // seconds after noon, saved first
        QTest::addColumn<int>("secondAt"); // saved last
        QTest::newRow("the older saved last") << 600 << 60;
        QTest::newRow("the newer saved last") << 60 << 600;
    }
    void theNewerPlayWinsWhoeverSavesLast()
    {
        QFETCH(int, firstAt);
        QFETCH(int, secondAt);
        ScratchHome box;
        QStringList reported;
        PlayHistory a(box.configDir(), reporter(reported));
        PlayHistory b(box.configDir(), reporter(reported));
        a.recordPlay("pacman", Noon.addSecs(firstAt));
        b.recordPlay("pacman", Noon.addSecs(secondAt));
        const QDateTime newer = Noon.addSecs(std::max(firstAt, secondAt));
        QCOMPARE(b.play("pacman").last, newer);
        const PlayHistory later(box.configDir(), reporter(reported));
        QCOMPARE(later.play("pacman").last, newer);
        QCOMPARE(later.play("pacman").count, 2);
        QCOMPARE(reported, QStringList());
    }

    // Another Quarnel's write under the lock is kept: the change waits for the
    // lock, then is made to the file as the other left it.
    void aWriteWaitsForTheLock()
    {
        ScratchHome box;
        QVERIFY(Platform::ensureConfigDir(nullptr));
        QStringList reported;
        PlayHistory history(box.configDir(), reporter(reported));
        int changedLater = 0;
        history.setChangedLater([&] { ++changedLater; });
        QSemaphore locked;
        std::thread other([&] {
            const int fd = openLock(box.configDir());
            ::flock(fd, LOCK_EX);
            locked.release();
            QThread::msleep(300);
            writeFile(history.playedFile(), "# Quarnel games played 1\nbravo\t2026-01-01T11:00:00.000Z\t4\n");
            ::close(fd);
        });
        locked.acquire();
        history.recordPlay("alpha", Noon);
        QVERIFY(history.savePending());
        other.join();
        QTRY_VERIFY(!history.savePending());
        const PlayHistory later(box.configDir(), reporter(reported));
        QCOMPARE(reported, QStringList());
        QCOMPARE(later.play("bravo").count, 4);
        QCOMPARE(later.play("alpha").count, 1);
        QCOMPARE(history.play("bravo").count, 4);
        QCOMPARE(changedLater, 1); // what is shown learns of bravo

        history.recordPlay("alpha", Noon.addSecs(60));
        QCOMPARE(changedLater, 1); // a save at once brought nothing new
    }

    // A Quarnel stopped while it holds the lock delays a save, never stops it.
    void aLockNeverReleasedDelaysTheSaveOnly()
    {
        ScratchHome box;
        QVERIFY(Platform::ensureConfigDir(nullptr));
        const int fd = openLock(box.configDir());
        QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
        QStringList reported;
        PlayHistory history(box.configDir(), reporter(reported));
        history.setFavourite("pacman", true);
        QTRY_VERIFY_WITH_TIMEOUT(PlayHistory(box.configDir(), reporter(reported)).isFavourite("pacman"), 10000);
        ::close(fd);
        QCOMPARE(reported, QStringList());
    }

    // While another Quarnel holds the lock, a mark or a play returns at once,
    // shows at once, and reaches the file when the lock is free, or when this
    // Quarnel ends first.
    void aHeldLockNeverBlocksAChange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("quitFirst");
        for (const char *kind : {"game favourite", "game play", "software favourite", "software play"}) {
            QTest::addRow("%s, lock released", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s, quit while held", kind) << QString::fromLatin1(kind) << true;
        }
    }
    void aHeldLockNeverBlocksAChange()
    {
        QFETCH(QString, kind);
        QFETCH(bool, quitFirst);
        ScratchHome box;
        QVERIFY(Platform::ensureConfigDir(nullptr));
        QStringList reported;
        const SoftwareHistory::Entry smb{"nes", "nes", "smb", "Super Mario Bros.", {}, 0};
        const auto holds = [&](const PlayHistory &games, const SoftwareHistory &software) {
            if (kind == "game favourite")
                return games.isFavourite("pacman");
            if (kind == "game play")
                return games.play("pacman").count == 1;
            if (kind == "software favourite")
                return software.isFavourite(smb.key());
            return software.play(smb.key()).count == 1;
        };
        const auto onDisk = [&] {
            return holds(PlayHistory(box.configDir(), reporter(reported)),
                         SoftwareHistory(box.configDir(), reporter(reported)));
        };
        auto games = std::make_unique<PlayHistory>(box.configDir(), reporter(reported));
        auto software = std::make_unique<SoftwareHistory>(box.configDir(), reporter(reported));
        const int fd = openLock(box.configDir());
        QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);

        QElapsedTimer timer;
        timer.start();
        if (kind == "game favourite")
            games->setFavourite("pacman", true);
        else if (kind == "game play")
            games->recordPlay("pacman", Noon);
        else if (kind == "software favourite")
            software->setFavourite(smb, true);
        else
            software->recordPlay(smb, Noon);
        QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(holds(*games, *software));
        QVERIFY(games->savePending() || software->savePending());
        QVERIFY(!onDisk());

        if (quitFirst) {
            games.reset();
            software.reset();
            QVERIFY(onDisk());
            ::close(fd);
        } else {
            ::close(fd);
            QTRY_VERIFY_WITH_TIMEOUT(onDisk(), LockedSave::GiveUpMs - 1000);
        }
        QCOMPARE(reported, QStringList());
    }

    // A change that could not be saved is kept, and saved with the next one.
    void aFailedSaveIsMadeWithTheNext()
    {
        ScratchHome box;
        QStringList reported;
        PlayHistory history(box.configDir(), reporter(reported));
        history.recordPlay("alpha", Noon);
        SafeFile::failNextReplaceForTesting(SafeFile::Step::Write, ENOSPC);
        history.recordPlay("alpha", Noon.addSecs(60));
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains("could not be saved"), qPrintable(reported[0]));
        QCOMPARE(history.play("alpha").count, 2);
        SafeFile::failNextReplaceForTesting(SafeFile::Step::Write, ENOSPC);
        history.setFavourite("pacman", true);
        QCOMPARE(reported.size(), 2);

        history.recordPlay("bravo", Noon.addSecs(120));
        history.setFavourite("galaga", true);
        QCOMPARE(reported.size(), 2);
        const PlayHistory later(box.configDir(), reporter(reported));
        QCOMPARE(later.play("alpha").count, 2);
        QCOMPARE(later.play("bravo").count, 1);
        QCOMPARE(later.favourites(), (QSet<QString>{"pacman", "galaga"}));
    }

    void unreadableFileIsReportedAndLeftAlone()
    {
        ScratchHome box;
        QStringList reported;
        QDir().mkpath(box.configDir() + "/favourites.txt"); // a folder in its place
        PlayHistory history(box.configDir(), reporter(reported));
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported[0].contains("cannot be read"));
        history.setFavourite("pacman", true);
        QVERIFY(history.isFavourite("pacman"));
        QVERIFY(QFileInfo(box.configDir() + "/favourites.txt").isDir());
        QCOMPARE(reported.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPlayHistory)
#include "tst_playhistory.moc"
