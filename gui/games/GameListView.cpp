#include "gui/games/GameListView.h"

#include "core/Session.h"
#include "gui/Layout.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GameListProxy.h"

#include <QHeaderView>

GameListView::GameListView(GameListProxy *proxy, const Session &session, QWidget *parent)
    : QTreeView(parent), m_proxy(proxy), m_session(session)
{
    setObjectName(QStringLiteral("gameList"));
    setAccessibleName(QStringLiteral("Games"));
    setFont(Layout::font(QStringLiteral("Tempus Sans ITC"), 9.75, Layout::Bold));
    // Set before the model gives the header its sections, so that they are
    // not laid out (and measured) once more for nothing.
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    setModel(proxy);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // A double click plays the row's game, a family's parent too; its mark
    // or the arrow keys open it.
    setExpandsOnDoubleClick(false);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnWidth(1, Layout::px(802));
    setColumnWidth(2, Layout::px(2504));
    // The ROMs column only shows with a list that can be checked, the
    // Category column only when asked for.
    setColumnHidden(int(GameListModel::Column::Roms), true);
    setColumnHidden(int(GameListModel::Column::Category), true);
    QPalette colours = palette();
    colours.setBrush(QPalette::Base, QBrush(Layout::listBackground()));
    // The chosen game stays in sight while another window has the focus.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    // The families a search opened close before the rows move: the fewer
    // rows opened, the fewer the proxy carries over to their new places.
    connect(proxy, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        if (m_searched && m_proxy->search().trimmed().isEmpty()) {
            collapseAll();
            m_searched = false;
        }
    });
    // Connected after the view's own: the rows are laid out anew first.
    connect(proxy, &QAbstractItemModel::layoutChanged, this, &GameListView::followRows);
    connect(proxy, &QAbstractItemModel::modelReset, this, &GameListView::followRows);
}

void GameListView::followRows()
{
    // The old lists have no clones: their rows stay flat, without the
    // room the families' marks would take.
    const bool grouped = m_proxy->isGrouped() && m_session.hasCurrentCatalogue();
    setRootIsDecorated(grouped);
    setItemsExpandable(grouped);
    const bool searched = grouped && !m_proxy->search().trimmed().isEmpty();
    // A search shows clones only where they match: each family shown with
    // clones has a match among them.
    if (searched)
        expandAll();
    else if (m_searched)
        collapseAll();
    m_searched = searched;
}
