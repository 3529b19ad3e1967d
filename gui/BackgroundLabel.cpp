#include "gui/BackgroundLabel.h"

#include "gui/Layout.h"

#include <QPainter>

BackgroundLabel::BackgroundLabel(QWidget *parent) : QLabel(parent)
{
    // The picture covers every pixel: nothing below it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackgroundLabel::paintEvent(QPaintEvent *)
{
    const QRect area = contentsRect();
    const qreal ratio = devicePixelRatio();
    const QSize size = area.size() * ratio;
    if (m_picture.size() != size) {
        m_picture = Layout::scaledBackground(size);
        if (ratio != 1)
            m_picture.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawImage(area.topLeft(), m_picture);
}
