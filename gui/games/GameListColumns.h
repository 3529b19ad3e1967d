#pragma once

class QTreeView;

// How wide the game list's columns are: the ROMs column (as wide as its
// longest word) and the Category column take their room from the title's,
// which also takes whatever the window has grown by.
namespace GameListColumns {

void fit(QTreeView *list, bool showRoms, bool showCategory, int grown);

} // namespace GameListColumns
