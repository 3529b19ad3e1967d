// Reading and replacing files without a window: the limits of a read, a
// replace that fails at any step, and a batch replaced while an earlier one is
// still being read.
#include "Fixtures.h"

#include "core/Session.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    // ---- Reading: only regular files under the reader's limit ----

    void readRegularLimits_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("number");
        QTest::newRow("empty file") << QByteArray() << qint64(10) << 0;
        QTest::newRow("exactly the limit") << QByteArray(10, 'x') << qint64(10) << 0;
        QTest::newRow("one byte over") << QByteArray(11, 'x') << qint64(10) << 75;
        QTest::newRow("missing file") << QByteArray("missing") << qint64(10) << 53;
        QTest::newRow("missing folder") << QByteArray("no folder") << qint64(10) << 76;
        // Copied into huge pages past 1 MiB; around the 2 MiB page size.
        QByteArray large;
        for (int i = 0; large.size() < (5 << 20); ++i)
            large += QByteArray::number(i) + ' ';
        QTest::newRow("1 MiB less one") << large.left((1 << 20) - 1) << qint64(8 << 20) << 0;
        QTest::newRow("2 MiB") << large.left(2 << 20) << qint64(8 << 20) << 0;
        QTest::newRow("5 MiB and a bit") << large.left((5 << 20) + 3) << qint64(8 << 20) << 0;
    }
    void readRegularLimits()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, limit);
        QFETCH(int, number);
        ScratchHome box;
        QString path = box.path("file");
        if (content == "missing")
            path = box.path("nothing");
        else if (content == "no folder")
            path = box.path("nowhere/file");
        else
            writeFile(path, content);
        const SafeFile::Read read = SafeFile::readRegular(path, limit);
        QCOMPARE(read.number, number);
        QCOMPARE(read.problem.isEmpty(), number == 0);
        if (number == 0)
            QCOMPARE(read.bytes, content);
        else
            QVERIFY(read.bytes.isEmpty());

        // Mapping and copying give the same bytes and refuse the same files.
        const SafeFile::Mapped mapped = SafeFile::mapRegular(path, limit);
        QCOMPARE(mapped.number, number);
        QCOMPARE(mapped.problem, read.problem);
        if (number == 0)
            QVERIFY(mapped.file->bytes() == QByteArrayView(content));
        const SafeFile::Mapped copied = SafeFile::copyRegular(path, limit);
        QCOMPARE(copied.number, number);
        QCOMPARE(copied.problem, read.problem);
        if (number == 0) {
            QVERIFY(copied.file->bytes() == QByteArrayView(content));
            // The copy is its own: the file cut short in place does not reach it.
            QVERIFY(QFile::resize(path, 0));
            QVERIFY(copied.file->bytes() == QByteArrayView(content));
        }
    }

    // Another program cuts a mapped file in place (cp, curl -o, unzip -o do):
    // the lost pages read as zeros and the mapping says it is damaged, where
    // touching them used to end the program with SIGBUS.
    void mappedFileCutShortReadsZerosAndSaysSo_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cutTo");
        QTest::newRow("cut to nothing") << qint64(3 << 12) << qint64(0);
        QTest::newRow("cut in the second page") << qint64(5 << 12) << qint64((1 << 12) + 100);
        QTest::newRow("5 MiB cut in the middle") << qint64(5 << 20) << qint64(5 << 19);
        QTest::newRow("not cut") << qint64(3 << 12) << qint64(3 << 12);
    }
    void mappedFileCutShortReadsZerosAndSaysSo()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, cutTo);
        ScratchHome box;
        const QString path = box.path("history.xml");
        writeFile(path, QByteArray(size, 'x'));
        const SafeFile::Mapped mapped = SafeFile::mapRegular(path, size);
        QVERIFY(mapped.ok());
        QVERIFY(!mapped.file->damaged());
        QVERIFY(QFile::resize(path, cutTo));
        const QByteArrayView bytes = mapped.file->bytes();
        qint64 marks = 0;
        for (const char c : bytes)
            marks += c == 'x';
        QCOMPARE(bytes.size(), size);
        QCOMPARE(mapped.file->damaged(), cutTo < size);
        // What still lies in the file's first page is its own.
        QVERIFY(marks >= std::min<qint64>(cutTo / 4096 * 4096, size));
        QVERIFY(marks <= (cutTo + 4095) / 4096 * 4096);

        // Another mapping of the same file is untouched by the first's damage.
        writeFile(path, QByteArray(size, 'y'));
        const SafeFile::Mapped again = SafeFile::mapRegular(path, size);
        QVERIFY(again.ok());
        QCOMPARE(again.file->bytes().count('y'), size);
        QVERIFY(!again.file->damaged());
    }

    // A file of any size gives its first and last lines, whole.
    void readEndsKeepsBothEnds_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected"); // with an edge of 8 bytes
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("twice the edge, whole") << QByteArray("0123456\nabcdefg\n") << QByteArray("0123456\nabcdefg\n");
        QTest::newRow("longer: whole lines of both ends")
            << QByteArray("first\nxxxxxxxxxxxxxxxxx\nyy\nlast\n") << QByteArray("first\n\nlast\n");
        QTest::newRow("no line end in the head: its start kept")
            << QByteArray("Error: cut off in a long line\nlast\n") << QByteArray("Error: c\nlast\n");
        QTest::newRow("no line end in the tail: nothing of it")
            << QByteArray("first\nxxxxxxxxxxxxxxxxxxxxxxxx") << QByteArray("first\n\n");
    }
    void readEndsKeepsBothEnds()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        ScratchHome box;
        const QString path = box.path("errors");
        writeFile(path, content);
        const SafeFile::Read read = SafeFile::readEnds(path, 8);
        QVERIFY(read.ok());
        QCOMPARE(read.bytes, expected);
    }

    // ---- Writing: the whole new file, or the old one untouched ----

    void replaceKeepsTheOldFileWhenAStepFails_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("error");
        QTest::newRow("write: disk full") << int(SafeFile::Step::Write) << ENOSPC;
        QTest::newRow("fsync: I/O error") << int(SafeFile::Step::Sync) << EIO;
        QTest::newRow("close: quota") << int(SafeFile::Step::Close) << EDQUOT;
        QTest::newRow("rename: read-only") << int(SafeFile::Step::Rename) << EROFS;
        QTest::newRow("no failure") << int(SafeFile::Step::None) << 0;
    }
    void replaceKeepsTheOldFileWhenAStepFails()
    {
        QFETCH(int, step);
        QFETCH(int, error);
        ScratchHome box;
        const QString folder = box.path("f");
        QDir().mkpath(folder);
        const QString path = folder + "/file";
        writeFile(path, "old");
        ::chmod(native(path).constData(), 0644);
        SafeFile::failNextReplaceForTesting(SafeFile::Step(step), error);
        const QString reason = SafeFile::replace(path, "new and longer", 0600);
        SafeFile::failNextReplaceForTesting(SafeFile::Step::None, 0);
        if (error) {
            QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(error)));
            QCOMPARE(readFile(path), QByteArray("old"));
            QCOMPARE(permissions(path), 0644);
        } else {
            QVERIFY(reason.isEmpty());
            QCOMPARE(readFile(path), QByteArray("new and longer"));
            QCOMPARE(permissions(path), 0600);
        }
        QCOMPARE(namesBesides(folder, {"file"}), QStringList());
    }

    void batchIsReplacedByRenameWhileAnEarlierIsOpen()
    {
        // An interpreter still reading the earlier batch keeps reading it whole.
        ScratchHome box;
        Session session;
        Platform::setInterpreterForTesting(QStringLiteral("/bin/true"));
        auto restore = qScopeGuard([] { Platform::setInterpreterForTesting({}); });
        QVERIFY(!session.runBatch(QStringLiteral("first batch")));
        QFile earlier(Platform::batchFile());
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QVERIFY(!session.runBatch(QStringLiteral("second")));
        QCOMPARE(earlier.readAll(), QByteArray("first batch\r\n"));
        QCOMPARE(readFile(Platform::batchFile()), QByteArray("second\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
