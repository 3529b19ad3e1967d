// Scales the window background once at build time, exactly as a label with
// scaled contents does at run time, and writes the pixels raw: RGB888, rows
// padded to 4 bytes. The program draws them in place from its resources, so a
// start-up at the classic size neither decodes nor scales the picture.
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
    // The opaque picture loses nothing in 24 bits.
    const QImage scaled = source.convertToFormat(QImage::Format_RGB32)
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    const qsizetype stride = (qsizetype(size.width()) * 3 + 3) & ~qsizetype(3);
    QByteArray pixels(stride * size.height(), '\0');
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(pixels.data() + y * stride, scaled.constScanLine(y), size_t(size.width()) * 3);
    QFile out(QString::fromLocal8Bit(argv[4]));
    if (!out.open(QIODevice::WriteOnly) || out.write(pixels) != pixels.size()) {
        std::fprintf(stderr, "prescale: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
