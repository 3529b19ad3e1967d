#pragma once

#include <QDialog>

class GamesView;
class QPushButton;
class QTreeWidget;

// The games played last, newest first, with when and how often; Play (or a
// double click, or Enter) starts the chosen one as Let's Play does.
class RecentGames final : public QDialog
{
public:
    RecentGames(GamesView *view, QWidget *parent);

    void refresh();
    void cmdPlay_Click();

    QTreeWidget *lstRecent;
    QPushButton *cmdPlay;
    QPushButton *cmdClose;

private:
    GamesView *m_view;
};
