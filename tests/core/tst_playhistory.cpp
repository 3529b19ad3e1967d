// The favourites and games-played files: what is kept, and how damaged or
// unreadable files are reported and kept aside.
#include "Fixtures.h"

#include "core/files/Platform.h"
#include "core/settings/PlayHistory.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// Collects what the history reports, as the program's boxes would show it.
PlayHistory::Reporter reporter(QStringList &reported)
{
    return [&reported](const QString &text) { reported << text; };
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
