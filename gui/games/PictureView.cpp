/*
 * Paints the label's pixmap scaled to its box, working out the rectangle afresh at each paint, and
 * leaves text to QLabel.
 */
#include "gui/games/PictureView.h"

#include <QPainter>

PictureView::PictureView(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
}

QSize PictureView::sizeHint() const
{
    // Fixed while a picture is up, so the layout does not follow the pixmap's size.
    return pixmap().isNull() ? QLabel::sizeHint() : QSize(64, 48);
}

QSize PictureView::minimumSizeHint() const
{
    return pixmap().isNull() ? QLabel::minimumSizeHint() : QSize(16, 16);
}

QRect PictureView::pictureRect() const
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return {};
    const QRect box = contentsRect();
    // A 200x50 picture in a 400x300 box becomes 400x100, centred with 100 free above and below.
    const QSize size = picture.deviceIndependentSize().toSize().scaled(box.size(), Qt::KeepAspectRatio);
    QRect shown(QPoint(0, 0), size);
    shown.moveCenter(box.center());
    return shown;
}

void PictureView::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), picture);
}
