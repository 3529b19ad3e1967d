#include "gui/games/RecentGamesDialog.h"

#include "core/Session.h"
#include "core/settings/PlayHistory.h"
#include "gui/Guard.h"
#include "gui/MessageBox.h"
#include "gui/games/GameListProxy.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int NameRole = Qt::UserRole;
}

RecentGamesDialog::RecentGamesDialog(Session &session, const GameListProxy *list, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session), m_list(list)
{
    setObjectName(QStringLiteral("recentGamesDialog"));
    setWindowTitle(QStringLiteral("Recently played"));
    resize(520, 360);

    m_recentList = new QTreeWidget(this);
    m_recentList->setObjectName(QStringLiteral("recentList"));
    m_recentList->setAccessibleName(QStringLiteral("Recently played games"));
    m_recentList->setHeaderLabels({QStringLiteral("Game"), QStringLiteral("Last played"), QStringLiteral("Times")});
    m_recentList->setRootIsDecorated(false);
    m_recentList->setAllColumnsShowFocus(true);
    m_recentList->header()->setStretchLastSection(false);
    m_recentList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_recentList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_recentList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    m_playButton = new QPushButton(QStringLiteral("Play"), this);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_playButton->setDefault(true);
    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_playButton);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_recentList);
    layout->addLayout(buttons);

    connect(m_playButton, &QPushButton::clicked, this, Guard::handler(this, &RecentGamesDialog::playChosenGame));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::hide);
    connect(m_recentList, &QTreeWidget::itemActivated, this, Guard::handler(this, &RecentGamesDialog::playChosenGame));
}

void RecentGamesDialog::refresh()
{
    const QString chosen = m_recentList->currentItem() ? m_recentList->currentItem()->data(0, NameRole).toString()
                                                    : QString();
    m_recentList->clear();
    const GameFilter::Index &index = m_list->gameIndex();
    for (const PlayHistory::Play &play : m_session.history().recent()) {
        const int entry = index.entryOf(play.name);
        // A game the loaded catalogue does not list shows by its name.
        const QString title = entry > 0 ? m_session.games().title(entry) : play.name;
        auto *item = new QTreeWidgetItem(m_recentList, {title, QLocale().toString(play.last.toLocalTime(), QStringLiteral("yyyy-MM-dd hh:mm")),
                                                     QString::number(play.count)});
        item->setData(0, NameRole, play.name);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        if (play.name == chosen || (chosen.isEmpty() && !m_recentList->currentItem()))
            m_recentList->setCurrentItem(item);
    }
    m_playButton->setEnabled(m_recentList->topLevelItemCount() > 0);
}

void RecentGamesDialog::playChosenGame()
{
    const QTreeWidgetItem *item = m_recentList->currentItem();
    if (!item)
        return;
    const QString name = item->data(0, NameRole).toString();
    const int entry = m_list->gameIndex().entryOf(name);
    if (entry <= 0) {
        MessageBox::show(QStringLiteral("%1 is not in the game list. Update the game list to play it.").arg(name));
        return;
    }
    hide();
    emit playRequested(entry);
}
