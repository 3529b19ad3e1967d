/*
 * Turns the bytes of a picture into a QImage, or into a sentence that says why not. decode() tells
 * the format by its first bytes, has the helper for that format read the size, and refuses what is
 * over the limits before a QImageReader is set up; the size the reader itself gives is then
 * checked too. Each refusal returns at once with only the problem set. The helpers that read
 * numbers check no bounds: their callers make sure the bytes are there.
 */
#include "gui/PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QSize>

#include <climits>
#include <cstdlib>
#include <optional>

namespace PictureDecoder {

namespace {

// Big-endian: 00 00 01 40 gives 320. Read as uchar, since a signed char from 0x80 up would spread
// its sign over the higher bits, and widened before the shift, since b[0] << 24 could overflow an
// int.
quint32 be32(const char *at)
{
    const auto *b = reinterpret_cast<const uchar *>(at);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
}

quint16 be16(const char *at)
{
    const auto *b = reinterpret_cast<const uchar *>(at);
    return quint16(b[0] << 8 | b[1]);
}

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

// type points into the file and no null ends it, so exactly four characters are compared.
bool isTextChunk(const char *type)
{
    return qstrncmp(type, "tEXt", 4) == 0 || qstrncmp(type, "zTXt", 4) == 0 || qstrncmp(type, "iTXt", 4) == 0;
}

// The PNG without its text chunks; a chunk that runs past the end stops the
// walk, and the rest is left for the decoder to refuse.
QByteArray withoutText(const QByteArray &png)
{
    QByteArray kept;
    // Everything before copiedTo has been copied or dropped. With a 13-byte IHDR at 8, the next
    // chunk is at 33; if that is a text chunk of 20 bytes, bytes 0 to 32 are kept and copiedTo
    // becomes 33 + 12 + 20 = 65.
    qsizetype copiedTo = 0;
    qsizetype at = PngSignature.size();
    // A chunk takes at least 12 bytes: length, type and checksum. The test also keeps the
    // subtraction below from going negative.
    while (png.size() - at >= 12) {
        const quint32 length = be32(png.constData() + at);
        if (length > quint32(png.size() - at - 12))
            break;
        const qsizetype next = at + 12 + qsizetype(length);
        if (isTextChunk(png.constData() + at + 4)) {
            kept += QByteArrayView(png).sliced(copiedTo, at - copiedTo);
            copiedTo = next;
        }
        at = next;
    }
    if (copiedTo == 0)
        return png;
    kept += QByteArrayView(png).sliced(copiedTo);
    return kept;
}

// What the header of a JPEG says: its size, and for a progressive one the
// number of its scans.
struct JpegHeader {
    int width = 0;
    int height = 0;
    bool progressive = false;
    int scans = 0;
};

std::optional<JpegHeader> readJpegHeader(const QByteArray &jpeg, int scanLimit)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xff || uchar(jpeg[1]) != 0xd8)
        return std::nullopt;
    JpegHeader header;
    bool sized = false;
    qsizetype at = 2;
    const qsizetype size = jpeg.size();
    while (at + 4 <= size) {
        if (uchar(jpeg[at]) != 0xff)
            return sized ? std::optional(header) : std::nullopt;
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9) // end of image
            break;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker's, so less than 2 is broken and
        // the next segment starts at at + 2 + length.
        const qsizetype length = be16(jpeg.constData() + at + 2);
        if (length < 2 || at + 2 + length > size)
            break;
        // 0xc4, 0xc8 and 0xcc lie among the frame headers' markers but start no frame.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // Seven bytes cover the length, the precision, the height and the width, in that order, so
        // the reads stay inside the segment. The first frame's size counts.
        if (frame && length >= 7 && !sized) {
            header.height = be16(jpeg.constData() + at + 5);
            header.width = be16(jpeg.constData() + at + 7);
            header.progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            sized = true;
        }
        at += 2 + length;
        if (marker != 0xda) // start of scan: its coded data follows
            continue;
        // Counting stops one past the bound: with a limit of 64 it ends at 65, enough for decode()
        // to see the excess and say "more than 64".
        ++header.scans;
        if (!header.progressive || header.scans > scanLimit)
            break; // a baseline picture's scans are not counted, nor past the bound
        // The coded data ends at the first marker that is neither a stuffed
        // 0xff 0x00 nor a restart marker.
        while (at + 1 < size) {
            if (uchar(jpeg[at]) == 0xff) {
                const uchar next = uchar(jpeg[at + 1]);
                if (next != 0x00 && !(next >= 0xd0 && next <= 0xd7) && next != 0xff)
                    break;
            }
            ++at;
        }
    }
    return sized ? std::optional(header) : std::nullopt;
}

// Little-endian, for up to four bytes: 40 01 gives 0x0140, which is 320.
quint32 le(const char *at, int bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(at);
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | b[i];
    return value;
}

// The size a GIF's or BMP's header gives, read before any decoder sees it:
// the decoder would allocate for it first.
std::optional<QSize> gifOrBmpSize(const QByteArray &bytes)
{
    const char *at = bytes.constData();
    if ((bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) && bytes.size() >= 10)
        return QSize(int(le(at + 6, 2)), int(le(at + 8, 2))); // the logical screen
    if (!bytes.startsWith("BM") || bytes.size() < 26)
        return std::nullopt;
    if (le(at + 14, 4) == 12) // the old OS/2 header: 16-bit sizes
        return QSize(int(le(at + 18, 2)), int(le(at + 20, 2)));
    // A negative height is a picture stored top row first.
    const qint64 width = qint32(le(at + 18, 4));
    // Widened to 64 bits because the lowest qint32 has no positive counterpart in 32; its
    // 2147483648 is then cut to INT_MAX.
    const qint64 height = qint32(le(at + 22, 4));
    return QSize(int(std::min<qint64>(std::abs(width), INT_MAX)), int(std::min<qint64>(std::abs(height), INT_MAX)));
}

// The product is worked out only once both sides are within bounds, so a PNG's 32-bit sides cannot
// overflow it. By default 4096 x 4096 is just allowed, while 8192 x 8192 passes on its sides and
// fails on its pixels.
bool withinLimits(qint64 width, qint64 height, const Limits &limits)
{
    return width <= limits.maxWidth && height <= limits.maxHeight && width * height <= limits.maxPixels;
}

QString tooLarge(const QString &source, qint64 width, qint64 height, const Limits &limits)
{
    return QStringLiteral("%1 is %2 x %3 pixels, larger than the %4 x %5 pixels (%6 million in all) shown")
        .arg(source)
        .arg(width)
        .arg(height)
        .arg(limits.maxWidth)
        .arg(limits.maxHeight)
        .arg(double(limits.maxPixels) / 1e6, 0, 'f', 1);
}

} // namespace

Decoded decode(const QByteArray &bytes, const QString &source, const Limits &limits)
{
    Decoded result;
    if (bytes.isEmpty()) {
        result.problem = QStringLiteral("%1 is empty").arg(source);
        return result;
    }
    QByteArray data = bytes;
    if (bytes.startsWith(PngSignature)) {
        // The size from the header chunk, which comes first.
        if (bytes.size() >= 24 && qstrncmp(bytes.constData() + 12, "IHDR", 4) == 0) {
            const qint64 width = be32(bytes.constData() + 16);
            const qint64 height = be32(bytes.constData() + 20);
            if (!withinLimits(width, height, limits)) {
                result.problem = tooLarge(source, width, height, limits);
                return result;
            }
        }
        data = withoutText(bytes);
    } else if (const std::optional<JpegHeader> jpeg = readJpegHeader(bytes, limits.maxProgressiveScans)) {
        // In 64 bits, as 65535 x 65535 is more than an int holds. By default 4000 x 3500, 14000000
        // pixels, is allowed for a baseline picture but is over the 12582912 of a progressive one.
        const qint64 pixels = qint64(jpeg->width) * jpeg->height;
        if (jpeg->progressive && (pixels > limits.maxProgressivePixels || jpeg->scans > limits.maxProgressiveScans)) {
            result.problem = QStringLiteral("%1 is a progressive JPEG of %2 x %3 pixels in %4%5 scans, more than "
                                            "is shown (%6 million pixels, %7 scans)")
                                 .arg(source)
                                 .arg(jpeg->width)
                                 .arg(jpeg->height)
                                 .arg(jpeg->scans > limits.maxProgressiveScans ? QStringLiteral("more than ")
                                                                               : QString())
                                 .arg(std::min(jpeg->scans, limits.maxProgressiveScans))
                                 .arg(double(limits.maxProgressivePixels) / 1e6, 0, 'f', 1)
                                 .arg(limits.maxProgressiveScans);
            return result;
        }
        // A baseline one too: the decoder allocates the whole frame first.
        if (!withinLimits(jpeg->width, jpeg->height, limits)) {
            result.problem = tooLarge(source, jpeg->width, jpeg->height, limits);
            return result;
        }
    } else if (const std::optional<QSize> size = gifOrBmpSize(bytes); size && !withinLimits(size->width(), size->height(), limits)) {
        result.problem = tooLarge(source, size->width(), size->height(), limits);
        return result;
    }

    // The buffer reads data in place, so data must stay alive and unchanged until the reader is
    // done.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(limits.allocationMiB);
    reader.setAutoTransform(false);
    // A format may not tell its size before decoding; an invalid size goes on, with the allocation
    // limit as its bound.
    const QSize size = reader.size();
    if (size.isValid() && !withinLimits(size.width(), size.height(), limits)) {
        result.problem = tooLarge(source, size.width(), size.height(), limits);
        return result;
    }
    if (!reader.canRead()) {
        result.problem = QStringLiteral("%1 is not a picture that can be shown").arg(source);
        return result;
    }
    if (!reader.read(&result.image)) {
        // A failed read can leave part of a picture behind; cleared, so that image is null
        // whenever problem is set.
        result.image = QImage();
        result.problem = QStringLiteral("%1 is not a picture that can be shown (%2)").arg(source, reader.errorString());
    }
    return result;
}

} // namespace PictureDecoder
