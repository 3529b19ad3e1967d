// Picture packs that are hostile or merely unusual: replaced while in use,
// too costly to unpack, encrypted, or of more members than the zip's end
// record can count.
#include "Fixtures.h"
#include "Packs.h"

#include "core/extras/ArchiveIndex.h"
#include "core/extras/PictureFinder.h"
#include "core/extras/SevenZipPack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <zlib.h>

#include <cstdio>
#include <functional>

namespace {

void putLe(QByteArray &to, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.append(char(value >> (8 * i) & 0xff));
}

// A zip of n small stored members "m<i>.png" without any zip64 record, as
// packers wrote them before zip64: the end record's count is what fits in 16
// bits, cut (countOf) or full (0xffff).
QByteArray manyMemberZip(int n, bool fullCount)
{
    QByteArray out;
    QByteArray directory;
    for (int i = 0; i < n; ++i) {
        const QByteArray name = "m" + QByteArray::number(i) + ".png";
        const QByteArray bytes = QByteArray::number(i);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
        const qsizetype offset = out.size();
        for (QByteArray *to : {&out, &directory}) {
            const bool central = to == &directory;
            putLe(*to, central ? 0x02014b50 : 0x04034b50, 4);
            if (central)
                putLe(*to, 20, 2);
            putLe(*to, 20, 2);
            putLe(*to, 0, 2);  // flags
            putLe(*to, 0, 2);  // stored
            putLe(*to, 0, 4);  // time and date
            putLe(*to, crc, 4);
            putLe(*to, bytes.size(), 4);
            putLe(*to, bytes.size(), 4);
            putLe(*to, name.size(), 2);
            putLe(*to, 0, 2);  // extra
            if (central) {
                putLe(*to, 0, 2); // comment
                putLe(*to, 0, 2); // disk
                putLe(*to, 0, 2);
                putLe(*to, 0, 4);
                putLe(*to, offset, 4);
            }
            *to += name;
            if (!central)
                *to += bytes;
        }
    }
    const qsizetype directoryOffset = out.size();
    out += directory;
    const quint64 count = fullCount ? 0xffff : quint64(n) & 0xffff;
    putLe(out, 0x06054b50, 4);
    putLe(out, 0, 4);
    putLe(out, count, 2);
    putLe(out, count, 2);
    putLe(out, directory.size(), 4);
    putLe(out, directoryOffset, 4);
    putLe(out, 0, 2);
    return out;
}

// Replaces path by a new file, as a packer or a copy does: renamed over it.
void replaceWith(const QString &path, const std::function<void(const QString &)> &make)
{
    const QString fresh = QFileInfo(path).path() + "/fresh-" + QFileInfo(path).fileName();
    make(fresh);
    QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0);
}

} // namespace

class TestPacks : public QObject
{
    Q_OBJECT

private slots:
    // A pack renamed over by a newer one while Quarnel runs: every machine
    // shows its own picture from the new pack, never another's by place.
    void replacedPackIsIndexedAgain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("7z") << "snap.7z";
        QTest::newRow("zip") << "snap.zip";
    }
    void replacedPackIsIndexedAgain()
    {
        QFETCH(QString, file);
        ScratchHome box;
        const QString extras = box.path("extras");
        QDir().mkpath(extras);
        const QString path = extras + u'/' + file;
        const auto make = [&](const QString &to, const Members &members) {
            if (file.endsWith(".7z"))
                makeSevenZip(to, members);
            else
                makeZip(to, members);
        };
        make(path, {{"pacman.png", "pacman-1"}, {"galaga.png", "galaga-1"}, {"dkong.png", "dkong-1"}});
        PictureFinder finder(extras);
        QCOMPARE(finder.find("snap", "pacman", "").bytes, QByteArray("pacman-1"));
        QString problem;
        const auto before = ArchiveIndex::open(path, &problem);
        QVERIFY2(before, qPrintable(problem));

        replaceWith(path, [&](const QString &to) {
            make(to, {{"galaga.png", "galaga-2"}, {"dkong.png", "dkong-2"}, {"pacman.png", "pacman-2!"}});
        });
        QVERIFY(before->changedOnDisk());
        QCOMPARE(finder.find("snap", "pacman", "").bytes, QByteArray("pacman-2!"));
        QCOMPARE(finder.find("snap", "galaga", "").bytes, QByteArray("galaga-2"));
        QCOMPARE(finder.find("snap", "dkong", "").bytes, QByteArray("dkong-2"));
        // An index kept past the change never gives another member's bytes.
        problem.clear();
        const QByteArray stale = before->read("galaga.png", 1 << 20, &problem);
        QVERIFY2(stale == "galaga-1" || (stale.isEmpty() && problem.contains("changed")), stale.constData());
    }

    // What a 7z member may cost to unpack is bounded before and while it is
    // unpacked; a refusal says why.
    void sevenZipUnpackIsBounded_data()
    {
        QTest::addColumn<qint64>("zeros");      // unpacked bytes before the member
        QTest::addColumn<qint64>("bytesBudget");
        QTest::addColumn<int>("msBudget");
        QTest::addColumn<QString>("refusal");   // empty: read
        QTest::newRow("within the budget") << qint64(8 << 20) << SevenZipPack::MaxBytesBefore
                                           << SevenZipPack::MaxMilliseconds << QString();
        QTest::newRow("too far into a solid block") << qint64(8 << 20) << qint64(4 << 20)
                                                    << SevenZipPack::MaxMilliseconds << "would be unpacked before it";
        QTest::newRow("unpacking past its time") << qint64(48 << 20) << SevenZipPack::MaxBytesBefore << 1
                                                 << "takes more than 1 ms";
    }
    void sevenZipUnpackIsBounded()
    {
        QFETCH(qint64, zeros);
        QFETCH(qint64, bytesBudget);
        QFETCH(int, msBudget);
        QFETCH(QString, refusal);
        ScratchHome box;
        const QString path = box.path("snap.7z");
        makeSevenZip(path, {{"pacman.png", "PACMAN-PICTURE"}}, zeros);
        QString problem;
        const auto pack = SevenZipPack::open(path, &problem);
        QVERIFY2(pack, qPrintable(problem));
        pack->setBudgetForTesting(bytesBudget, msBudget);
        QElapsedTimer timer;
        timer.start();
        const QByteArray got = pack->read(QStringLiteral("pacman.png"), 1 << 20, &problem);
        if (refusal.isEmpty()) {
            QVERIFY2(got == "PACMAN-PICTURE", qPrintable(problem));
        } else {
            QVERIFY(got.isEmpty());
            QVERIFY2(problem.contains(refusal) && problem.contains("pacman.png"), qPrintable(problem));
            QVERIFY2(!problem.contains("damaged"), qPrintable(problem));
            QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        }
    }

    // A 7z whose members, or whose very list, need a password says so.
    void encryptedSevenZipSaysEncrypted()
    {
        QString problem;
        const auto members = ArchiveIndex::open(fixture("packs/encrypted-members.7z"), &problem);
        QVERIFY2(members, qPrintable(problem));
        QVERIFY(members->contains("pacman.png"));
        QVERIFY(members->read("pacman.png", 1 << 20, &problem).isEmpty());
        QVERIFY2(problem.contains("encrypted") && !problem.contains("damaged"), qPrintable(problem));

        problem.clear();
        QVERIFY(!ArchiveIndex::open(fixture("packs/encrypted-list.7z"), &problem));
        QVERIFY2(problem.contains("encrypted"), qPrintable(problem));
    }

    // A changed byte in a 7z member's packed data is found by its CRC.
    void damagedSevenZipMemberIsRefused()
    {
        ScratchHome box;
        const QString path = box.path("snap.7z");
        const QByteArray picture = noise(20000);
        makeSevenZip(path, {{"pacman.png", picture}});
        QByteArray bytes = readFile(path);
        bytes[100] = char(bytes[100] ^ 0x5a); // inside the packed stream, which follows the 32-byte start
        writeFile(path, bytes);
        QString problem;
        const auto pack = ArchiveIndex::open(path, &problem);
        if (!pack)
            return; // refused whole: fine too
        const QByteArray got = pack->read("pacman.png", 1 << 20, &problem);
        QVERIFY(got.isEmpty());
        QVERIFY(!problem.isEmpty());
    }

    // Names match regardless of case, also beyond ASCII; of two members of
    // one name, the later is the one read.
    void memberNamesMatchRegardlessOfCase()
    {
        ScratchHome box;
        const QByteArray zip = makeZip(box.path("snap.zip"), {{QStringLiteral("\u00c9t\u00e9.png"), "first"},
                                                              {QStringLiteral("\u00c9T\u00c9.PNG"), "second"},
                                                              {"Pac.png", "pac"}});
        QString problem;
        const auto pack = ArchiveIndex::openZip(zip, &problem);
        QVERIFY2(pack, qPrintable(problem));
        QCOMPARE(pack->count(), 2);
        QCOMPARE(pack->read(QStringLiteral("\u00e9t\u00e9.png"), 1 << 20, &problem), QByteArray("second"));
        QCOMPARE(pack->read("PAC.PNG", 1 << 20, &problem), QByteArray("pac"));
        QVERIFY(!pack->contains("pac.pn"));
    }

    // More than 65,535 members and no zip64 record: the end record cannot
    // count them, and the central directory is read to its end.
    void zipOfMoreMembersThanItsEndRecordCounts_data()
    {
        QTest::addColumn<bool>("fullCount");
        QTest::newRow("count cut to 16 bits") << false;
        QTest::newRow("count at 0xffff") << true;
    }
    void zipOfMoreMembersThanItsEndRecordCounts()
    {
        QFETCH(bool, fullCount);
        const QByteArray zip = manyMemberZip(70001, fullCount);
        QString problem;
        const auto pack = ArchiveIndex::openZip(zip, &problem);
        QVERIFY2(pack, qPrintable(problem));
        QCOMPARE(pack->count(), 70001);
        QCOMPARE(pack->read("m0.png", 1 << 20, &problem), QByteArray("0"));
        QCOMPARE(pack->read("m65535.png", 1 << 20, &problem), QByteArray("65535"));
        QCOMPARE(pack->read("m70000.png", 1 << 20, &problem), QByteArray("70000"));

        // A directory that ends before the count it states is damaged.
        QByteArray cut = manyMemberZip(3, false);
        cut[cut.size() - 12] = 4; // says four
        cut[cut.size() - 14] = 4;
        QVERIFY(!ArchiveIndex::openZip(cut, &problem));
    }
};

QTEST_GUILESS_MAIN(TestPacks)
#include "tst_packs.moc"
