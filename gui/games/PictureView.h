#pragma once

#include <QLabel>

// A picture shown as large as its box allows, in its own proportions and
// centred: a 200x50 snapshot stays four times as wide as it is high, whatever
// the box's shape. Without a picture it is a label like any other (a line of
// text). Its size hint is left small, so a large picture never pushes the
// layout around it.
class PictureView final : public QLabel
{
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the picture stands in the box now; empty without a picture.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
