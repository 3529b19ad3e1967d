#pragma once

#include <QImage>
#include <QLabel>

// The background, scaled to the label as a label with scaled contents does it;
// at the classic size it is drawn from what the build stored, with nothing
// decoded.
class BackgroundLabel final : public QLabel
{
public:
    explicit BackgroundLabel(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Only for a screen that scales (one device pixel is not one pixel).
    QImage m_picture;
};
