/*
 * Lists recent plays from three sources in one table and starts the chosen one again. refresh()
 * merges games, software and players' files into rows, sorts and cuts them, and stores in each
 * item's data roles what is needed to start it. playChosenGame() reads those roles to tell the
 * three kinds apart: games and files leave as signals, software is started here through the
 * session. The constructor does not fill the list, and a hidden dialog ignores new plays, so
 * refresh() has to be called when the dialog is shown.
 */
#include "gui/games/RecentGamesDialog.h"

#include "core/Session.h"
#include "core/settings/MachineOptions.h"
#include "core/settings/PlayHistory.h"
#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareHistory.h"
#include "gui/Guard.h"
#include "gui/MessageBox.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Set on all rows: the key that identifies the row, by which refresh() finds the chosen one again.
// On a game row it is the game's name, which playChosenGame() looks up.
constexpr int NameRole = Qt::UserRole;
// Set on software rows: the play's system, list and software.
constexpr int SoftwareRole = Qt::UserRole + 1;
// Set on a player's file rows: the system's entry and the file.
constexpr int FileRole = Qt::UserRole + 2;
}

RecentGamesDialog::RecentGamesDialog(Session &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session)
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
    // Without this, Enter would press Close while it has the focus; now it goes to the default
    // button, Play.
    m_closeButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_playButton);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_recentList);
    layout->addLayout(buttons);

    connect(m_playButton, &QPushButton::clicked, this, Guard::handler(this, &RecentGamesDialog::playChosenGame));
    // Hidden, not destroyed: the same dialog and its list can be shown again.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::hide);
    connect(m_recentList, &QTreeWidget::itemActivated, this, Guard::handler(this, &RecentGamesDialog::playChosenGame));
    // Shows each play as soon as it counts.
    connect(&m_session, &Session::playsChanged, this, [this] {
        if (isVisible())
            refresh();
    });
}

void RecentGamesDialog::refresh()
{
    // Copied out before clear(), which deletes the items.
    const QString chosen = m_recentList->currentItem() ? m_recentList->currentItem()->data(0, NameRole).toString()
                                                    : QString();
    m_recentList->clear();
    const GameFilter::Index &index = m_session.gameIndex();
    // Games and software, newest first, the last 20 of both together.
    struct Row {
        QString title;
        QString name;
        // Tells the kinds of row apart: empty for a game, three strings (system, list, software)
        // for software, two (entry, file) for a player's file.
        QStringList software;
        QDateTime last;
        // 0 marks a file row, which shows no count.
        int count;
    };
    QList<Row> rows;
    MachineOptions &options = m_session.machineOptions();
    for (const PlayHistory::Play &play : m_session.history().recent()) {
        // A start with a file shows once, as the file's row below.
        const QStringList files = options.recentFiles(play.name);
        // Only the newest file is compared: if it started at the very moment of the system's last
        // play, that play was the file's. A later start without a file has another time and keeps
        // its own row.
        if (!files.isEmpty() && options.fileStarted(play.name, files.constFirst()) == play.last)
            continue;
        // Entries count from 1, so anything below that means the name is not in the index.
        const int entry = index.entryOf(play.name);
        // A game the loaded catalogue does not list shows by its name.
        rows.append({entry > 0 ? m_session.games().title(entry) : play.name, play.name, {}, play.last, play.count});
    }
    for (const SoftwareHistory::Entry &play : m_session.softwareHistory().recent()) {
        const int entry = index.entryOf(play.system);
        const QString system = entry > 0 ? m_session.games().title(entry) : play.system;
        // The key, not the title, identifies the play, as two plays may share a title.
        rows.append({play.title + QStringLiteral(" \u2013 ") + system, play.key(), {play.system, play.list, play.software},
                     play.last, play.count});
    }
    // The files last started on each system that was played, with its last play.
    for (const PlayHistory::Play &play : m_session.history().recent()) {
        const int entry = index.entryOf(play.name);
        // A file row carries the system's entry to start it with, so a system outside the list
        // gets no file rows.
        if (entry <= 0)
            continue;
        // Each at its own start; one kept from before start times were
        // written has none and comes last.
        for (const QString &file : options.recentFiles(play.name))
            rows.append({QFileInfo(file).fileName() + QStringLiteral(" \u2013 ") + m_session.games().title(entry),
                         play.name + u'\n' + file, {QString::number(entry), file}, options.fileStarted(play.name, file), 0});
    }
    // Stable, so rows with equal times keep the order they were added in: games, then software,
    // then files.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.last > b.last; });
    // Cut only after sorting, since any of the three sources may hold the newest rows. With 15
    // games, 10 software plays and 5 files, the 10 oldest of the 30 go, whatever their kind.
    if (rows.size() > 20)
        rows.resize(20);
    for (const Row &play : std::as_const(rows)) {
        const QString &title = play.title;
        auto *item = new QTreeWidgetItem(m_recentList, {title, play.last.isValid() ? QLocale().toString(play.last.toLocalTime(), QStringLiteral("yyyy-MM-dd hh:mm")) : QString(),
                                                     play.count > 0 ? QString::number(play.count) : QString()});
        item->setData(0, NameRole, play.name);
        // The count is tested first because file rows fill the software field too; the other way
        // round they would be stored as software.
        if (play.count == 0)
            item->setData(0, FileRole, play.software);
        else if (!play.software.isEmpty())
            item->setData(0, SoftwareRole, play.software);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The row chosen before is chosen again, wherever it has moved to. If none was chosen, the
        // first row is taken, so Play has something to start when the dialog opens.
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
    const QStringList software = item->data(0, SoftwareRole).toStringList();
    const QStringList file = item->data(0, FileRole).toStringList();
    // The number of strings decides: a role that was never set reads as an empty list, so a plain
    // game row passes both tests and is started by name.
    if (file.size() == 2) {
        hide();
        emit playFileRequested(file[0].toInt(), file[1]);
        return;
    }
    if (software.size() == 3) {
        playSoftware(software[0], software[1], software[2]);
        return;
    }
    // Looked up now and not stored in the row, so the entry fits the list in hand even if that
    // changed since the last refresh. An unknown name leaves the dialog open.
    const int entry = m_session.gameIndex().entryOf(name);
    if (entry <= 0) {
        MessageBox::show(QStringLiteral("%1 is not in the game list. Update the game list to play it.").arg(name));
        return;
    }
    hide();
    emit playRequested(entry);
}

// Each thing stored by name is looked up again, as the game list or the software list may have
// changed since the play. The dialog hides only once both system and software are found, so after
// either message another row can be chosen.
void RecentGamesDialog::playSoftware(const QString &systemName, const QString &listName, const QString &softwareName)
{
    const SoftwareCatalogue::Systems *systems = m_session.softwareSystems();
    const SystemSoftware *system = systems ? systems->find(systemName) : nullptr;
    if (!system) {
        MessageBox::show(QStringLiteral("%1 is not in the game list with its software. Update the game list to play %2.")
                             .arg(systemName, softwareName));
        return;
    }
    const SoftwareCatalogue::ListLoad load = SoftwareCatalogue::loadList(m_session.hashFolders(), listName);
    // Points into load's list, so load must outlive the call to startSoftware().
    const Software *found = nullptr;
    if (load.list) {
        for (const Software &one : load.list->software) {
            if (one.name == softwareName)
                found = &one;
        }
    }
    if (!found) {
        // Two failures end here: the list was read but lacks the software, or the list itself
        // could not be loaded and says why.
        MessageBox::show(load.list ? QStringLiteral("%1 is no longer in the software list %2.").arg(softwareName, listName)
                                   : load.problem);
        return;
    }
    hide();
    const auto error = m_session.startSoftware(*system, listName, *found);
    if (error)
        MessageBox::showError(*error);
}
