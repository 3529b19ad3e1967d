// Decodes a picture once at build time (and scales it, exactly as a label with
// scaled contents does at run time) and writes the pixels raw: an output named
// *.rgb gets RGB888 with rows padded to 4 bytes, one named *.argb gets ARGB32
// as decoded, and one named *.rows a picture whose rows are plain colours as
// a colour per row (0xffRRGGBB, little-endian), then each row that is not
// plain as its index and its pixels. The program draws them in place from its
// resources, so its start-up neither loads an image plugin nor decodes or
// scales a picture.
//   prescale <picture> <width> <height> <output>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // finds the JPEG plugin
    if (argc != 5) {
        std::fprintf(stderr, "usage: prescale <picture> <width> <height> <output>\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    const QSize size(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    if (source.isNull() || size.isEmpty()) {
        std::fprintf(stderr, "prescale: cannot read %s or bad size\n", argv[1]);
        return 1;
    }
    const QString output = QString::fromLocal8Bit(argv[4]);
    const bool alpha = output.endsWith(QLatin1String(".argb"));
    const bool rows = output.endsWith(QLatin1String(".rows"));
    // An opaque picture loses nothing in 24 bits; one with alpha keeps it.
    const QImage scaled = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    QByteArray pixels;
    if (rows) {
        const QImage opaque = scaled.convertToFormat(QImage::Format_RGB32);
        QByteArray whole;
        auto put = [](QByteArray &to, quint32 value) {
            value = qToLittleEndian(value);
            to.append(reinterpret_cast<const char *>(&value), 4);
        };
        for (int y = 0; y < size.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(opaque.constScanLine(y));
            const bool plain = std::all_of(line, line + size.width(), [&](QRgb pixel) { return pixel == line[0]; });
            put(pixels, line[0]);
            if (!plain) {
                put(whole, quint32(y));
                for (int x = 0; x < size.width(); ++x)
                    put(whole, line[x]);
            }
        }
        pixels += whole;
    } else {
        const qsizetype row = qsizetype(size.width()) * (alpha ? 4 : 3);
        const qsizetype stride = (row + 3) & ~qsizetype(3);
        pixels = QByteArray(stride * size.height(), '\0');
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(pixels.data() + y * stride, scaled.constScanLine(y), size_t(row));
    }
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(pixels) != pixels.size()) {
        std::fprintf(stderr, "prescale: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
