#include "gui/games/IconCache.h"

#include "core/Session.h"
#include "core/settings/PlayHistory.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr int IconSize = IconCache::IconSize;
// Enough for every row a person scrolls past in a session; beyond it the cache starts afresh.
constexpr qsizetype IconCacheLimit = 4000;

QPixmap starOver(const QPixmap &under)
{
    QPixmap pixmap(IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!under.isNull())
        painter.drawPixmap(0, 0, under.scaled(IconSize, IconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A five-pointed star, smaller in a corner when it marks an icon.
    const qreal size = under.isNull() ? IconSize : IconSize * 0.6;
    const QPointF centre = under.isNull() ? QPointF(IconSize / 2.0, IconSize / 2.0)
                                          : QPointF(IconSize - size / 2, IconSize - size / 2);
    QPainterPath star;
    for (int point = 0; point < 10; ++point) {
        const qreal radius = (point % 2 ? 0.2 : 0.5) * size;
        const qreal angle = -std::numbers::pi / 2 + point * std::numbers::pi / 5;
        const QPointF corner = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        point == 0 ? star.moveTo(corner) : star.lineTo(corner);
    }
    star.closeSubpath();
    painter.setPen(QPen(QColor(120, 80, 0), 1));
    painter.setBrush(QColor(255, 200, 0));
    painter.drawPath(star);
    return pixmap;
}

QIcon blankIcon()
{
    QPixmap pixmap(IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

} // namespace

IconCache::IconCache(Session &session, QObject *parent) : QObject(parent), m_session(session)
{
    m_read.setSingleShot(true);
    m_read.setInterval(0);
    connect(&m_read, &QTimer::timeout, this, &IconCache::readWanted);
    connect(&session, &Session::foldersChanged, this, [this] {
        if (m_session.folders().icons != m_folder)
            clear();
    });
}

QIcon IconCache::icon(const QString &name) const
{
    const QString &setting = m_session.folders().icons;
    if (setting != m_folder) {
        // Looked at once per folder, not once per row.
        m_folder = setting;
        m_folderExists = !setting.isEmpty() && QFileInfo(setting).isDir();
        m_icons.clear();
    }
    const PlayHistory &history = m_session.history();
    if (!m_folderExists) {
        // No file to read: a star or nothing, at once.
        if (history.favourites().isEmpty())
            return {};
        return history.isFavourite(name) ? QIcon(starOver({})) : blankIcon();
    }
    const auto cached = m_icons.constFind(name);
    if (cached != m_icons.cend())
        return *cached;
    // Only rows being drawn get here, so a list of 40,000 games reads the
    // icons of the few dozen on screen.
    m_wanted.insert(name);
    m_read.start();
    return blankIcon(); // keeps every title in line with those that have an icon
}

void IconCache::forget(const QString &name)
{
    m_icons.remove(name);
}

void IconCache::clear()
{
    m_icons.clear();
    m_wanted.clear();
}

void IconCache::readWanted()
{
    const QSet<QString> wanted = std::exchange(m_wanted, {});
    if (wanted.isEmpty())
        return;
    if (m_icons.size() + wanted.size() >= IconCacheLimit)
        m_icons.clear();
    const PlayHistory &history = m_session.history();
    for (const QString &name : wanted) {
        QPixmap picture;
        if (m_folderExists) {
            for (const QString &suffix : {QStringLiteral(".ico"), QStringLiteral(".png")}) {
                const QString path = m_folder + u'/' + name + suffix;
                if (QFileInfo(path).isFile() && picture.load(path))
                    break;
            }
        }
        QIcon icon;
        if (history.isFavourite(name))
            icon = QIcon(starOver(picture));
        else if (!picture.isNull())
            icon = QIcon(picture.scaled(IconSize, IconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            icon = blankIcon();
        m_icons.insert(name, icon);
    }
    emit iconsChanged();
}
