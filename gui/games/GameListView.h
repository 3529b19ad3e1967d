#pragma once

#include <QTreeView>

class GameListProxy;
class Session;

// The game list's view: flat, or one row per family with its clones under
// it. While grouped, a search shows every family it found clones in opened,
// and the families close again when the search is emptied (but for the
// chosen game's, which the list opens to show it).
class GameListView final : public QTreeView
{
public:
    GameListView(GameListProxy *proxy, const Session &session, QWidget *parent);

private:
    // The rows changed: marks the families, opens or closes them.
    void followRows();

    GameListProxy *m_proxy;
    const Session &m_session;
    bool m_searched = false;
};
