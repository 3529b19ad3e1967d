#include "gui/BackgroundLabel.h"

#include "gui/Background.h"

#include <QPaintEvent>
#include <QPainter>

BackgroundLabel::BackgroundLabel(QWidget *parent) : QLabel(parent)
{
    // The picture covers every pixel: nothing below it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackgroundLabel::paintEvent(QPaintEvent *event)
{
    const QRect area = contentsRect();
    QPainter painter(this);
    const qreal ratio = devicePixelRatio();
    if (ratio == 1) {
        Background::paint(painter, area, event->rect());
        return;
    }
    // Scaled to the device's pixels, so that it stays sharp.
    const QSize size = area.size() * ratio;
    if (m_picture.size() != size) {
        m_picture = Background::scaled(size);
        m_picture.setDevicePixelRatio(ratio);
    }
    painter.drawImage(area.topLeft(), m_picture);
}
