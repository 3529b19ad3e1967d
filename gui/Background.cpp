#include "gui/Background.h"

#include <QPainter>
#include <QResource>
#include <QtEndian>

namespace Background {

namespace {

const QString PictureFile = QStringLiteral(":/background.jpg");

// The stored rows of one size: a colour per row (0xffRRGGBB, little-endian),
// then each row that is not plain as its index and its pixels.
class StoredRows
{
public:
    explicit StoredRows(QSize size) : m_size(size)
    {
        const QResource stored(QStringLiteral(":/prescaled/background-%1x%2.rows").arg(size.width()).arg(size.height()));
        // Whole rows are drawn in place, so they must start aligned.
        if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression || size.isEmpty()
            || reinterpret_cast<quintptr>(stored.data()) % 4 != 0)
            return;
        const qsizetype colours = qsizetype(size.height()) * 4;
        const qsizetype wholeRow = 4 + qsizetype(size.width()) * 4;
        const qsizetype rest = stored.size() - colours;
        if (rest < 0 || rest % wholeRow != 0)
            return;
        m_data = reinterpret_cast<const uchar *>(stored.data());
        m_wholeRows = int(rest / wholeRow);
        // Row indices ascend, each within the picture.
        int previous = -1;
        for (int i = 0; i < m_wholeRows; ++i) {
            const int row = int(qFromLittleEndian<quint32>(wholeRowAt(i)));
            if (row <= previous || row >= size.height()) {
                m_data = nullptr;
                return;
            }
            previous = row;
        }
    }

    bool isValid() const { return m_data != nullptr; }

    void paint(QPainter &painter, QPoint origin, const QRect &exposed) const
    {
        const QRect target = QRect(origin, m_size) & exposed;
        int whole = 0;
        for (int y = target.top(); y <= target.bottom(); ++y) {
            const int row = y - origin.y();
            while (whole < m_wholeRows && int(qFromLittleEndian<quint32>(wholeRowAt(whole))) < row)
                ++whole;
            if (whole < m_wholeRows && int(qFromLittleEndian<quint32>(wholeRowAt(whole))) == row) {
                const QImage pixels(wholeRowAt(whole) + 4, m_size.width(), 1, m_size.width() * 4, QImage::Format_RGB32);
                painter.drawImage(QPoint(target.left(), y), pixels, QRect(target.left() - origin.x(), 0, target.width(), 1));
            } else {
                const QRgb colour = qFromLittleEndian<quint32>(m_data + qsizetype(row) * 4);
                painter.fillRect(target.left(), y, target.width(), 1, QColor::fromRgb(colour));
            }
        }
    }

private:
    const uchar *wholeRowAt(int i) const
    {
        return m_data + qsizetype(m_size.height()) * 4 + qsizetype(i) * (4 + qsizetype(m_size.width()) * 4);
    }

    QSize m_size;
    const uchar *m_data = nullptr;
    int m_wholeRows = 0;
};

// The sizes the build stores: the picture's own and the Games window's
// classic 867 x 585 (13005 x 8775 twips).
const StoredRows *storedRows(QSize size)
{
    static const QSize gamesWindow(867, 585);
    static const StoredRows natural(NaturalSize);
    static const StoredRows games(gamesWindow);
    const StoredRows *rows = size == NaturalSize ? &natural : size == gamesWindow ? &games : nullptr;
    return rows && rows->isValid() ? rows : nullptr;
}

} // namespace

bool isStored(QSize size)
{
    return storedRows(size) != nullptr;
}

QImage scaled(QSize size)
{
    // One size at a time: a window grown by hand asks for one size per step.
    static QImage decoded;
    static QImage last;
    if (decoded.isNull())
        decoded = QImage(PictureFile).convertToFormat(QImage::Format_RGB32);
    if (size == decoded.size())
        return decoded;
    if (last.size() != size)
        last = decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return last;
}

void paint(QPainter &painter, const QRect &area, const QRect &exposed)
{
    if (const StoredRows *rows = storedRows(area.size())) {
        rows->paint(painter, area.topLeft(), exposed);
        return;
    }
    const QRect target = area & exposed;
    painter.drawImage(target, scaled(area.size()), target.translated(-area.topLeft()));
}

} // namespace Background
