#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// The windows' background picture. Its rows are plain colours, so the build
// stores it at the sizes the windows use as one colour per row, with any row
// that is not plain kept whole (resources/prescale.cpp): drawing it decodes
// nothing and reads a few kilobytes, where the picture itself is megabytes.
namespace Background {

// The picture's own size; the main window and the dialogs draw it unscaled.
inline constexpr QSize NaturalSize(805, 805);

// Paints the background scaled to area's size (as a label with scaled
// contents scales it), only within exposed.
void paint(QPainter &painter, const QRect &area, const QRect &exposed);

// Whether the build stored the background at this size; any other size is
// decoded and scaled at its first use.
bool isStored(QSize size);

// The background decoded and scaled to size, exactly as a label with scaled
// contents draws it (its natural size: the picture as decoded).
QImage scaled(QSize size);

} // namespace Background
