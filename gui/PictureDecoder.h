#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes a picture's file (from a folder or a pack) with what it may cost
// checked before the work: its size read from its header (our own reading for
// PNG, JPEG, GIF and BMP, the decoder's for the rest), an allocation limit
// on the decoder, no PNG text chunks (compressed ones unpack to gigabytes and
// are never shown), and progressive JPEGs, which the decoder goes over once
// per scan, held to fewer pixels and scans. It has no state: any thread may
// call it, as many at once as wanted (the Games window's QThreadPool tasks).
namespace PictureDecoder {

struct Limits {
    int maxWidth = 8192;
    int maxHeight = 8192;
    qint64 maxPixels = qint64(16) << 20;         // 64 MiB at 4 bytes a pixel
    int allocationMiB = 64;                      // QImageReader's own limit
    qint64 maxProgressivePixels = qint64(12) << 20;
    int maxProgressiveScans = 64;
};

struct Decoded {
    QImage image;    // null when the picture is not shown
    QString problem; // why not, in a sentence that names source; empty on success
};

// source names the picture in the problem ("snap.zip: pacman.png").
Decoded decode(const QByteArray &bytes, const QString &source, const Limits &limits = Limits());

} // namespace PictureDecoder
