// Pictures decoded with their cost checked first: sizes read from the header,
// PNG text chunks never unpacked, progressive JPEGs held to a budget.
#include "gui/PictureDecoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <zlib.h>

#include <atomic>

namespace {

// The ellipse is inset by 10 pixels on each side, so width and height must both be above 20. The
// format has no alpha, so the same drawing can be written as PNG, JPEG or BMP.
QImage drawing(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QPainter painter(&image);
    painter.setPen(Qt::yellow);
    painter.drawEllipse(10, 10, width - 20, height - 20);
    return image;
}

QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// Appends the lowest `bytes` bytes of value, highest first, as PNG and JPEG store numbers:
// putBe(out, 17, 2) appends 00 11. Bits above that width are dropped.
void putBe(QByteArray &to, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        to.append(char(value >> (8 * i) & 0xff));
}

// Lays out one PNG chunk: length, type, data, CRC. The length counts the data alone while the CRC
// covers type and data, so IEND with no data has length 0 but still a CRC over its four letters.
QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out;
    putBe(out, quint32(data.size()), 4);
    const QByteArray body = type + data;
    out += body;
    putBe(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), 4);
    return out;
}

// A PNG of only its header: what a decoder would allocate for it is all there is.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray ihdr;
    putBe(ihdr, width, 4);
    putBe(ihdr, height, 4);
    // Eight bits a channel, colour with alpha, then zeros for compression, filter and interlace.
    // That is four bytes a pixel, so 20000 x 20000 would need 1.6 GB. The explicit length keeps
    // the zero bytes, which would otherwise end the string.
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", {});
}

// A real PNG with compressed text chunks after its header, each unpacking to
// eight MiB.
QByteArray pngWithTextBombs(int count)
{
    const QByteArray png = encoded(drawing(64, 48), "png");
    const QByteArray text(8 << 20, 'a');
    // compressBound gives the worst case to allocate; compress2 then overwrites packedSize with
    // the length really used, and the buffer is cut to that.
    uLongf packedSize = compressBound(uLong(text.size()));
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(text.constData()),
              uLong(text.size()), 9);
    packed.resize(qsizetype(packedSize));
    QByteArray chunks;
    for (int i = 0; i < count; ++i) {
        // The first zero byte ends the keyword, the second names the compression method (deflate),
        // and the packed stream follows.
        chunks += chunk("zTXt", "Comment" + QByteArray(1, '\0') + QByteArray(1, '\0') + packed);
        chunks += chunk("tEXt", "Title" + QByteArray(1, '\0') + "plain");
    }
    // Eight bytes of signature and the 25 of the IHDR chunk: 4 length, 4 type, 13 data, 4 CRC.
    // Inserting there puts the text before the pixel data, so a decoder meets it on its way to the
    // picture.
    const qsizetype afterHeader = 8 + 25;
    return png.first(afterHeader) + chunks + png.sliced(afterHeader);
}

// A JPEG's markers without real coded data: a frame of this size and this
// many scans.
QByteArray jpegMarkers(int width, int height, int scans, bool progressive = true)
{
    QByteArray out("\xff\xd8", 2);
    out += QByteArray(progressive ? "\xff\xc2" : "\xff\xc0", 2);
    // The frame segment's length counts itself: 2 for the length, 1 precision, 2 height, 2 width,
    // 1 component count and 3 x 3 for the components make 17. Height comes before width.
    putBe(out, 17, 2);
    out += char(8);
    putBe(out, quint32(height), 2);
    putBe(out, quint32(width), 2);
    out += char(3);
    for (int c = 1; c <= 3; ++c)
        out += QByteArray(1, char(c)) + QByteArray("\x11\x00", 2);
    for (int i = 0; i < scans; ++i) {
        out += QByteArray("\xff\xda", 2);
        putBe(out, 8, 2);
        out += QByteArray("\x01\x01\x00\x00\x3f\x00", 6);
        // Here ff 00 stands for a data byte of 0xff, not a marker, so a count of the scans has to
        // step over it.
        out += QByteArray("\x12\xff\x00\x34", 4); // coded data, with a stuffed 0xff
    }
    out += QByteArray("\xff\xd9", 2);
    return out;
}

// The reverse order of putBe, for GIF and BMP. A negative number cast to quint32 keeps its two's
// complement bytes: -8000 becomes c0 e0 ff ff.
void putLe(QByteArray &to, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.append(char(value >> (8 * i) & 0xff));
}

// A GIF's header and one empty frame of its size.
QByteArray gifHeader(int width, int height)
{
    QByteArray out("GIF89a");
    putLe(out, quint32(width), 2);
    putLe(out, quint32(height), 2);
    // Three zero bytes end the screen descriptor, with no colour table; the comma starts the
    // frame, placed at 0, 0.
    out += QByteArray("\0\0\0,\0\0\0\0", 8);
    putLe(out, quint32(width), 2);
    putLe(out, quint32(height), 2);
    out += QByteArray("\0\x02\0;", 4);
    return out;
}

// A BMP's headers without its pixels; a negative height stores the top row first.
QByteArray bmpHeader(int width, int height)
{
    QByteArray out("BM");
    // File size and pixel offset are both 54, the 14-byte file header plus the 40-byte info
    // header, since no pixels follow.
    putLe(out, 54, 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, quint32(width), 4);
    putLe(out, quint32(height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    out += QByteArray(24, '\0');
    return out;
}

// The smallest whole GIF: one white pixel.
const QByteArray OnePixelGif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35);

} // namespace

class TestPictureDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Each refused row expects an invalid QSize and words that must appear in the problem, so a
    // refusal for another reason fails the row.
    void decodesWithinBounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");      // invalid: not shown
        QTest::addColumn<QString>("problem"); // part of the problem when not shown
        QTest::newRow("a PNG") << encoded(drawing(320, 240), "png") << QSize(320, 240) << "";
        QTest::newRow("a baseline JPEG") << encoded(drawing(320, 240), "jpeg") << QSize(320, 240) << "";
        QTest::newRow("a small progressive JPEG") << encoded(drawing(320, 240), "jpeg", true) << QSize(320, 240)
                                                  << "";
        QTest::newRow("a PNG with text chunks of 8 MiB each") << pngWithTextBombs(12) << QSize(64, 48) << "";
        QTest::newRow("a PNG of 20000 x 20000") << pngHeaderOnly(20000, 20000) << QSize() << "20000 x 20000";
        // Only 90,000 pixels, so it is the width that has to be refused, not the area.
        QTest::newRow("a PNG too wide") << pngHeaderOnly(9000, 10) << QSize() << "9000 x 10";
        QTest::newRow("a PNG of too many pixels") << pngHeaderOnly(8000, 8000) << QSize() << "8000 x 8000";
        QTest::newRow("a progressive JPEG of 5632 x 5584") << jpegMarkers(5632, 5584, 10) << QSize()
                                                           << "progressive JPEG of 5632 x 5584";
        // At 64 x 64 the size is harmless; the number of scans alone must cause the refusal.
        QTest::newRow("a progressive JPEG of 2,000 scans") << jpegMarkers(64, 64, 2000) << QSize()
                                                           << "more than 64 scans";
        // Baseline JPEG, GIF and BMP: refused by their headers' size, before a decoder allocates it.
        QTest::newRow("a BMP") << encoded(drawing(320, 240), "bmp") << QSize(320, 240) << "";
        QTest::newRow("a GIF") << OnePixelGif << QSize(1, 1) << "";
        QTest::newRow("a baseline JPEG too wide") << jpegMarkers(9000, 10, 1, false) << QSize() << "9000 x 10";
        QTest::newRow("a baseline JPEG of too many pixels") << jpegMarkers(8000, 8000, 1, false) << QSize()
                                                            << "8000 x 8000";
        QTest::newRow("a GIF too tall") << gifHeader(10, 9000) << QSize() << "10 x 9000";
        QTest::newRow("a GIF of too many pixels") << gifHeader(4100, 4100) << QSize() << "4100 x 4100";
        QTest::newRow("a BMP too wide") << bmpHeader(9000, 10) << QSize() << "9000 x 10";
        // The sign only tells the row order, so the size must be judged and reported as 8000.
        QTest::newRow("a BMP of too many pixels, top row first") << bmpHeader(8000, -8000) << QSize()
                                                                 << "8000 x 8000";
        QTest::newRow("not a picture") << QByteArray("just some text") << QSize() << "not a picture";
        // Twenty bytes end right after the width: 8 signature, 4 length, 4 type, 4 width. The
        // height is missing.
        QTest::newRow("a cut PNG header") << pngHeaderOnly(64, 64).first(20) << QSize() << "not a picture";
        QTest::newRow("nothing") << QByteArray() << QSize() << "is empty";
    }
    void decodesWithinBounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QString, problem);
        const PictureDecoder::Decoded decoded = PictureDecoder::decode(bytes, "snap.zip: pacman.png");
        if (size.isValid()) {
            QVERIFY2(decoded.problem.isEmpty(), qPrintable(decoded.problem));
            QCOMPARE(decoded.image.size(), size);
            // Without this check the text chunk row could pass on its size alone, even if its
            // Comment or Title had been read.
            QVERIFY(decoded.image.textKeys().isEmpty()); // text chunks never read
        } else {
            QVERIFY(decoded.image.isNull());
            QVERIFY2(decoded.problem.contains(problem) && decoded.problem.contains("snap.zip: pacman.png"),
                     qPrintable(decoded.problem));
        }
    }

    // Many workers at once, as the Games window's pool runs them.
    void decodesOnManyThreadsAtOnce()
    {
        const QByteArray png = encoded(drawing(320, 240), "png");
        const QByteArray jpeg = encoded(drawing(200, 100), "jpeg", true);
        const QByteArray bomb = pngHeaderOnly(20000, 20000);
        // Workers only count their successes; the comparison is made once on the test's own
        // thread, as a QCOMPARE in a worker would return from the lambda only.
        std::atomic<int> right = 0;
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        constexpr int Tasks = 64;
        for (int i = 0; i < Tasks; ++i) {
            // The pictures and the counter are shared by reference, but i is copied because the
            // loop goes on changing it.
            pool.start([&, i] {
                // The tasks take turns: 0 is the PNG, 1 the JPEG, 2 the refused header, so
                // successes and refusals overlap on the eight threads.
                const QByteArray &bytes = i % 3 == 0 ? png : i % 3 == 1 ? jpeg : bomb;
                const PictureDecoder::Decoded decoded = PictureDecoder::decode(bytes, QStringLiteral("picture"));
                const QSize expected = i % 3 == 0 ? QSize(320, 240) : i % 3 == 1 ? QSize(200, 100) : QSize();
                // A null image has size 0 x 0, while QSize() is -1 x -1, so a refusal never
                // matches by size and needs its own test.
                if (decoded.image.size() == expected || (!expected.isValid() && decoded.image.isNull()))
                    ++right;
            });
        }
        // The count is final only after every task has ended.
        pool.waitForDone();
        QCOMPARE(right.load(), Tasks);
    }
};

QTEST_MAIN(TestPictureDecoder)
#include "tst_picturedecoder.moc"
