#pragma once

#include <QImage>
#include <QLabel>

// The background, scaled to the label as a label with scaled contents does it,
// from one image shared with Layout instead of a private copy per label; at
// the classic size that image is the one scaled at build time.
class BackgroundLabel final : public QLabel
{
public:
    explicit BackgroundLabel(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_picture;
};
