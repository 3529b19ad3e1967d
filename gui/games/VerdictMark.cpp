/*
 * Turns a verdict summary into what a list needs to show and sort it: a colour, a round icon, a
 * sort position and a shorter word. Nothing is kept between calls but one constant word table, and
 * the icon takes fill and outline from the same colour function, so they always match.
 */
#include "gui/games/VerdictMark.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace VerdictMark {

QColor colour(SetVerdict::Summary summary)
{
    using Summary = SetVerdict::Summary;
    switch (summary) {
    case Summary::Good: return QColor(0x2e, 0x9d, 0x3a);
    case Summary::BestAvailable: return QColor(0x9a, 0xb8, 0x1c);
    case Summary::Bad: return QColor(0xe0, 0x55, 0x2b);
    case Summary::NotFound: return QColor(0x8c, 0x8c, 0x8c);
    case Summary::NeedsNothing: return QColor(0x5b, 0x8d, 0xc4);
    }
    // Reached only by a value outside the named cases, since each of those returns.
    return Qt::gray;
}

QIcon icon(SetVerdict::Summary summary)
{
    QIcon icon;
    for (const int size : {12, 16, 24}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(colour(summary).darker(130));
        painter.setBrush(colour(summary));
        // A sixth is left clear on each side: at size 12 the inset is 2 and the circle 8 wide.
        const qreal inset = size / 6.0;
        painter.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
        // Painting must end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

int rank(SetVerdict::Summary summary)
{
    using Summary = SetVerdict::Summary;
    switch (summary) {
    case Summary::Good: return 0;
    case Summary::BestAvailable: return 1;
    case Summary::NeedsNothing: return 2;
    case Summary::Bad: return 3;
    case Summary::NotFound: return 4;
    }
    return 5;
}

QString shortWord(const QString &words)
{
    static const QHash<QString, QString> shorter = {
        {QStringLiteral("best available"), QStringLiteral("best")},
        {QStringLiteral("not found"), QStringLiteral("missing")},
        {QStringLiteral("needs nothing"), QStringLiteral("no ROMs")},
    };
    // A word missing from the table comes back unchanged, so "good" stays "good".
    return shorter.value(words, words);
}

QStringList shortWords()
{
    return {QStringLiteral("good"), QStringLiteral("best"), QStringLiteral("bad"), QStringLiteral("missing"),
            QStringLiteral("no ROMs"), QStringLiteral("incomplete")};
}

} // namespace VerdictMark
