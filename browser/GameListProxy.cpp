#include "browser/GameListProxy.h"

#include "app/AppState.h"
#include "browser/PlayHistory.h"
#include "catalogue/GameListModel.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr int IconSize = 16;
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

GameListProxy::GameListProxy(GameListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    // Connected before the proxy connects its own handlers: the keys of the
    // old catalogue are dropped before the new rows are filtered.
    // The new rows are filtered once, as they come in, with everything the
    // filters need already in place: the ROM folder is listed before them.
    auto arriving = [this] {
        catalogueChanging();
        reloadRomSets();
    };
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, arriving);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &GameListProxy::catalogueChanging);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, arriving);
    setSourceModel(source);
}

void GameListProxy::catalogueChanging()
{
    m_index.reset();
    m_icons.clear();
    m_machineFilters = AppState::CatalogueIsCurrent;
    m_favourites = PlayHistory::instance().favourites();
}

const GameFilter::Index &GameListProxy::gameIndex() const
{
    if (!m_index || m_index->count() != AppState::GameTable.count())
        m_index.emplace(AppState::GameTable);
    return *m_index;
}

int GameListProxy::entryAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return 0;
    const int entry = mapToSource(index).row() + 1;
    return entry >= 1 && entry <= AppState::GameTable.count() ? entry : 0;
}

QModelIndex GameListProxy::indexOfEntry(int entry) const
{
    if (entry < 1 || entry > m_source->rowCount())
        return {};
    return mapFromSource(m_source->index(entry - 1, 0));
}

void GameListProxy::setSearch(const QString &text)
{
    const QStringList words = GameFilter::searchWords(text);
    m_searchText = text;
    if (words == m_words)
        return;
    m_words = words;
    m_favourites = PlayHistory::instance().favourites();
    invalidate();
}

void GameListProxy::setOptions(const GameFilter::Options &options)
{
    m_options = options;
    refilter();
}

void GameListProxy::refilter()
{
    m_machineFilters = AppState::CatalogueIsCurrent;
    m_favourites = PlayHistory::instance().favourites();
    reloadRomSets();
    invalidate();
}

void GameListProxy::reloadRomSets()
{
    // One listing per refilter, and none while the filter is off.
    m_romSets = m_options.availableOnly ? GameFilter::romSetsIn(AppState::PathSettings.RomPath) : QSet<QString>();
}

bool GameListProxy::isFiltering() const
{
    return !m_words.isEmpty() || m_options.availableOnly || m_options.favouritesOnly
           || (m_machineFilters
               && (m_options.hideClones || m_options.workingOnly || m_options.hideBiosAndMechanical));
}

void GameListProxy::favouriteChanged(int entry)
{
    m_icons.remove(AppState::GameTable.gameName(entry));
    m_favourites = PlayHistory::instance().favourites();
    if (m_options.favouritesOnly) {
        invalidate();
        return;
    }
    const QModelIndex row = indexOfEntry(entry);
    if (row.isValid())
        emit dataChanged(row, row, {Qt::DecorationRole});
}

Qt::ItemFlags GameListProxy::flags(const QModelIndex &index) const
{
    // What every row of the table has, without mapping each index to the
    // table: the view asks this for every row whenever it lays the list out.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

bool GameListProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const int entry = sourceRow + 1;
    if (entry > AppState::GameTable.count())
        return false;
    const GameTable &table = AppState::GameTable;
    if (m_machineFilters) {
        if (m_options.hideClones && !table.cloneOf(entry).isEmpty())
            return false;
        if (m_options.workingOnly && !GameFilter::isWorking(table.status(entry)))
            return false;
        if (m_options.hideBiosAndMechanical && (table.isBios(entry) || table.isMechanical(entry)))
            return false;
    }
    if (m_options.availableOnly && !GameFilter::isAvailable(table, entry, m_romSets))
        return false;
    if (m_options.favouritesOnly && !m_favourites.contains(gameIndex().name(entry)))
        return false;
    return m_words.isEmpty() || GameFilter::matches(gameIndex().searchText(entry), m_words);
}

bool GameListProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (left.column() == static_cast<int>(GameListModel::Column::Roms)) {
        // The marks change with every check, so they are read, not ranked once.
        const int a = left.row() + 1;
        const int b = right.row() + 1;
        const int count = AppState::GameTable.count();
        if (a > count || b > count)
            return a < b;
        const auto markA = AppState::GameTable.romCheck(a);
        const auto markB = AppState::GameTable.romCheck(b);
        return markA != markB ? markA < markB : a < b;
    }
    const std::vector<int> &ranks = gameIndex().ranks(left.column());
    const size_t a = size_t(left.row()) + 1;
    const size_t b = size_t(right.row()) + 1;
    if (a >= ranks.size() || b >= ranks.size())
        return a < b;
    return ranks[a] < ranks[b];
}

QVariant GameListProxy::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int entry = entryAt(index);
        if (entry > 0)
            return decoration(entry);
    }
    return QSortFilterProxyModel::data(index, role);
}

QIcon GameListProxy::decoration(int entry) const
{
    const QString &setting = AppState::PathSettings.IconPath;
    if (setting != m_iconFolder) {
        m_iconFolder = setting;
        m_iconFolderExists = !setting.isEmpty() && QFileInfo(setting).isDir();
        m_icons.clear();
    }
    const QString folder = m_iconFolderExists ? setting : QString();
    const PlayHistory &history = PlayHistory::instance();
    if (folder.isEmpty() && history.favourites().isEmpty())
        return {};
    const QString name = AppState::GameTable.gameName(entry);
    const auto cached = m_icons.constFind(name);
    if (cached != m_icons.cend())
        return *cached;

    // Only rows being drawn get here, so a list of 40,000 games loads the icons
    // of the few dozen on screen.
    QPixmap picture;
    if (!folder.isEmpty()) {
        for (const QString &suffix : {QStringLiteral(".ico"), QStringLiteral(".png")}) {
            const QString path = folder + u'/' + name + suffix;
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
        icon = blankIcon(); // keeps every title in line with those that have an icon
    if (m_icons.size() >= IconCacheLimit)
        m_icons.clear();
    m_icons.insert(name, icon);
    return icon;
}
