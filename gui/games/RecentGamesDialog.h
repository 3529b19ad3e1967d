#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;
class Session;

// The games played last, newest first, with when and how often; Play (or a
// double click, or Enter) starts the chosen one as Let's Play does.
class RecentGamesDialog final : public QDialog
{
    Q_OBJECT
public:
    RecentGamesDialog(Session &session, QWidget *parent);

    void refresh();

public slots:
    void playChosenGame();

signals:
    // A game of the list in hand, by its entry, is to start.
    void playRequested(int entry);
    // A system, by its entry, is to start with a player's file again.
    void playFileRequested(int entry, const QString &file);

private:
    // A software row: starts the software on its system, as the Software panel does.
    void playSoftware(const QString &system, const QString &list, const QString &software);

    Session &m_session;
    QTreeWidget *m_recentList;
    QPushButton *m_playButton;
    QPushButton *m_closeButton;
};
