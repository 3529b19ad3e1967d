#include "gui/games/SoftwareListView.h"

#include <QHeaderView>
#include <QStyle>

SoftwareListView::SoftwareListView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("softwareList"));
    setAccessibleName(QStringLiteral("Software list"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
}

void SoftwareListView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    // The title takes what the other columns leave (see resizeEvent).
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Unsorted at first: the rows keep the order the search ranks them in.
    header()->setSortIndicatorClearable(true);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
}

void SoftwareListView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // In the window's classic size the tab is narrow: the title keeps at
    // least half of it, the year its four digits, publisher and list share
    // the rest, and the verdict's mark shows with as much of its word as fits.
    const int width = viewport()->width();
    const int year = fontMetrics().horizontalAdvance(QStringLiteral("00000"));
    const int verdict = fontMetrics().horizontalAdvance(QStringLiteral("best available")) 
                        + style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 16;
    const int rest = std::max(0, width / 2 - year);
    setColumnWidth(1, year);
    setColumnWidth(2, std::min(140, rest * 2 / 5));
    setColumnWidth(3, std::min(110, rest / 4));
    setColumnWidth(4, std::min(verdict, std::max(year, rest * 7 / 20)));
}
