#pragma once

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>

class QWidget;

// Window layouts are given in twips: 15 twips are one pixel at 96 dots per inch.
namespace Layout {

constexpr int px(int twips)
{
    return twips >= 0 ? (twips + 7) / 15 : -((-twips + 7) / 15);
}

inline QRect rect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

inline QSize size(int width, int height)
{
    return QSize(px(width), px(height));
}

void place(QWidget *widget, int left, int top, int width, int height);

enum FontStyle { Regular = 0, Bold = 1, Italic = 2, Underline = 4 };

// A font by its classic family name; substitutes stand in where it is missing.
QFont font(const QString &family, qreal points, int style, int weight = -1);
void registerFontSubstitutes();

QPixmap listBackground(); // the 100 x 100 game list background
QIcon icon();             // the program's 32 x 32 icon

// Shrinks a caption's font, half a point at a time, until the caption fits its
// control in width and height: the substitutes for the classic faces run wider than the originals.
void fitCaption(QWidget *control, const QString &caption, int margin);

// Face colour of every button on the Directories window.
void setButtonFace(QWidget *button);

} // namespace Layout
