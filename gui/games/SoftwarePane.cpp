/*
 * Shows the software of the chosen machine in a searchable table and starts or marks the
 * highlighted entry. A change of machine starts a short timer; when it fires, a worker reads the
 * lists, builds the rows and hands them back to the window's thread, where showLoaded puts them in
 * the model and starts the audits. A counter raised at every new reading decides whose result
 * still counts, so a late one is dropped. The highlighted row is passed on to the session by
 * rowChanged, and playing or marking a favourite works from the session's choice, not from the
 * table. Lists that no folder could give are asked of the emulator afterwards and added to the
 * rows already shown.
 */
#include "gui/games/SoftwarePane.h"

#include "core/Session.h"
#include "core/extras/DisplayText.h"
#include "core/software/ListSoftwareJob.h"
#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareHistory.h"
#include "gui/Guard.h"
#include "gui/MessageBox.h"
#include "gui/WebLink.h"
#include "gui/games/SearchableList.h"
#include "gui/games/SoftwareAuditRunner.h"
#include "gui/games/SoftwareListModel.h"
#include "gui/games/SoftwareListView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// Builds the widgets first and connects them after, since the two calls at the end already write
// to the notes, the count, the history and the button.
SoftwarePane::SoftwarePane(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_model(new SoftwareListModel(session, this))
{
    // One list read at a time: two reads of one list would both write its cache.
    m_readers.setMaxThreadCount(1);
    setObjectName(QStringLiteral("softwarePane"));
    setAccessibleName(QStringLiteral("Software"));

    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("softwareSearch"));
    m_searchBox->setAccessibleName(QStringLiteral("Search software"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search title, name, publisher, year"));
    m_searchBox->setClearButtonEnabled(true);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("softwareCount"));
    m_count->setAccessibleName(QStringLiteral("Software count"));

    m_list = new SoftwareListView(this);
    m_list->setModel(m_model);
    // The runner gets the same one-thread pool and the same counter as the readings, so checking
    // sets waits its turn behind a list being read and is tied to the same reading number.
    m_audits = new SoftwareAuditRunner(m_readers, m_reading, this);
    // The verdicts go to the model, and the notes are written again because each source carries
    // its own audit problems.
    connect(m_audits, &SoftwareAuditRunner::audited, this,
            [this](const QString &list, const SoftwareAudit::Verdicts &verdicts, const std::vector<qint8> &byPlace) {
                m_model->setVerdicts(list, verdicts, byPlace);
                updateNotes();
            });

    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("softwareNotes"));
    m_notes->setAccessibleName(QStringLiteral("Software notes"));
    m_notes->setWordWrap(true);
    // The notes quote list names and entry names taken from files; as plain text, a name that
    // looks like markup is shown letter for letter.
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->hide();

    m_rowNote = new QLabel(this);
    m_rowNote->setObjectName(QStringLiteral("softwareRowNote"));
    m_rowNote->setAccessibleName(QStringLiteral("Software note"));
    m_rowNote->setWordWrap(true);

    m_history = new QTextBrowser(this);
    m_history->setObjectName(QStringLiteral("softwareHistory"));
    m_history->setAccessibleName(QStringLiteral("Software history"));
    // With its own navigation off, the text browser stays on the history when a link is clicked
    // and only reports the click.
    m_history->setOpenLinks(false);
    // A web link in a history opens only when clicked, in the browser.
    connect(m_history, &QTextBrowser::anchorClicked, this, [](const QUrl &link) { WebLink::open(link); });
    m_history->hide();

    m_playButton = new QPushButton(QStringLiteral("Let's Play"), this);
    m_playButton->setObjectName(QStringLiteral("softwarePlayButton"));
    m_playButton->setAccessibleName(QStringLiteral("Play software"));
    m_playButton->setAutoDefault(false);
    // Nothing is highlighted yet; rowChanged is what enables the button.
    m_playButton->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(m_searchBox, 1);
    top->addWidget(m_count);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_rowNote, 1);
    bottom->addWidget(m_playButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_history, 1);
    layout->addWidget(m_notes);
    layout->addLayout(bottom);

    m_favouriteAction = new QAction(QStringLiteral("Favourite"), this);
    m_favouriteAction->setObjectName(QStringLiteral("softwareFavouriteAction"));
    // Ctrl+D is the window's: it marks the software while the focus is here.
    m_favouriteAction->setCheckable(true);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("softwareMenu"));
    QAction *play = menu->addAction(QStringLiteral("Play"));
    menu->addAction(m_favouriteAction);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point comes in the viewport's coordinates, as for other Qt scroll areas, so it is the
    // viewport that maps it to the screen. Play is set anew at each opening, from the session's
    // choice.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this, menu, play](const QPoint &at) {
        play->setEnabled(m_session.selectedSoftware() != nullptr);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(play, &QAction::triggered, this, Guard::handler(this, &SoftwarePane::playCurrent));
    connect(m_favouriteAction, &QAction::triggered, this, Guard::handler(this, &SoftwarePane::toggleFavourite));

    m_keys = new SearchableList(m_searchBox, m_list, this);
    connect(m_keys, &SearchableList::rowActivated, this, Guard::handler(this, &SoftwarePane::playCurrent));
    // The search narrows the rows before the count and the first row are asked for, so both speak
    // of the new rows.
    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearch(text);
        updateCount();
        // As the games search does: the best match is chosen, ready to play.
        if (!text.trimmed().isEmpty() && m_model->rowCount() > 0)
            m_list->setCurrentIndex(m_model->index(0, 0));
        // Called outright, as no row is made current above when the search is empty or matches
        // nothing, and the button, the note and the session's choice must still follow.
        rowChanged();
    });
    connect(m_playButton, &QPushButton::clicked, this, Guard::handler(this, &SoftwarePane::playCurrent));
    // Connected only after setModel above: a view gets a new selection model with each model, and
    // a connection to the earlier one would hear nothing.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &SoftwarePane::rowChanged);
    connect(&m_session, &Session::softwareFavouritesChanged, m_model, &SoftwareListModel::favouritesChanged);

    // A moment after the choice settles: arrow keys held down read no list,
    // and start-up reads none before its first paint.
    m_follow.setSingleShot(true);
    m_follow.setInterval(FollowDelayMs);
    // Each change of machine starts the timer again. With changes at 0, 100 and 200 ms it fires
    // once, at 350 ms, for the last machine.
    connect(&m_follow, &QTimer::timeout, this, Guard::handler(this, &SoftwarePane::followSelection));
    connect(&m_session, &Session::selectionChanged, this, &SoftwarePane::selectionChanged);
    // What is shown came from the catalogue before. Emptying it also clears m_system, so even the
    // same machine is read again when it is next followed.
    connect(&m_session, &Session::catalogueChanged, this, [this] { showSystem(nullptr, {}); });
    // The extras' texts may come in after a row was highlighted; its history is then looked up
    // again without touching the choice.
    connect(&m_session, &Session::extrasTextsRead, this, [this] {
        QString list;
        const Software *software = softwareAt(m_list->currentIndex().row(), &list);
        showHistory(list, m_session.selectedSoftware() ? software : nullptr);
    });
    showSystem(nullptr, {});
    selectionChanged(); // made after a machine was chosen: its software follows
}

SoftwarePane::~SoftwarePane()
{
    // Raising the counter makes a waiting reading return at once and lets a running one see that
    // it is stale.
    ++m_reading; // what is read now is for nobody
    // The worker uses this object and its counter, so it must end before the members go. A result
    // it has already queued is dropped by Qt together with this object.
    m_readers.waitForDone();
}

// Runs at once on every change of choice, ahead of the delayed reading. Losing the selection is
// not delayed: the timer stops and the table is emptied here.
void SoftwarePane::selectionChanged()
{
    // Whatever was highlighted belongs to the machine chosen before: nothing
    // can start until this machine's software is in.
    m_playButton->setEnabled(false);
    if (!m_session.hasSelection()) {
        m_follow.stop();
        showSystem(nullptr, {});
        return;
    }
    m_follow.start();
}

void SoftwarePane::followSelection()
{
    const SystemSoftware *system = m_session.selectedSoftwareSystem();
    // m_system is empty while a reading is under way, so this holds only for a system whose rows
    // are in. A machine chosen again during its own reading is read anew, and the earlier reading
    // is dropped.
    if (system && system->machine == m_system.machine) {
        rowChanged(); // the same system: its highlighted software again
        return;
    }
    if (system)
        readSystem(*system, m_session.hashFolders());
    else
        showSystem(nullptr, {});
}

// Reads on the calling thread and returns with the rows in place. A null system gives an empty
// Loaded, which showLoaded turns into a note saying why there is nothing.
void SoftwarePane::showSystem(const SystemSoftware *system, const QStringList &folders)
{
    // Counted even for a null system; otherwise a worker still reading could fill the table after
    // it was emptied.
    ++m_reading; // a reading under way is for another system now
    std::vector<SoftwareCatalogue::ListLoad> loads;
    if (system) {
        for (const SoftwareListUse &use : system->lists)
            loads.push_back(SoftwareCatalogue::loadList(folders, use.list));
    }
    showLoaded(Loaded::from(system ? *system : SystemSoftware(), std::move(loads)));
}

void SoftwarePane::readSystem(const SystemSoftware &system, const QStringList &folders)
{
    // The lists can be large (a hash file may be 128 MiB): read by a worker,
    // while the tab says so and offers nothing of another system.
    const quint64 reading = ++m_reading;
    // The empty Loaded takes the former system's rows away and clears m_system, so nothing of it
    // can be started while the worker reads.
    showLoaded({}, QStringLiteral("Reading the software lists of %1...").arg(system.machine));
    // The system and the folders are captured by value: the caller's may change or go before the
    // worker gets to them.
    m_readers.start([this, reading, system, folders] {
        if (reading != m_reading)
            return; // another system was chosen before this one was read
        // Handed to loadList so that the number can be looked at during a long list as well as
        // before the first.
        const auto stale = [this, reading] { return reading != m_reading; };
        std::vector<SoftwareCatalogue::ListLoad> loads;
        for (const SoftwareListUse &use : system.lists)
            loads.push_back(SoftwareCatalogue::loadList(folders, use.list, stale));
        // The rows and their search index too: for a million entries that
        // is seconds the window must not spend.
        auto loaded = std::make_shared<Loaded>(Loaded::from(system, std::move(loads)));
        // Queued to the window's thread, as widgets and model may be touched only there. The
        // number is compared once more on arrival, since another system may have been chosen while
        // the call waited. The shared pointer lets the rows be moved out instead of copied.
        QMetaObject::invokeMethod(this, [this, reading, loaded] {
            if (reading == m_reading)
                showLoaded(std::move(*loaded));
        }, Qt::QueuedConnection);
    });
}

// Sorts the loads into rows, lists to ask the emulator for, and problems to show. It touches no
// widget and no member of the pane, which is why the worker can call it.
SoftwarePane::Loaded SoftwarePane::Loaded::from(const SystemSoftware &system,
                                                std::vector<SoftwareCatalogue::ListLoad> &&loads)
{
    Loaded loaded;
    loaded.system = system;
    std::vector<SoftwareListModel::Source> sources;
    for (const QString &refused : system.refusedLists)
        loaded.problems << QStringLiteral("The list \"%1\" that %2 names was left out: its name is not a plain one.")
                               .arg(refused, system.machine);
    // The load at i belongs to the list at i, as both callers load in the order of system.lists;
    // the loop ends with the shorter of the two.
    for (size_t i = 0; i < loads.size() && i < size_t(system.lists.size()); ++i) {
        SoftwareCatalogue::ListLoad &load = loads[i];
        const SoftwareListUse &use = system.lists[qsizetype(i)];
        if (load.list)
            sources.push_back({use, std::move(*load.list), load.hashFile, false, {}, {}});
        else if (load.source == SoftwareCatalogue::ListLoad::Source::NoFolder)
            loaded.askEmulatorFor << use.list;
        else
            loaded.problems << load.problem;
    }
    loaded.prepared = SoftwareListModel::prepare(std::move(sources));
    return loaded;
}

// The one place where a system's rows are exchanged, for readings made here and by the worker. The
// note is shown only when the system is empty; without one, the text depends on whether a machine
// is chosen.
void SoftwarePane::showLoaded(Loaded &&loaded, const QString &note)
{
    // A question still out concerns the former system: deleting the job cuts its connection, so
    // its answer cannot add rows to this one. The QPointer is null if the job has already gone,
    // and deleting null does nothing.
    delete m_job;
    m_problems.clear();
    // Compared before m_system is overwritten in the next step; afterwards the two would be equal.
    const bool another = loaded.system.machine != m_system.machine;
    m_system = loaded.system;
    if (!m_system.machine.isEmpty()) {
        m_problems << loaded.problems;
    } else if (!note.isEmpty()) {
        m_problems << note;
    } else {
        m_problems << (m_session.hasSelection() ? QStringLiteral("This machine has no software lists.")
                                                : QStringLiteral("No system is chosen."));
    }
    // Another system's software is searched afresh.
    if (another) {
        // Cleared without its signal, which would search the old rows and highlight one of them;
        // the model gets the box's text with the new rows below.
        const QSignalBlocker quiet(m_searchBox);
        m_searchBox->clear();
    }
    // Gathered before the rows are moved into the model. The names at i are those of the source at
    // i.
    std::vector<SoftwareAuditRunner::List> audits;
    for (size_t i = 0; i < loaded.prepared.sources.size(); ++i) {
        const SoftwareListModel::Source &source = loaded.prepared.sources[i];
        audits.push_back({source.use.list, source.hashFile, loaded.prepared.names[i]});
    }
    m_model->setSources(std::move(loaded.prepared), m_system.machine, m_searchBox->text());
    m_audits->start(m_reading, audits, m_session.romFolders());
    // Asked before the notes are written, so that the line it adds to m_problems is among them.
    if (!loaded.askEmulatorFor.isEmpty())
        askEmulator(loaded.askEmulatorFor);
    updateNotes();
    updateCount();
    rowChanged();
}

// Brings the session's choice, button, favourite tick, note and history into line with the current
// row. In the moment between choosing another machine and reading its lists the old rows are still
// there, so a row counts only if the session's machine is the one the table belongs to.
void SoftwarePane::rowChanged()
{
    QString list;
    const Software *software = softwareAt(m_list->currentIndex().row(), &list);
    const bool shown = software && !m_system.machine.isEmpty() && m_session.hasSelection()
                       && m_session.games().gameName(m_session.selectedEntry()) == m_system.machine;
    if (shown)
        m_session.selectSoftware(m_system, list, *software);
    else
        m_session.clearSoftwareSelection();
    m_playButton->setEnabled(shown);
    // Setting the tick does not emit triggered, so following a row never toggles a favourite.
    m_favouriteAction->setChecked(
        shown && m_session.softwareHistory().isFavourite(SoftwareHistory::keyOf(m_system.machine, list, software->name)));
    m_rowNote->setText(shown ? m_model->data(m_model->index(m_list->currentIndex().row(), 0), Qt::ToolTipRole).toString()
                             : QString());
    showHistory(list, shown ? software : nullptr);
}

// Hides the history unless there is software, an extras folder, its texts are ready and they hold
// something for it.
void SoftwarePane::showHistory(const QString &list, const Software *software)
{
    ExtrasLibrary &extras = m_session.extras();
    ExtrasLibrary::Section history;
    if (software && !extras.folder().isEmpty() && extras.textsReady()) {
        QString parentTitle;
        // A clone names its parent by short name only; the title is looked up in the same list,
        // since another list may use that name for something else. It stays empty if the parent is
        // not there.
        if (!software->cloneOf.isEmpty()) {
            for (const SoftwareListModel::Source &source : m_model->sources()) {
                if (source.use.list != list)
                    continue;
                for (const Software &other : source.list.software) {
                    if (other.name == software->cloneOf)
                        parentTitle = other.description;
                }
            }
        }
        history = extras.softwareHistory(list, software->name, software->cloneOf, parentTitle);
    }
    m_history->setVisible(!history.text.isEmpty());
    if (history.text.isEmpty()) {
        m_history->clear();
        return;
    }
    // Both values go in with one call of arg, so a %1 or %2 inside a title or text is left as it
    // stands. The title is escaped because it is put into HTML.
    m_history->setHtml(QStringLiteral("<h4>%1</h4><div>%2</div>")
                           .arg(history.title.toHtmlEscaped(), DisplayText::html(history.text)));
}

// Adds what the emulator says of these lists to the rows already shown, once the job finishes.
// Until then a line in the notes tells what is being waited for.
void SoftwarePane::askEmulator(const QStringList &lists)
{
    m_problems << QStringLiteral("The emulator's hash folder cannot be read; asking the emulator for %1...")
                      .arg(lists.join(QStringLiteral(", ")));
    auto *job = new ListSoftwareJob(m_session.emulatorProgram(), m_system.machine, this);
    m_job = job;
    connect(job, &ListSoftwareJob::finished, this, [this, job, lists] {
        // The job is the sender of this very signal and is still read below, so it is deleted
        // later, from the event loop.
        job->deleteLater();
        // Takes away the waiting line added above. It is still the last one: m_problems is changed
        // only here and in showLoaded, which deletes the job first.
        m_problems.removeLast();
        // A copy, so that the lists read from files stay and the emulator's are put after them.
        std::vector<SoftwareListModel::Source> sources = m_model->sources();
        if (!job->problem().isEmpty()) {
            m_problems << QStringLiteral("The emulator could not list its software: %1.").arg(job->problem());
        } else {
            // Only the lists asked for are taken, so one that was already read does not show
            // twice. A list the emulator does not return gets a line of its own.
            for (const SoftwareListUse &use : std::as_const(m_system.lists)) {
                if (!lists.contains(use.list))
                    continue;
                bool found = false;
                for (SoftwareList &list : job->lists()) {
                    if (list.name == use.list) {
                        sources.push_back({use, list, {}, false, {}, {}});
                        found = true;
                    }
                }
                if (!found)
                    m_problems << QStringLiteral("The emulator does not know the software list %1.").arg(use.list);
            }
        }
        m_model->setSources(std::move(sources), m_system.machine, m_searchBox->text());
        updateNotes();
        updateCount();
        rowChanged();
    });
    // Started only when the handler is connected, so that no finish can be missed.
    job->start();
}

// Builds the text afresh from m_problems and the model's sources, so it can be called after any
// change to either.
void SoftwarePane::updateNotes()
{
    QStringList lines = m_problems;
    for (const SoftwareListModel::Source &source : m_model->sources()) {
        // The number fills %1 first; the list and the names then fill %2 and %3 in one step, so a
        // percent sign in the list's name cannot take in the other.
        if (source.list.refused > 0)
            lines << QStringLiteral("%1 entries of %2 were left out: their names are not plain ones (%3).")
                         .arg(source.list.refused)
                         .arg(source.use.list, source.list.refusedNames.join(QStringLiteral(", ")));
        lines << source.auditProblems;
    }
    m_notes->setText(lines.join(u'\n'));
    m_notes->setVisible(!lines.isEmpty());
}

// With 1200 entries of which a search leaves 37 it shows "37 of 1200"; an empty search, or one of
// spaces alone, shows "1200".
void SoftwarePane::updateCount()
{
    const int total = m_model->total();
    m_count->setText(m_searchBox->text().trimmed().isEmpty()
                         ? QString::number(total)
                         : QStringLiteral("%1 of %2").arg(m_model->rowCount()).arg(total));
}

int SoftwarePane::rowCount() const
{
    return m_model->rowCount();
}

// For a row that does not exist, -1 among them, it returns null and leaves the list's name as the
// caller had it.
const Software *SoftwarePane::softwareAt(int row, QString *list) const
{
    const SoftwareListModel::Source *source = nullptr;
    const Software *software = m_model->softwareAt(row, &source);
    if (software && list)
        *list = source->use.list;
    return software;
}

void SoftwarePane::playCurrent()
{
    // Exactly what is highlighted, on the system shown: the session drops
    // the highlighted software whenever another machine is chosen.
    const Session::ChosenSoftware *chosen = m_session.selectedSoftware();
    if (!chosen)
        return;
    // A copy, so that what is being started stays the same even if the session's choice changes
    // meanwhile.
    const Session::ChosenSoftware start = *chosen;
    const auto error = m_session.startSoftware(start.system, start.list, start.software);
    if (error)
        MessageBox::showError(*error);
}

// Reads the present state from the history rather than from the tick, which Qt has already turned
// over when this runs.
void SoftwarePane::toggleFavourite()
{
    const Session::ChosenSoftware *chosen = m_session.selectedSoftware();
    if (!chosen) {
        // Takes back the tick the click has just set, as there is nothing to mark.
        m_favouriteAction->setChecked(false);
        return;
    }
    const QString key = SoftwareHistory::keyOf(chosen->system.machine, chosen->list, chosen->software.name);
    const bool favourite = !m_session.softwareHistory().isFavourite(key);
    m_session.setSoftwareFavourite(chosen->system, chosen->list, chosen->software, favourite);
    // Read back from the history, so the tick shows what is recorded there and not what was asked
    // for.
    m_favouriteAction->setChecked(m_session.softwareHistory().isFavourite(key));
}
