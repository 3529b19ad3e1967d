/*
 * Places widgets, builds fonts and supplies the pictures and colours that windows share. Font
 * substitutes are registered with Qt for the whole process, while the other functions act on one
 * widget or return a value. Fitting a caption only ever works from the font and size the control
 * has at that moment, so both must be set first.
 */
#include "app/Layout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <QPalette>
#include <QWidget>

namespace Layout {

void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(rect(left, top, width, height));
}

QFont font(const QString &family, qreal points, int style, int weight)
{
    QFont f(family);
    f.setPointSizeF(points);
    // A positive weight decides alone and the Bold bit is ignored; otherwise that bit chooses
    // between bold and normal.
    if (weight > 0)
        f.setWeight(static_cast<QFont::Weight>(weight));
    else
        f.setBold(style & Bold);
    f.setItalic(style & Italic);
    f.setUnderline(style & Underline);
    return f;
}

void registerFontSubstitutes()
{
    // Qt turns to these families, in this order, when the named one is not installed.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Narkisim"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("C059"),
                                QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Tempus Sans ITC"),
                               {QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Lucida Handwriting"),
                               {QStringLiteral("Z003"), QStringLiteral("URW Chancery L"),
                                QStringLiteral("DejaVu Serif")});
}

QPixmap background()
{
    return QPixmap(QStringLiteral(":/background.jpg"));
}

QPixmap listBackground()
{
    return QPixmap(QStringLiteral(":/listback.jpg"));
}

QIcon icon()
{
    static const QIcon shared(QStringLiteral(":/quarnel.png"));
    return shared;
}

void fitCaption(QWidget *control, const QString &caption, int margin)
{
    // Every point size is a new font engine to load, so the size is worked out
    // from one measurement instead of tried step by step.
    QFont f = control->font();
    const QFontMetricsF metrics(f);
    // The tighter direction wins. A control 110 wide with margin 10 and a caption 125 wide gives
    // 100 / 125 = 0.8, unless the height asks for less.
    const qreal scale = std::min((control->width() - margin) / metrics.horizontalAdvance(caption),
                                 control->height() / metrics.height());
    if (scale >= 1)
        return;
    // Rounds down to half points: 12 at scale 0.8 is 9.6 and becomes 9.5. The floor of 6 keeps
    // text readable, so a very long caption may still not fit.
    f.setPointSizeF(std::max(6.0, std::floor(f.pointSizeF() * scale * 2) / 2));
    control->setFont(f);
}

void setButtonFace(QWidget *button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor(192, 192, 192));
    button->setPalette(palette);
}

} // namespace Layout
