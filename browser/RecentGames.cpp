/*
 * Lists the play history with titles from the loaded catalogue and starts the chosen game through
 * GamesView. refresh() rebuilds the rows from PlayHistory, and each row carries its game's name,
 * not its table entry. cmdPlay_Click() turns that name back into an entry, so the button and an
 * activated row follow one path.
 */
#include "browser/RecentGames.h"

#include "app/AppState.h"
#include "app/Module1.h"
#include "browser/GameListProxy.h"
#include "browser/GamesView.h"
#include "browser/PlayHistory.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Data role, on column 0, of the name the history knows the game by; the visible text there may be
// the title.
constexpr int NameRole = Qt::UserRole;
}

RecentGames::RecentGames(GamesView *view, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_view(view)
{
    setObjectName(QStringLiteral("RecentGames"));
    setWindowTitle(QStringLiteral("Recently played"));
    resize(520, 360);

    lstRecent = new QTreeWidget(this);
    lstRecent->setObjectName(QStringLiteral("lstRecent"));
    lstRecent->setAccessibleName(QStringLiteral("Recently played games"));
    lstRecent->setHeaderLabels({QStringLiteral("Game"), QStringLiteral("Last played"), QStringLiteral("Times")});
    lstRecent->setRootIsDecorated(false);
    lstRecent->setAllColumnsShowFocus(true);
    lstRecent->header()->setStretchLastSection(false);
    lstRecent->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstRecent->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lstRecent->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    cmdPlay = new QPushButton(QStringLiteral("Play"), this);
    cmdPlay->setObjectName(QStringLiteral("cmdPlay"));
    cmdPlay->setDefault(true);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Push buttons in a dialog are auto-default, so a focused Close would take Enter away from
    // Play.
    cmdClose->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdPlay);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstRecent);
    layout->addLayout(buttons);

    connect(cmdPlay, &QPushButton::clicked, this, Module1::Handler(this, &RecentGames::cmdPlay_Click));
    // Hiding keeps the rows, so the next refresh() can still read which game was chosen.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::hide);
    connect(lstRecent, &QTreeWidget::itemActivated, this, Module1::Handler(this, &RecentGames::cmdPlay_Click));
}

void RecentGames::refresh()
{
    // Copied out before clear() deletes the items. It is empty when no row was current.
    const QString chosen = lstRecent->currentItem() ? lstRecent->currentItem()->data(0, NameRole).toString()
                                                    : QString();
    lstRecent->clear();
    const GameFilter::Index &index = m_view->proxy()->gameIndex();
    for (const PlayHistory::Play &play : PlayHistory::instance().recent()) {
        const int entry = index.entryOf(play.name);
        // A game the loaded catalogue does not list shows by its name.
        const QString title = entry > 0 ? AppState::GameTable.title(entry) : play.name;
        auto *item = new QTreeWidgetItem(lstRecent, {title, QLocale().toString(play.last.toLocalTime(), QStringLiteral("yyyy-MM-dd hh:mm")),
                                                     QString::number(play.count)});
        item->setData(0, NameRole, play.name);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The chosen game gets the highlight back. With nothing chosen before, the first row takes
        // it, and later rows then fail the test because a current item exists.
        if (play.name == chosen || (chosen.isEmpty() && !lstRecent->currentItem()))
            lstRecent->setCurrentItem(item);
    }
    cmdPlay->setEnabled(lstRecent->topLevelItemCount() > 0);
}

void RecentGames::cmdPlay_Click()
{
    const QTreeWidgetItem *item = lstRecent->currentItem();
    if (!item)
        return;
    const QString name = item->data(0, NameRole).toString();
    // Looked up afresh at each click, because an entry number is good only for the catalogue it
    // came from.
    const int entry = m_view->proxy()->gameIndex().entryOf(name);
    // Table entries start at 1, so zero or less means the name was not found; the dialog stays
    // open for another choice.
    if (entry <= 0) {
        Module1::MsgBox(QStringLiteral("%1 is not in the game list. Update the game list to play it.").arg(name));
        return;
    }
    hide();
    m_view->playEntry(entry);
}
