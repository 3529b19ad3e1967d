// Decodes a picture once at build time (and scales it, exactly as a label with
// scaled contents does at run time) and writes the pixels raw: an output named
// *.rgb gets RGB888 with rows padded to 4 bytes, one named *.argb gets ARGB32
// as decoded. The program draws them in place from its resources, so its
// start-up neither loads an image plugin nor decodes or scales a picture.
//   prescale <picture> <width> <height> <output>
#include <QCoreApplication>
#include <QFile>
#include <QImage>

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
    // An opaque picture loses nothing in 24 bits; one with alpha keeps it.
    const QImage scaled = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    const qsizetype row = qsizetype(size.width()) * (alpha ? 4 : 3);
    const qsizetype stride = (row + 3) & ~qsizetype(3);
    QByteArray pixels(stride * size.height(), '\0');
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(pixels.data() + y * stride, scaled.constScanLine(y), size_t(row));
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(pixels) != pixels.size()) {
        std::fprintf(stderr, "prescale: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
