/*
 * Divides a fixed total, the classic title width plus what the window has grown by, among the
 * columns: ROMs and Category take their widths when shown, and the title gets the rest.
 */
#include "gui/games/GameListColumns.h"

#include "gui/Layout.h"
#include "gui/games/GameListModel.h"
#include "gui/games/VerdictMark.h"

#include <QStyle>
#include <QTreeView>

namespace GameListColumns {

void fit(QTreeView *list, bool showRoms, bool showCategory, int grown)
{
    // The title's width in the window's classic layout, in twips.
    constexpr int TitleWidth = 6612;
    const int roms = int(GameListModel::Column::Roms);
    const int category = int(GameListModel::Column::Category);
    // The mark and the longest word beside it, whole.
    int widest = 0;
    // Measured in the list's own font, so the column follows a change of font at the next call.
    for (const QString &word : VerdictMark::shortWords())
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(word));
    const int mark = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
    const int romsWidth = widest + mark + Layout::px(240);
    const int categoryWidth = Layout::px(2250);
    list->setColumnHidden(roms, !showRoms);
    if (showRoms)
        list->setColumnWidth(roms, romsWidth);
    list->setColumnHidden(category, !showCategory);
    if (showCategory)
        list->setColumnWidth(category, categoryWidth);
    // If the classic width is 440 pixels, grown is 100, ROMs takes 90 and Category 150, the title
    // gets 300. Hidden columns take nothing off.
    list->setColumnWidth(0, Layout::px(TitleWidth) + grown - (showRoms ? romsWidth : 0)
                                - (showCategory ? categoryWidth : 0));
}

} // namespace GameListColumns
