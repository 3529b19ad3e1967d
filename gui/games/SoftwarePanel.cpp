/*
 * Shows a system's software lists in a table of its own, with a search box, notes and a play
 * button, and starts the highlighted entry on that system. The table model keeps each entry of the
 * loaded lists and a second, shorter set of row numbers that the search leaves; what is displayed
 * goes through that set. When a game is selected, a timer lets the choice settle, then the lists
 * are read on the window's own thread and given to the model in one reset. Lists the hash folder
 * could not give are asked of the emulator, whose answer is added by a further reset. As a reset
 * drops the current row, the button and the row's note are put back by hand after a new system or
 * search.
 */
#include "gui/games/SoftwarePanel.h"

#include "core/Session.h"
#include "core/catalogue/SearchRank.h"
#include "core/catalogue/GameFilter.h"
#include "core/software/ListSoftwareJob.h"
#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareHistory.h"
#include "gui/Guard.h"
#include "gui/MessageBox.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// Every entry of the system's lists, and the rows the search leaves.
class SoftwareModel final : public QAbstractTableModel
{
public:
    // One list as the machine names it, together with its entries; the name shown and used in keys
    // is the one in use.
    struct Source {
        SoftwareListUse use;
        SoftwareList list;
    };

    // Keeps a reference to the session, which it asks for favourites whenever a title is drawn.
    explicit SoftwareModel(Session &session, QObject *parent) : QAbstractTableModel(parent), m_session(session) {}

    // Takes over the lists and builds m_all, m_search and the titles in one pass, so that the same
    // number means the same entry in all three. The search is applied inside the same reset, so
    // the view never sees the unfiltered rows in between.
    void setSources(std::vector<Source> &&sources, const QString &system, const QString &search)
    {
        beginResetModel();
        m_sources = std::move(sources);
        m_system = system;
        m_all.clear();
        m_search.clear();
        QStringList titles;
        for (size_t s = 0; s < m_sources.size(); ++s) {
            const std::vector<Software> &software = m_sources[s].list.software;
            for (size_t i = 0; i < software.size(); ++i) {
                // Entries are numbered through all lists. With lists of three and two entries,
                // number 4 is the second entry of the second list, {1, 1}.
                m_all.push_back({int(s), int(i)});
                const Software &one = software[i];
                // The search's own words, folded as it folds them, one field a line.
                m_search.push_back(QStringList{one.description, one.name, one.publisher, one.year}
                                       .join(u'\n')
                                       .toCaseFolded());
                titles << one.description;
            }
        }
        // Built once for each set of lists and not for each search, so that typing only has to
        // rank.
        m_titles = SearchRank::Titles(titles);
        filter(search);
        endResetModel();
    }

    // A full reset: rows may come, go and change places at once, and the view's current row is
    // lost with it.
    void setSearch(const QString &text)
    {
        beginResetModel();
        filter(text);
        endResetModel();
    }

    int total() const { return int(m_all.size()); }
    const std::vector<Source> &sources() const { return m_sources; }

    // Goes from the row shown to the number in m_all, and from there to the list and its entry.
    // The pointers lead into m_sources and hold only until the next setSources. Row -1, which an
    // invalid index gives, returns null.
    const Software *softwareAt(int row, const Source **source = nullptr) const
    {
        if (row < 0 || row >= int(m_rows.size()))
            return nullptr;
        const Ref ref = m_all[size_t(m_rows[size_t(row)])];
        if (source)
            *source = &m_sources[size_t(ref.source)];
        return &m_sources[size_t(ref.source)].list.software[size_t(ref.software)];
    }

    // The star is part of the title's text, so only column 0 has to be drawn again.
    void favouriteChanged(int row) { emit dataChanged(index(row, 0), index(row, 0), {Qt::DisplayRole}); }

    // A flat table: an entry has no children, so a valid parent has neither rows nor columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    // The four columns here go with the four captions in headerData and the cases in data; a fifth
    // needs all three changed.
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char *const captions[] = {"Title", "Year", "Publisher", "List"};
        return section >= 0 && section < 4 ? QString::fromLatin1(captions[section]) : QVariant();
    }

    // The tool tip and the text colour do not look at the column, so they hold for the whole row;
    // the panel also takes the tool tip of column 0 as the note below the table.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Source *source = nullptr;
        const Software *software = softwareAt(index.row(), &source);
        if (!software)
            return {};
        const bool unsupported = software->supported == Software::Supported::No;
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case 0: {
                // A favourite's star, as in the game list.
                const bool favourite = m_session.softwareHistory().isFavourite(
                    SoftwareHistory::keyOf(m_system, source->use.list, software->name));
                return (favourite ? QStringLiteral("\u2605 ") : QString()) + software->description
                       + (unsupported ? QStringLiteral(" (not supported)") : QString());
            }
            case 1: return software->year;
            case 2: return software->publisher;
            case 3:
                return source->use.compatible ? source->use.list + QStringLiteral(" (compatible)") : source->use.list;
            }
            return {};
        // Software that is not supported is drawn in the palette's disabled colour but stays an
        // ordinary row that can be chosen.
        case Qt::ForegroundRole:
            if (unsupported)
                return QPalette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        // The first reason that fits is the one told: an unsupported entry from a compatible list
        // says only that it is not supported.
        case Qt::ToolTipRole:
            if (unsupported)
                return QStringLiteral("The emulator does not support this software yet: it may not start or run.");
            if (software->supported == Software::Supported::Partial)
                return QStringLiteral("The emulator supports this software only in part.");
            if (source->use.compatible)
                return QStringLiteral("From a compatible list: it may not run on this system.");
            return {};
        }
        return {};
    }

private:
    // Numbers and not pointers: the list's place in m_sources and the entry's place in that list.
    struct Ref {
        int source;
        int software;
    };

    // Ranked as the game search ranks: best match first, then software
    // that is not a clone, then the lists' own order.
    void filter(const QString &text)
    {
        m_rows.clear();
        // A text that gives no query leaves all entries, in the lists' own order.
        const SearchRank::Query query = SearchRank::parse(text);
        m_rows.reserve(m_all.size());
        if (query.isEmpty()) {
            for (size_t i = 0; i < m_all.size(); ++i)
                m_rows.push_back(int(i));
            return;
        }
        std::vector<std::pair<int, int>> ranked; // (rank, row)
        // Goes through all entries at each search, not only the rows left by the last one, so a
        // shortened text brings entries back.
        for (size_t i = 0; i < m_all.size(); ++i) {
            // The titles count from one where m_all counts from zero, so entry 0 is asked for as
            // 1.
            const SearchRank::Level level = m_titles.level(int(i) + 1, query, m_search[i]);
            if (level == SearchRank::NoMatch)
                continue;
            const Ref ref = m_all[i];
            const bool clone = !m_sources[size_t(ref.source)].list.software[size_t(ref.software)].cloneOf.isEmpty();
            // Doubling the level leaves room for the clone's one between two levels. At level 1 an
            // original ranks 2 and its clone 3, while an original at level 2 ranks 4: a better
            // match wins over being no clone.
            ranked.emplace_back(int(level) * 2 + (clone ? 1 : 0), int(i));
        }
        // Stable, so that entries of equal rank keep the order in which they were collected.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[rank, row] : ranked)
            m_rows.push_back(row);
    }

    Session &m_session;
    // The machine's name, the first part of the key under which a favourite is kept.
    QString m_system;
    // Owns the entries; the pointers softwareAt gives lead in here.
    std::vector<Source> m_sources;
    // Each entry of each list, whether or not the search leaves it.
    std::vector<Ref> m_all;
    // The folded text at a number belongs to the entry in m_all at that number.
    std::vector<QString> m_search;
    SearchRank::Titles m_titles;
    // The numbers in m_all of the rows shown, in the order shown.
    std::vector<int> m_rows;
};

// Sets up the widgets and their connections; no list is read here, only when the timer has run
// out.
SoftwarePanel::SoftwarePanel(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_model(new SoftwareModel(session, this))
{
    setObjectName(QStringLiteral("softwarePanel"));
    setAccessibleName(QStringLiteral("Software"));
    setWindowTitle(QStringLiteral("Software"));
    resize(560, 520);

    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("softwareSearch"));
    m_searchBox->setAccessibleName(QStringLiteral("Search software"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search title, name, publisher, year"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->installEventFilter(this);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("softwareCount"));
    m_count->setAccessibleName(QStringLiteral("Software count"));

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("softwareList"));
    m_list->setAccessibleName(QStringLiteral("Software list"));
    // Set before the selection model is connected further down, since setting a model gives the
    // view a new selection model.
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setColumnWidth(1, 50);
    m_list->setColumnWidth(2, 140);
    m_list->setColumnWidth(3, 110);
    m_list->installEventFilter(this);

    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("softwareNotes"));
    m_notes->setAccessibleName(QStringLiteral("Software notes"));
    m_notes->setWordWrap(true);
    // The notes quote names from the lists, so they are shown as plain text and not read as
    // markup.
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->hide();

    m_rowNote = new QLabel(this);
    m_rowNote->setObjectName(QStringLiteral("softwareRowNote"));
    m_rowNote->setAccessibleName(QStringLiteral("Software note"));
    m_rowNote->setWordWrap(true);

    m_playButton = new QPushButton(QStringLiteral("Let's Play"), this);
    m_playButton->setObjectName(QStringLiteral("softwarePlayButton"));
    m_playButton->setAccessibleName(QStringLiteral("Play software"));
    m_playButton->setAutoDefault(false);
    m_playButton->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(m_searchBox, 1);
    top->addWidget(m_count);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_rowNote, 1);
    bottom->addWidget(m_playButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_notes);
    layout->addLayout(bottom);

    m_favouriteAction = new QAction(QStringLiteral("Favourite"), this);
    m_favouriteAction->setObjectName(QStringLiteral("softwareFavouriteAction"));
    m_favouriteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_favouriteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_favouriteAction->setCheckable(true);
    // The shortcut works only while the focus is in a widget the action belongs to or in that
    // widget's children, so the panel itself must have the action; being in the menu is not
    // enough.
    addAction(m_favouriteAction);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("softwareMenu"));
    QAction *play = menu->addAction(QStringLiteral("Play"));
    menu->addAction(m_favouriteAction);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Play is enabled anew at each opening, only when there is a current row. The point is in the
    // viewport's coordinates.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this, menu, play](const QPoint &at) {
        play->setEnabled(m_list->currentIndex().isValid());
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(play, &QAction::triggered, this, Guard::handler(this, &SoftwarePanel::playCurrent));
    connect(m_favouriteAction, &QAction::triggered, this, Guard::handler(this, &SoftwarePanel::toggleFavourite));

    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &text) { setSearch(text); });
    connect(m_playButton, &QPushButton::clicked, this, Guard::handler(this, &SoftwarePanel::playCurrent));
    connect(m_list, &QAbstractItemView::doubleClicked, this, Guard::handler(this, &SoftwarePanel::playCurrent));
    // Follows the highlighted row with the button, the favourite tick and the note. Without a
    // current row the index gives -1, softwareAt returns null, and all three are cleared.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        QString list;
        const Software *software = softwareAt(current.row(), &list);
        m_playButton->setEnabled(software != nullptr);
        m_favouriteAction->setChecked(software && m_session.softwareHistory().isFavourite(
                                                      SoftwareHistory::keyOf(m_system.machine, list, software->name)));
        m_rowNote->setText(software ? m_model->data(m_model->index(current.row(), 0), Qt::ToolTipRole).toString()
                                    : QString());
    });

    // A moment after the choice settles: arrow keys held down read no list,
    // and start-up reads none before its first paint.
    m_follow.setSingleShot(true);
    m_follow.setInterval(FollowDelayMs);
    connect(&m_follow, &QTimer::timeout, this, Guard::handler(this, &SoftwarePanel::followSelection));
    // A running timer starts over, so a row of quick selections ends in one reading, for the last
    // game.
    connect(&m_session, &Session::gameSelected, this, [this] { m_follow.start(); });
    // The system shown was taken from the former catalogue, so it is dropped; with m_system empty,
    // the next selection reads even the same machine again.
    connect(&m_session, &Session::catalogueChanged, this, [this] { showSystem(nullptr, {}); });
}

SoftwarePanel::~SoftwarePanel() = default;

// Does nothing when the system is the one already shown, which keeps the search, the rows and the
// highlighted entry. A game without software lists gives null and empties the table.
void SoftwarePanel::followSelection()
{
    const SystemSoftware *system = m_session.selectedSoftwareSystem();
    if (system && system->machine == m_system.machine && !m_system.machine.isEmpty())
        return;
    showSystem(system, system ? m_session.hashFolders() : QStringList());
}

// Replaces all that belongs to the former system, reading the new lists before it returns.
void SoftwarePanel::showSystem(const SystemSoftware *system, const QStringList &folders)
{
    // An answer still awaited is for the former system. Deleting the job ends its connection, so
    // that its handler cannot add rows here or remove a line from the new problems.
    delete m_job;
    m_problems.clear();
    // A copy of its own, since the emulator's answer is matched against it later, when the
    // caller's pointer may no longer hold.
    m_system = system ? *system : SystemSoftware();
    std::vector<SoftwareModel::Source> sources;
    QStringList askEmulatorFor;
    if (system) {
        for (const QString &refused : system->refusedLists)
            m_problems << QStringLiteral("The list \"%1\" that %2 names was left out: its name is not a plain one.")
                              .arg(refused, system->machine);
        // Each list ends in one of three ways: its entries become a source, the emulator is asked
        // for it because there was no folder to read, or its problem is told in the notes. One
        // list failing does not keep the others out.
        for (const SoftwareListUse &use : system->lists) {
            SoftwareCatalogue::ListLoad load = SoftwareCatalogue::loadList(folders, use.list);
            if (load.list) {
                sources.push_back({use, std::move(*load.list)});
            } else if (load.source == SoftwareCatalogue::ListLoad::Source::NoFolder) {
                askEmulatorFor << use.list;
            } else {
                m_problems << load.problem;
            }
        }
    }
    // The text in the search box is applied to the new system as well, so what is typed and what
    // is shown agree.
    m_model->setSources(std::move(sources), m_system.machine, m_searchBox->text());
    // Comes before updateNotes, so that the line saying the emulator is being asked is shown.
    if (!askEmulatorFor.isEmpty())
        askEmulator(askEmulatorFor);
    updateNotes();
    updateCount();
    // The reset drops the current row without a currentRowChanged, so the handler that would
    // disable the button and empty the note does not run.
    m_playButton->setEnabled(false);
    m_rowNote->clear();
    // Tells listeners whether there is a system with software to show.
    emit wanted(system != nullptr);
}

// Returns at once; the rows come when the job finishes. The lists read already stay in the table
// meanwhile.
void SoftwarePanel::askEmulator(const QStringList &lists)
{
    m_problems << QStringLiteral("The emulator's hash folder cannot be read; asking the emulator for %1...")
                      .arg(lists.join(QStringLiteral(", ")));
    auto *job = new ListSoftwareJob(m_session.emulatorProgram(), m_system.machine, this);
    m_job = job;
    connect(job, &ListSoftwareJob::finished, this, [this, job, lists] {
        // The job is sending the signal being handled and its results are read below, so it may go
        // only once control is back in the event loop.
        job->deleteLater();
        // Removes the waiting line, which is still the last: besides this handler only showSystem
        // changes m_problems, and it deletes the job first.
        m_problems.removeLast();
        // The present sources are copied and the new ones added behind them. If a system names
        // lists a and b, and only a had to be asked for, the table shows b first and then a.
        std::vector<SoftwareModel::Source> sources;
        for (const SoftwareModel::Source &source : m_model->sources())
            sources.push_back(source);
        if (!job->problem().isEmpty()) {
            m_problems << QStringLiteral("The emulator could not list its software: %1.").arg(job->problem());
        } else {
            for (const SoftwareListUse &use : std::as_const(m_system.lists)) {
                // Skips the lists that were read from files, which would otherwise be in the table
                // twice.
                if (!lists.contains(use.list))
                    continue;
                bool found = false;
                for (SoftwareList &list : job->lists()) {
                    if (list.name == use.list) {
                        sources.push_back({use, list});
                        found = true;
                    }
                }
                // Told list by list, so those the emulator did return are still added.
                if (!found)
                    m_problems << QStringLiteral("The emulator does not know the software list %1.").arg(use.list);
            }
        }
        m_model->setSources(std::move(sources), m_system.machine, m_searchBox->text());
        updateNotes();
        updateCount();
    });
    // Last, when the handler is in place to hear the job finish.
    job->start();
}

// Starts from a copy of m_problems and adds a line for each list with refused entries, so calling
// it again repeats nothing. With no lines the label is hidden and takes no room.
void SoftwarePanel::updateNotes()
{
    QStringList lines = m_problems;
    for (const SoftwareModel::Source &source : m_model->sources()) {
        if (source.list.refused > 0)
            lines << QStringLiteral("%1 entries of %2 were left out: their names are not plain ones (%3).")
                         .arg(source.list.refused)
                         .arg(source.use.list, source.list.refusedNames.join(QStringLiteral(", ")));
    }
    m_notes->setText(lines.join(u'\n'));
    m_notes->setVisible(!lines.isEmpty());
}

// Shows the total alone, or for a search the rows left of it, such as "12 of 300". Spaces alone
// count as no search.
void SoftwarePanel::updateCount()
{
    const int total = m_model->total();
    m_count->setText(m_searchBox->text().trimmed().isEmpty() ? QString::number(total)
                                                             : QStringLiteral("%1 of %2").arg(m_model->rowCount()).arg(total));
}

int SoftwarePanel::rowCount() const
{
    return m_model->rowCount();
}

// Writes the list's name only when the row exists; otherwise the caller's string is left alone.
const Software *SoftwarePanel::softwareAt(int row, QString *list) const
{
    const SoftwareModel::Source *source = nullptr;
    const Software *software = m_model->softwareAt(row, &source);
    if (software && list)
        *list = source->use.list;
    return software;
}

// No row is current after the model's reset, so the button is disabled until one is highlighted
// again.
void SoftwarePanel::setSearch(const QString &text)
{
    m_model->setSearch(text);
    updateCount();
    m_playButton->setEnabled(false);
    m_rowNote->clear();
}

// Reached from the button, the menu, a double click and Enter, so it checks for itself that a row
// is current and a system is shown, and otherwise does nothing.
void SoftwarePanel::playCurrent()
{
    QString list;
    const Software *software = softwareAt(m_list->currentIndex().row(), &list);
    if (!software || m_system.machine.isEmpty())
        return;
    const auto error = m_session.startSoftware(m_system, list, *software);
    if (error)
        MessageBox::showError(*error);
}

// Works from the current row, and turns over what the history holds, not the tick, which the click
// has already changed.
void SoftwarePanel::toggleFavourite()
{
    const int row = m_list->currentIndex().row();
    QString list;
    const Software *software = softwareAt(row, &list);
    if (!software) {
        // Undoes the tick Qt set with the click, as there is no entry to mark.
        m_favouriteAction->setChecked(false);
        return;
    }
    SoftwareHistory &history = m_session.softwareHistory();
    const SoftwareHistory::Entry entry{m_system.machine, list, software->name, software->description, {}, 0};
    history.setFavourite(entry, !history.isFavourite(entry.key()));
    // The tick is set from the history after the change, and the row is then redrawn to gain or
    // lose its star.
    m_favouriteAction->setChecked(history.isFavourite(entry.key()));
    m_model->favouriteChanged(row);
}

// Sees the keys of the list and the search box before they do; returning true keeps the key from
// them, and anything not handled goes on as usual.
bool SoftwarePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter starts the entry only without modifiers. The keypad's Enter carries a modifier of
        // its own, which is let through; Ctrl+Enter is not.
        if (watched == m_list && enter && !(key->modifiers() & ~Qt::KeypadModifier)) {
            Guard::guarded([this] { playCurrent(); });
            return true;
        }
        if (watched == m_searchBox) {
            // Escape is used up here even when the box is already empty, so it goes no further
            // than the search box.
            if (key->key() == Qt::Key_Escape) {
                m_searchBox->clear();
                return true;
            }
            // Down or Enter moves from the search to the list and highlights the first row if none
            // is current. After a search that is the best match, so a second Enter starts it.
            if (key->key() == Qt::Key_Down || enter) {
                m_list->setFocus(Qt::TabFocusReason);
                if (!m_list->currentIndex().isValid() && m_model->rowCount() > 0)
                    m_list->setCurrentIndex(m_model->index(0, 0));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
