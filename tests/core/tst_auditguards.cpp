// What keeps the ROM audit from being held up or misled by what it reads: a
// huge file's hashing stops on Cancel, a CHD counts only when the emulator
// could open it, and the cache files take no more than they can hold.
#include "Fixtures.h"
#include "core/audit/ArchiveCache.h"
#include "core/audit/ChdHeader.h"
#include "core/audit/KeptVerdicts.h"
#include "core/audit/RomNeeds.h"
#include "core/audit/SetShelf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <future>
#include <thread>

namespace {

void put32(QByteArray &bytes, int at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

void put64(QByteArray &bytes, int at, quint64 value)
{
    qToBigEndian(value, bytes.data() + at);
}

const QByteArray Sha1 = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233");

// A CHD of this version, whole: its header, then its map. Version 5 is
// uncompressed unless compressedMap gives the length of a compressed map.
QByteArray chdOf(int version, quint64 hunks, int compressedMap = -1)
{
    const int length = version == 5 ? 124 : version == 4 ? 108 : 120;
    QByteArray file(length, '\0');
    file.replace(0, 8, "MComprHD");
    put32(file, 8, quint32(length));
    put32(file, 12, quint32(version));
    if (version == 5) {
        put64(file, 32, hunks * 4096); // logical bytes
        put64(file, 40, quint64(length)); // the map right behind
        put32(file, 56, 4096);
        put32(file, 60, 512);
        file.replace(84, 20, Sha1);
        if (compressedMap >= 0) {
            file.replace(16, 4, "zlib");
            QByteArray mapHeader(16, '\0');
            put32(mapHeader, 0, quint32(compressedMap));
            return file + mapHeader + QByteArray(compressedMap, '\x5a');
        }
        return file + QByteArray(qsizetype(hunks) * 4, '\0');
    }
    put32(file, 24, quint32(hunks));
    put32(file, version == 4 ? 44 : 76, 4096);
    file.replace(version == 4 ? 48 : 80, 20, Sha1);
    return file + QByteArray(qsizetype(hunks) * 16, '\0');
}

QByteArray leU32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

class TestAuditGuards : public QObject
{
    Q_OBJECT

private slots:
    // A file of the right size can still be huge: its hashing stops when
    // the audit is cancelled, so Quit never waits for it.
    void hashingStopsOnCancel()
    {
        QTemporaryDir roms;
        QDir().mkpath(roms.filePath(QStringLiteral("big")));
        QFile huge(roms.filePath(QStringLiteral("big/huge.bin")));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 40)); // sparse
        huge.close();
        ArchiveCache cache;
        std::atomic<bool> cancel = false;
        SetShelf shelf({roms.path()}, cache, &cancel);
        const std::vector<SetShelf::Place> &places = shelf.placesOf(QStringLiteral("big"));
        QCOMPARE(places.size(), size_t(1));
        QString problem;
        auto hashing = std::async(std::launch::async, [&] {
            return shelf.looseCrc(places.front(), places.front().files->front(), &problem);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QElapsedTimer clock;
        clock.start();
        cancel = true;
        // A terabyte takes minutes to read: ready at all means it stopped.
        QCOMPARE(hashing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        qInfo("hashing stopped %lld ms after Cancel", clock.elapsed());
        QVERIFY(!hashing.get());
        QVERIFY2(problem.contains(QLatin1String("cancelled")), qPrintable(problem));
        QVERIFY(!cache.find(huge.fileName(), qint64(1) << 40, 0)); // nothing half read is kept
    }

    void chdIsGoodOnlyWhenTheEmulatorCouldOpenIt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("problem"); // empty: read, with its SHA-1

        QTest::newRow("v5") << chdOf(5, 4) << "";
        QTest::newRow("v5, the hunks themselves missing") << chdOf(5, 4000).left(124 + 16000) << "";
        QTest::newRow("v5, cut after its header") << chdOf(5, 4).left(124) << "cut short";
        QTest::newRow("v5, cut inside its map") << chdOf(5, 4).chopped(1) << "cut short";
        QTest::newRow("v5, a logical size no file holds") << [] {
            QByteArray file = chdOf(5, 4);
            put64(file, 32, ~quint64(0));
            return file;
        }() << "cut short";
        QTest::newRow("v5, no hunk size") << [] {
            QByteArray file = chdOf(5, 4);
            put32(file, 56, 0);
            return file;
        }() << "no hunk";
        QTest::newRow("v5, the map past the end") << [] {
            QByteArray file = chdOf(5, 4);
            put64(file, 40, quint64(1) << 40);
            return file;
        }() << "cut short";
        QTest::newRow("v5 compressed") << chdOf(5, 4, 100) << "";
        QTest::newRow("v5 compressed, its map cut") << chdOf(5, 4, 100).chopped(1) << "cut short";
        QTest::newRow("v5 compressed, cut after its header") << chdOf(5, 4, 100).left(124) << "cut short";
        QTest::newRow("v5, a header of the wrong length") << [] {
            QByteArray file = chdOf(5, 4);
            put32(file, 8, 200);
            return file;
        }() << "header is damaged";
        QTest::newRow("v4") << chdOf(4, 4) << "";
        QTest::newRow("v4, cut inside its map") << chdOf(4, 4).chopped(1) << "cut short";
        QTest::newRow("v4, no hunk size") << [] {
            QByteArray file = chdOf(4, 4);
            put32(file, 44, 0);
            return file;
        }() << "no hunk";
        QTest::newRow("v3") << chdOf(3, 4) << "";
        QTest::newRow("v3, cut inside its header") << chdOf(3, 4).left(100) << "inside its header";
        QTest::newRow("v6") << [] {
            QByteArray file = chdOf(5, 4);
            put32(file, 12, 6);
            return file;
        }() << "version 6";
        QTest::newRow("no CHD") << QByteArray("PK\x03\x04 a zip") << "no CHD";
    }

    void chdIsGoodOnlyWhenTheEmulatorCouldOpenIt()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("disk.chd"));
        writeFile(path, file);
        QString why;
        const std::optional<QByteArray> sha1 = ChdHeader::sha1(path, &why);
        if (problem.isEmpty()) {
            QVERIFY2(sha1, qPrintable(why));
            QCOMPARE(*sha1, Sha1);
        } else {
            QVERIFY(!sha1);
            QVERIFY2(why.contains(problem), qPrintable(why));
        }
    }

    // Counts that fit the file's limit but not what is left of it are
    // refused before anything is made of them; names the list does not
    // have, or named twice, make the kept verdicts no audit of it.
    void cacheFilesHoldNoMoreThanTheyCan_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("bytes");

        const QByteArray archives = QByteArray("QNARC\x01\r\n", 8) + leU32(1);
        QTest::newRow("archives: a count past the file") << "archives" << archives + leU32(0xffffffff) + QByteArray(64, '\0');
        const QByteArray fingerprint(20, 'f');
        const QByteArray setupPrint(20, 's');
        const QByteArray verdicts = QByteArray("QNVER\x01\r\n", 8) + leU32(4) + fingerprint + setupPrint;
        QTest::newRow("verdicts: a count past the file") << "verdicts" << verdicts + leU32(0x08000000) + QByteArray(64, '\0');
        const auto kept = [&](const QStringList &names) {
            std::vector<SetVerdict> sets;
            for (const QString &name : names)
                sets.emplace_back().name = name;
            return KeptVerdicts::serialize(fingerprint, setupPrint, sets);
        };
        QTest::newRow("verdicts: a set the list does not have") << "verdicts" << kept({"parent", "ghost"});
        QTest::newRow("verdicts: a set named twice") << "verdicts" << kept({"parent", "parent"});
        // A machine of one letter and nothing else: 12 bytes.
        const auto machine = [](char name) { return QByteArray("M\0\x01\0", 4) + name + QByteArray(6, '\0') + 'E'; };
        const QByteArray needs = QByteArray("QNROM\x01\r\n", 8) + leU32(2) + QByteArray(16, '\0');
        QTest::newRow("needs: a count past the file") << "needs" << needs + leU32(0x00ffffff) + machine('a');
        QTest::newRow("needs: more machines than it says") << "needs" << needs + leU32(1) + machine('a') + machine('b');
    }

    void cacheFilesHoldNoMoreThanTheyCan()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, bytes);
        if (reader == "archives") {
            QVERIFY(!ArchiveCache::parse(bytes));
        } else if (reader == "verdicts") {
            const auto known = [](const QString &set) { return set == QLatin1String("parent"); };
            QVERIFY(!KeptVerdicts::parse(bytes, QByteArray(20, 'f'), KeptVerdicts::Match::Fingerprint, known));
        } else {
            const RomNeedsStore::Read read = RomNeedsStore::parse(bytes, std::nullopt);
            QVERIFY(!read.needs);
            QVERIFY(!read.problem.isEmpty());
            // Reading the names alone refuses the same.
            QString problem;
            QVERIFY(!RomNeedsStore::parseNames(bytes, std::nullopt, &problem));
            QVERIFY(!problem.isEmpty());
        }
    }

    // The archive results of paths the shelf can never ask for are let go as
    // they are read: a file of countless made-up entries takes no room.
    void archiveResultsOfOtherPathsAreLetGo()
    {
        QTemporaryDir roms;
        writeFile(roms.filePath(QStringLiteral("parent.zip")), "PK");
        QDir().mkpath(roms.filePath(QStringLiteral("loose")));
        ArchiveCache written;
        const QStringList paths = {roms.filePath(QStringLiteral("parent.zip")), roms.filePath(QStringLiteral("loose/a.bin")),
                                   roms.filePath(QStringLiteral("other.zip")), roms.filePath(QStringLiteral("parent.zip/x")),
                                   QStringLiteral("/elsewhere/parent.zip"), QStringLiteral("x")};
        for (const QString &path : paths)
            written.put(path, {1, 2, shareFiles({{QStringLiteral("f"), 1, 2, true}})});
        ArchiveCache cache;
        SetShelf shelf({roms.path()}, cache);
        const std::optional<ArchiveCache> kept
            = ArchiveCache::parse(written.serialize(), [&](const QString &path) { return shelf.mayHold(path); });
        QVERIFY(kept);
        QCOMPARE(kept->count(), 2);
        ArchiveCache copy = *kept;
        QVERIFY(copy.find(paths[0], 1, 2) && copy.find(paths[1], 1, 2));
    }
};

QTEST_APPLESS_MAIN(TestAuditGuards)
#include "tst_auditguards.moc"
