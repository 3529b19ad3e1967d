// Draws the demo emulator's snapshot pictures: a little arcade scene for each
// game named on the command line, written as <folder>/<name>.png.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QString>

#include <cstdio>

namespace {

void drawScene(QImage *image, const QString &name)
{
    // The name seeds the generator, and all random choices come from this one sequence: adding or
    // moving a draw changes what is drawn after it.
    QRandomGenerator rng(qHash(name));
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image->rect(), QColor(8, 8, 24));
    // Stars.
    for (int i = 0; i < 60; ++i) {
        p.setPen(QColor::fromHsv(rng.bounded(360), 40, 255));
        p.drawPoint(rng.bounded(image->width()), rng.bounded(image->height()));
    }
    // A maze-like frame in the game's own colour.
    const QColor theme = QColor::fromHsv(rng.bounded(360), 200, 230);
    p.setPen(QPen(theme, 4));
    for (int i = 0; i < 8; ++i) {
        // On a 320-wide image x is at most 259, but the width can reach 89, so a box may run past
        // the edge and is clipped.
        const int x = rng.bounded(image->width() - 60), y = rng.bounded(image->height() - 40);
        p.drawRoundedRect(x, y, 30 + rng.bounded(60), 12 + rng.bounded(30), 6, 6);
    }
    // The hero.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 0));
    // Angles are in sixteenths of a degree: starting at 30 and sweeping 300 leaves a 60-degree
    // mouth open to the right.
    p.drawPie(QRect(image->width() / 2 - 24, image->height() / 2 - 24, 48, 48), 30 * 16, 300 * 16);
    // Enemies.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor::fromHsv((i * 100 + rng.bounded(40)) % 360, 220, 255));
        // Starts lie at least 61 apart (90 minus 29), so the 30-wide figures never overlap.
        const int x = 40 + i * 90 + rng.bounded(30), y = 40 + rng.bounded(40);
        QPainterPath ghost;
        ghost.moveTo(x, y + 30);
        // Sweeps clockwise from the left over the top; filling closes the bottom edge.
        ghost.arcTo(x, y, 30, 30, 180, -180);
        ghost.lineTo(x + 30, y + 30);
        p.drawPath(ghost);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-demo-snaps FOLDER NAME...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        QImage image(320, 240, QImage::Format_RGB32);
        drawScene(&image, name);
        // save does not create the folder; pictures written before a failure stay.
        if (!image.save(folder + u'/' + name + QStringLiteral(".png"), "PNG")) {
            std::fprintf(stderr, "cannot write %s.png\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
