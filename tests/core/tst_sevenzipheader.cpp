// A 7z's header is read before libarchive is given the pack: one that claims
// more files or streams than a pack may hold, or whose header is (or unpacks
// to) more than its bound, is "cannot be read" with the reason, wherever a 7z
// is opened (picture packs, ROM sets); real packs are read as before.
#include "Fixtures.h"
#include "Packs.h"

#include "core/audit/SetShelf.h"
#include "core/extras/ArchiveIndex.h"
#include "core/extras/SevenZipHeader.h"
#include "core/extras/SevenZipPack.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <lzma.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The header's own number: as many leading ones in the first byte as bytes follow.
QByteArray number(quint64 value)
{
    for (int extra = 0; extra < 8; ++extra) {
        if (value < (quint64(1) << (7 * (extra + 1)))) {
            const quint8 ones = quint8(0xff00 >> extra);
            QByteArray out(1, char(ones | quint8(value >> (8 * extra))));
            for (int i = 0; i < extra; ++i)
                out.append(char(value >> (8 * i)));
            return out;
        }
    }
    QByteArray out(1, char(0xff));
    for (int i = 0; i < 8; ++i)
        out.append(char(value >> (8 * i)));
    return out;
}

QByteArray le(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
    return out;
}

quint32 crcOfBytes(const QByteArray &bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

// A whole 7z: the start header, the packed streams, then the header; every CRC
// right, and the header's size as stated (its own by default).
QByteArray sevenZip(const QByteArray &streams, const QByteArray &header, qint64 statedSize = -1)
{
    const quint64 size = statedSize < 0 ? quint64(header.size()) : quint64(statedSize);
    const QByteArray tail = le(quint64(streams.size()), 8) + le(size, 8) + le(crcOfBytes(header), 4);
    return QByteArray("7z\xbc\xaf\x27\x1c\x00\x04", 8) + le(crcOfBytes(tail), 4) + tail + streams + header;
}

// A plain header of this many files, each with no stream, as the empty-stream
// list of all of them says: a few bytes per eight files.
QByteArray filesHeader(quint64 files, bool emptyStreams)
{
    QByteArray header = QByteArray("\x01\x05", 2) + number(files);
    if (emptyStreams) {
        const quint64 bytes = (files + 7) / 8;
        header += '\x0e' + number(bytes) + QByteArray(qsizetype(bytes), '\xff');
    }
    return header + QByteArray(2, '\0');
}

// The header packed as 7-Zip packs its own: a kEncodedHeader whose one folder
// holds it, with this coder (id and properties) and stated unpacked size.
QByteArray encoded(const QByteArray &packed, const QByteArray &coderId, const QByteArray &properties, quint64 unpacked)
{
    QByteArray header("\x17\x06", 2);
    header += number(0) + number(1) + '\x09' + number(quint64(packed.size())) + '\0';
    header += QByteArray("\x07\x0b", 2) + number(1) + '\0' + number(1);
    header += char(0x20 | coderId.size()) + coderId + number(quint64(properties.size())) + properties;
    header += '\x0c' + number(unpacked) + '\0' + '\0';
    return sevenZip(packed, header);
}

// The header packed with LZMA (filter LZMA_FILTER_LZMA1) or LZMA2 by liblzma.
QByteArray lzmaPacked(const QByteArray &header, lzma_vli filter)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 16;
    lzma_filter filters[2] = {{filter, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t properties[5];
    if (lzma_properties_encode(filters, properties) != LZMA_OK)
        qFatal("no LZMA properties");
    QByteArray packed(header.size() + 4096, Qt::Uninitialized);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        qFatal("no LZMA encoder");
    stream.next_in = reinterpret_cast<const uint8_t *>(header.constData());
    stream.avail_in = size_t(header.size());
    stream.next_out = reinterpret_cast<uint8_t *>(packed.data());
    stream.avail_out = size_t(packed.size());
    while (lzma_code(&stream, LZMA_FINISH) == LZMA_OK) {
    }
    packed.resize(packed.size() - qsizetype(stream.avail_out));
    lzma_end(&stream);
    const QByteArray id = filter == LZMA_FILTER_LZMA1 ? QByteArray("\x03\x01\x01", 3) : QByteArray("\x21", 1);
    return encoded(packed, id, QByteArray(reinterpret_cast<const char *>(properties), filter == LZMA_FILTER_LZMA1 ? 5 : 1),
                   quint64(header.size()));
}

} // namespace

class TestSevenZipHeader : public QObject
{
    Q_OBJECT

private slots:
    void packPastTheBoundsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("pack");
        QTest::addColumn<QString>("reason");
        const QByteArray forty = filesHeader(40'000'000, false);
        // The probe's pack: 5 MB whose header claims 40 M files, each with no stream.
        QTest::newRow("forty million files") << sevenZip({}, filesHeader(40'000'000, true))
                                             << "it lists 40,000,000 files, more than the 1,048,576 a pack may hold";
        QTest::newRow("one file too many") << sevenZip({}, filesHeader(SevenZipHeader::MaxEntries + 1, false))
                                           << "it lists 1,048,577 files";
        QTest::newRow("packed with LZMA") << lzmaPacked(forty, LZMA_FILTER_LZMA1) << "it lists 40,000,000 files";
        QTest::newRow("packed with LZMA2") << lzmaPacked(forty, LZMA_FILTER_LZMA2) << "it lists 40,000,000 files";
        QTest::newRow("stored") << encoded(forty, QByteArray(1, '\0'), {}, quint64(forty.size()))
                                << "it lists 40,000,000 files";
        // Streams are counted before the files: main streams of one solid
        // block that unpacks to two million files.
        QTest::newRow("unpacked streams") << sevenZip({}, QByteArray("\x01\x04\x06", 3) + number(0) + number(1)
                                                              + QByteArray("\x09\x01\x00\x07\x0b\x01\x00\x01\x01\x00"
                                                                           "\x0c\x01\x00\x08\x0d",
                                                                           15)
                                                              + number(2'000'000) + QByteArray(4, '\0'))
                                          << "it lists 2,000,000 unpacked streams";
        QTest::newRow("header too large") << sevenZip({}, QByteArray(1, '\x01'), qint64(65) << 20)
                                          << "its list of members takes 68,157,440 bytes, more than the 64 MiB";
        QTest::newRow("unpacks too large") << encoded(QByteArray(16, 'x'), QByteArray("\x03\x01\x01", 3),
                                                      QByteArray("\x5d\x00\x00\x01\x00", 5), quint64(1) << 30)
                                           << "its list of members unpacks to 1,073,741,824 bytes, more than the 64 MiB";
        QTest::newRow("unknown method") << encoded(QByteArray(16, 'x'), QByteArray("\x04\x02\x02", 3), {}, 100)
                                        << "its list of members is packed with a method not read here (040202)";
        QByteArray damaged = sevenZip({}, forty);
        damaged[13] = char(damaged[13] ^ 1);
        QTest::newRow("damaged start header") << damaged << "its start header is damaged";
        QTest::newRow("cut short") << sevenZip({}, forty).chopped(1) << "it is cut short";
        QTest::newRow("header ends too soon") << sevenZip({}, QByteArray("\x01\x04\x06", 3))
                                              << "its list of members is damaged (it ends too soon)";
        QTest::newRow("not a 7z") << QByteArray("PK\x03\x04 a zip named .7z") << "does not begin as a 7z pack does";
    }

    void packPastTheBoundsIsRefused()
    {
        QFETCH(QByteArray, pack);
        QFETCH(QString, reason);
        ScratchHome box;
        const QString roms = box.path("roms");
        QDir().mkpath(roms);
        const QString path = roms + QStringLiteral("/pacman.7z");
        writeFile(path, pack);
        // A picture pack,
        QString problem;
        QVERIFY(!SevenZipPack::open(path, &problem));
        QVERIFY2(problem.startsWith(path + QStringLiteral(" cannot be read: ")) && problem.contains(reason),
                 qPrintable(problem));
        problem.clear();
        QVERIFY(!ArchiveIndex::open(path, &problem));
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        // and a ROM set.
        ArchiveCache cache;
        SetShelf shelf({roms}, cache);
        const std::vector<SetShelf::Place> &places = shelf.placesOf(QStringLiteral("pacman"));
        QCOMPARE(places.size(), size_t(1));
        QVERIFY2(places.front().problem.contains(reason), qPrintable(places.front().problem));
    }

    // A header packed with AES needs the password before anything is read.
    void encryptedHeaderSaysSo()
    {
        ScratchHome box;
        const QString path = box.path("snap.7z");
        writeFile(path, encoded(QByteArray(16, 'x'), QByteArray("\x06\xf1\x07\x01", 4), QByteArray(2, '\0'), 100));
        QString problem;
        QVERIFY(!SevenZipPack::open(path, &problem));
        QVERIFY2(problem.contains("is encrypted"), qPrintable(problem));
    }

    // Reading the header stops at the deadline, and says so.
    void headerIsReadByTheDeadline()
    {
        ScratchHome box;
        const QString path = box.path("snap.7z");
        writeFile(path, lzmaPacked(filesHeader(3, false), LZMA_FILTER_LZMA2));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const qint64 size = QFileInfo(path).size();
        const std::optional<SevenZipHeader::Refusal> late = SevenZipHeader::check(fd, size, QDeadlineTimer(0));
        const std::optional<SevenZipHeader::Refusal> inTime = SevenZipHeader::check(fd, size, QDeadlineTimer(5000));
        ::close(fd);
        QVERIFY(late && late->late);
        QVERIFY2(!inTime, qPrintable(inTime ? inTime->reason : QString()));
    }

    // Real packs are read as before: libarchive's, and 7-Zip's own with its
    // header packed (LZMA), stored plain, or around LZMA2 members.
    void realPacksAreRead_data()
    {
        QTest::addColumn<QStringList>("switches"); // 7z's; none: written by libarchive
        QTest::newRow("libarchive") << QStringList{};
        QTest::newRow("7-Zip") << QStringList{"-mx=5"};
        QTest::newRow("7-Zip, plain header") << QStringList{"-mhc=off"};
        QTest::newRow("7-Zip, LZMA2, files apart") << QStringList{"-m0=LZMA2", "-ms=off"};
        QTest::newRow("7-Zip, stored") << QStringList{"-mx=0"};
    }

    void realPacksAreRead()
    {
        QFETCH(QStringList, switches);
        ScratchHome box;
        const QString path = box.path("snap.7z");
        const Members members = {{"pacman.png", noise(3000)}, {"galaga.png", "GALAGA"}, {"sub/mappy.png", noise(70000)}};
        if (switches.isEmpty()) {
            makeSevenZip(path, members);
        } else {
            const QString in = box.path("in");
            for (const auto &[name, bytes] : members) {
                QDir().mkpath(QFileInfo(in + u'/' + name).path());
                writeFile(in + u'/' + name, bytes);
            }
            QProcess packer;
            packer.setWorkingDirectory(in);
            packer.start(QStringLiteral("7z"), QStringList{"a", "-bd", "-y"} + switches + QStringList{path, "."});
            QVERIFY2(packer.waitForFinished(60000) && packer.exitCode() == 0,
                     "7z (p7zip-full, which scripts/setup.sh installs) could not make the pack");
        }
        QString problem;
        const auto pack = SevenZipPack::open(path, &problem);
        QVERIFY2(pack, qPrintable(problem));
        QCOMPARE(pack->count(), 3);
        for (const auto &[name, bytes] : members)
            QCOMPARE(pack->read(name, 1 << 20, &problem), bytes);
    }
};

QTEST_APPLESS_MAIN(TestSevenZipHeader)
#include "tst_sevenzipheader.moc"
