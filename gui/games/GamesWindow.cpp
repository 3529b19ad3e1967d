/*
 * Builds the game window of the workspace and joins the list, the machine tabs, the status line
 * and the commands to one shared Session. The controls hold little state of their own: a choice
 * made in the list reaches the session, whose signals come back here to enable the buttons and set
 * the favourite mark, and playing reads the session's selection. The constructor makes the
 * controls first, then the commands, the growth rules and the connections, and only then loads the
 * saved view. The window follows the size of the workspace through an event filter on its
 * viewport.
 */
#include "gui/games/GamesWindow.h"

#include "core/Session.h"
#include "gui/BackgroundLabel.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/LoadingNotice.h"
#include "gui/MessageBox.h"
#include "gui/games/AuditProgress.h"
#include "gui/games/FileStarter.h"
#include "gui/games/GameListPane.h"
#include "gui/games/MachineOptionsDialog.h"
#include "gui/games/MachinePane.h"
#include "gui/games/PicturePane.h"
#include "gui/games/RecentGamesDialog.h"
#include "gui/games/SoftwarePane.h"
#include "gui/games/ViewMemory.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

GamesWindow::GamesWindow(Session &session, QMdiArea *workspace, QWidget *parent)
    : QWidget(parent), m_session(session), m_workspace(workspace), m_memory(new ViewMemory(this)),
      m_files(new FileStarter(session, this))
{
    setObjectName(QStringLiteral("gamesWindow"));
    setWindowTitle(QStringLiteral("Mame Games. Choose And Play :-)"));
    // Lets a click give the window itself the focus, which focusInEvent() answers by hiding the
    // loading notice.
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    resize(Layout::size(10800, 7890));

    // The order matters: buildCommands() hands its actions to m_list, and the layout rules below
    // take the widgets' pointers, so the controls must exist before both.
    buildControls();
    buildCommands();
    using Rule = GrowingLayout::Rule;
    for (const auto &[widget, rule] : {std::pair<QWidget *, Rule>{m_background, Rule::Fill}, {m_list, Rule::List},
                                       {m_machine, Rule::Machine}, {m_showSnapshots, Rule::BesideMachine},
                                       {m_status, Rule::Status}, {m_playButton, Rule::Corner},
                                       {m_closeButton, Rule::Corner}, {m_countLabel, Rule::Corner},
                                       {m_totalLabel, Rule::Corner}, {m_changedNote, Rule::Corner},
                                       {m_auditProgress, Rule::Corner}})
        m_layout.add(widget, rule);

    // Both signals end in the same slot because it works everything out afresh from the session: a
    // changed favourite may be the chosen game's, whose check mark must follow.
    connect(&m_session, &Session::selectionChanged, this, &GamesWindow::selectionChanged);
    connect(&m_session, &Session::favouritesChanged, this, &GamesWindow::selectionChanged);
    connect(&m_session, &Session::catalogueChanged, this, &GamesWindow::catalogueChanged);
    // A line about the former extras folder would mislead once another is set, so the status is
    // emptied.
    connect(&m_session, &Session::extrasFolderChanged, this, [this] { setStatus({}); });
    connect(m_list, &GameListPane::countChanged, this, [this] { m_countLabel->setText(m_list->countText()); });
    connect(m_list, &GameListPane::playRequested, this, Guard::handler(this, &GamesWindow::playSelectedGame));
    connect(m_list, &GameListPane::recentRequested, this, &GamesWindow::showRecentGames);
    connect(m_list, &GameListPane::checkRomsRequested, this, &GamesWindow::checkRomsRequested);
    connect(m_machine, &MachinePane::problem, this, &GamesWindow::setStatus);
    // What could not be read in the extras folder, whichever tab is up.
    connect(&m_session, &Session::extrasProblem, this, &GamesWindow::setStatus);
    connect(&m_session.machineOptions(), &MachineOptions::notice, this, &GamesWindow::setStatus);
    // The audit's progress while it runs; an audit dropped for a new list or check ends it too.
    connect(&m_session, &Session::romAuditProgressed, m_auditProgress, &AuditProgress::setProgress);
    // The four signals must share one signature, as the braced list gives them all a single type.
    for (auto over : {&Session::romAuditEnded, &Session::romAuditCancelled, &Session::catalogueChanged, &Session::romChecksChanged})
        connect(&m_session, over, m_auditProgress, &AuditProgress::finish);
    connect(m_auditProgress, &AuditProgress::cancelRequested, &m_session, &Session::cancelRomAudit);
    connect(m_machine, &MachinePane::machineRequested, this, &GamesWindow::selectEntry);

    // The workspace's viewport, not this window, gets the resize when the area changes;
    // eventFilter() sees it from here on.
    m_workspace->viewport()->installEventFilter(this);
    // Loaded after the connections above, so that what the list signals meanwhile reaches this
    // window, and before discard(), so that putting back the saved view does not count as a change
    // to save.
    m_list->loadState();
    m_memory->discard(); // nothing has changed yet
    // Snapshots show from the start.
    m_showSnapshots->setChecked(true);
}

// Saves while the child widgets still exist: QWidget deletes them only after this body has run.
// The loading notice is made without a parent, so nothing else would delete it; if it was never
// asked for, the delete does nothing.
GamesWindow::~GamesWindow()
{
    m_memory->save();
    delete m_loading;
}

// Makes the controls and puts them at their classic places, in Layout's units. Siblings made later
// lie above earlier ones, so the background has to come first. The list and the machine tabs must
// both exist before the tab order is worked out near the end.
void GamesWindow::buildControls()
{
    const QFont bigButton = Layout::font(QStringLiteral("MS Sans Serif"), 13.5, Layout::Bold | Layout::Italic);

    // Below every other control.
    m_background = new BackgroundLabel(this);
    m_background->setObjectName(QStringLiteral("background"));
    Layout::place(m_background, -1200, -240, 13005, 8775);

    m_playButton = new QPushButton(QStringLiteral("Let's Play"), this);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_playButton->setFont(bigButton);
    // Stays off until selectionChanged() finds a chosen game.
    m_playButton->setEnabled(false);
    Layout::place(m_playButton, 6960, 5160, 1695, 975);

    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("gameCount"));
    m_countLabel->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold));
    m_countLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The classic box only holds a number; "3098 of 39000" needs more.
    Layout::place(m_countLabel, 8167, 4800, 2400, 360);

    m_list = new GameListPane(m_session, *m_memory, this);

    m_showSnapshots = new QCheckBox(QStringLiteral("Show Snap Shots"), this);
    m_showSnapshots->setObjectName(QStringLiteral("showSnapshots"));
    m_showSnapshots->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 9.75, Layout::Bold));
    Layout::place(m_showSnapshots, 5160, 4560, 2175, 375);

    m_totalLabel = new QLabel(QStringLiteral("Total Games"), this);
    m_totalLabel->setObjectName(QStringLiteral("totalLabel"));
    m_totalLabel->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold | Layout::Underline));
    m_totalLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Layout::place(m_totalLabel, 8520, 4320, 1695, 375);

    m_closeButton = new QPushButton(QStringLiteral("Close Quarnel"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFont(bigButton);
    Layout::place(m_closeButton, 6960, 6360, 1695, 975);

    m_machine = new MachinePane(m_session, *m_memory, this);
    // Texts are read with the room the window has to spare; a picture keeps its shape.
    connect(m_machine, &QTabWidget::currentChanged, this, [this] {
        m_layout.setReading(m_machine->currentWidget() != m_machine->picture());
        fitToArea();
    });
    // currentChanged only tells of later changes, so the tab that is up now is reported by hand.
    m_layout.setReading(m_machine->currentWidget() != m_machine->picture());
    Layout::place(m_machine, 120, 3960, 4695, 3975);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("extrasStatus"));
    // What could not be read and what a check found; the line itself is its description.
    m_status->setAccessibleName(QStringLiteral("Status"));
    Layout::place(m_status, 5160, 7440, 5415, 300);
    m_auditProgress = new AuditProgress(this);
    // Both end at the same right edge: 7875 + 2700 and 5160 + 5415 are each 10575. Made after the
    // status label, the progress lies above the end of its line.
    Layout::place(m_auditProgress, 7875, 7410, 2700, 360); // the end of the status line

    m_changedNote = new QLabel(QStringLiteral("The emulator has changed since this list was made. "
                                              "Update Game List brings it up to date."), this);
    m_changedNote->setObjectName(QStringLiteral("emulatorChangedNote"));
    m_changedNote->setWordWrap(true);
    m_changedNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Starts just right of the two big buttons, which end at 6960 + 1695 = 8655, and stays hidden
    // until catalogueChanged() finds the list out of date.
    Layout::place(m_changedNote, 8760, 5280, 1935, 2160);
    m_changedNote->hide();

    for (QPushButton *button : {m_playButton, m_closeButton})
        Layout::fitCaption(button, button->text(), 12);
    Layout::fitCaption(m_showSnapshots, m_showSnapshots->text(), 24);

    // As the eye reads the window: the search, the list, what the tabs show
    // of the chosen machine, Let's Play, then the other commands. Each
    // control is put in line by itself: the tabs' pages are filled after
    // the window's other controls were made.
    QList<QWidget *> order{m_list->searchBox(), m_list->list()};
    for (QWidget *control : m_machine->findChildren<QWidget *>()) {
        // The bit test also takes controls with strong or wheel focus, which include the Tab bit.
        // One with a focus proxy passes the focus on to another widget, and one in a window of its
        // own cannot be chained, as setTabOrder() needs both widgets in the same window.
        if ((control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() && control->window() == window())
            order << control;
    }
    order << m_playButton << m_list->firstCommand() << m_list->commands() << m_showSnapshots << m_closeButton;
    // Links neighbours from front to back, A to B and then B to C; each call puts its second
    // widget right after its first, so another order of calls would break the chain.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_showSnapshots, &QCheckBox::toggled, m_machine->picture(), &PicturePane::setShowing);
    connect(m_closeButton, &QPushButton::clicked, this, &GamesWindow::quitRequested);
    connect(m_playButton, &QPushButton::clicked, this, Guard::handler(this, &GamesWindow::playSelectedGame));
}

// Makes the window's actions, which serve both as shortcuts and as the list's row actions. Needs
// m_list, so it runs after buildControls().
void GamesWindow::buildCommands()
{
    auto addCommand = [this](const char *name, const QString &caption, const QKeySequence &key) {
        QAction *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        // An empty key leaves the action without a shortcut, as for Play, Machine Options and
        // Start with File.
        action->setShortcut(key);
        // Active wherever the focus is inside the Games window, and only there.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    m_playAction = addCommand("playAction", QStringLiteral("Play"), {});
    m_favouriteAction = addCommand("favouriteAction", QStringLiteral("Favourite"), QKeySequence(Qt::CTRL | Qt::Key_D));
    m_favouriteAction->setCheckable(true);
    QAction *recent = addCommand("recentAction", QStringLiteral("Recently played..."), QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction *find = addCommand("findAction", QStringLiteral("Search"), QKeySequence::Find);
    QAction *escape = addCommand("clearSearchAction", QStringLiteral("Clear search"), QKeySequence(Qt::Key_Escape));
    m_machineOptionsAction = addCommand("machineOptionsAction", QStringLiteral("Machine Options..."), {});
    m_startWithFileAction = addCommand("startWithFileAction", QStringLiteral("Start with File..."), {});
    m_playAction->setEnabled(false);
    connect(m_machineOptionsAction, &QAction::triggered, this, Guard::handler(this, &GamesWindow::showMachineOptions));
    connect(m_startWithFileAction, &QAction::triggered, this, Guard::handler(this, &GamesWindow::startWithFile));
    connect(m_playAction, &QAction::triggered, this, Guard::handler(this, &GamesWindow::playSelectedGame));
    // triggered, not toggled: the check mark follows the chosen game, and
    // only a person's choice changes a favourite.
    connect(m_favouriteAction, &QAction::triggered, this, Guard::handler(this, &GamesWindow::toggleFavourite));
    connect(recent, &QAction::triggered, this, &GamesWindow::showRecentGames);
    connect(find, &QAction::triggered, this, [this] {
        m_list->searchBox()->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing at once replaces it.
        m_list->searchBox()->selectAll();
    });
    connect(escape, &QAction::triggered, this, &GamesWindow::clearSearch);
    m_list->setRowActions({m_playAction, m_favouriteAction, recent, m_machineOptionsAction, m_startWithFileAction});
}

// Null while the window's parent is not an MDI sub-window, so callers that may run before it is
// placed have to test the result.
QMdiSubWindow *GamesWindow::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

GameListModel *GamesWindow::model() const
{
    return m_list->model();
}

GameListProxy *GamesWindow::proxy() const
{
    return m_list->proxy();
}

// Made at the first ask and kept for later ones. It has no parent; the destructor deletes it.
LoadingNotice *GamesWindow::loadingNotice()
{
    if (!m_loading)
        m_loading = new LoadingNotice;
    return m_loading;
}

// Call it only once the window sits in a sub-window of the workspace. The fit comes last because
// eventFilter() passes over resizes while the sub-window is hidden, so the size may be out of date
// by now.
void GamesWindow::showPlaced()
{
    QMdiSubWindow *sub = subWindow();
    sub->show();
    m_workspace->setActiveSubWindow(sub);
    sub->move(0, 0);
    fitToArea();
}

// Brings the buttons and actions in line with the session. Machine Options needs a current
// catalogue besides a chosen game, while the file starter decides for itself whether it can start.
void GamesWindow::selectionChanged()
{
    const bool chosen = m_session.hasSelection();
    m_playButton->setEnabled(chosen);
    m_playAction->setEnabled(chosen);
    m_machineOptionsAction->setEnabled(chosen && m_session.hasCurrentCatalogue());
    m_startWithFileAction->setEnabled(m_files->canStart());
    // The selected entry is only looked up when there is one. setChecked() does not emit
    // triggered, so moving the mark here never changes a favourite.
    m_favouriteAction->setChecked(chosen && m_session.isFavourite(m_session.games().gameName(m_session.selectedEntry())));
}

void GamesWindow::catalogueChanged()
{
    // The whole catalogue's count, so 3098 games read " 3098"; when the list signals countChanged,
    // its own text takes this one's place.
    m_countLabel->setText(u' ' + QString::number(m_session.gameCount()));
    m_changedNote->setVisible(m_session.emulatorChangedSinceList());
}

// Shortens the line in the middle to the label's present width, keeping its start and end; the
// tool tip and the accessible description hold it whole. An empty line clears all three.
void GamesWindow::setStatus(const QString &line)
{
    m_status->setText(m_status->fontMetrics().elidedText(line, Qt::ElideMiddle, m_status->width()));
    m_status->setToolTip(line);
    m_status->setAccessibleDescription(line);
}

void GamesWindow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    Guard::guarded([this] { loadingNotice()->hide(); });
}

void GamesWindow::selectEntry(int entry)
{
    m_list->reveal(entry);
}

// Plays whatever the session has selected, and does nothing without a selection. The button, the
// action, the list and playEntry() all end here.
void GamesWindow::playSelectedGame()
{
    if (!m_session.hasSelection())
        return;
    LoadingNotice *loading = loadingNotice();
    loading->show();
    // Returns as soon as the interpreter has started: the notice is up only
    // while the batch file is written.
    const auto error = m_session.playSelectedGame();
    // Hidden before a possible error box, so that the notice does not stay up while the box waits
    // for an answer.
    loading->hide();
    if (error)
        MessageBox::showError(*error);
}

void GamesWindow::playEntry(int entry)
{
    // Entries count from 1: with 3098 games, 1 to 3098 are accepted and 0 or 3099 is ignored.
    if (entry <= 0 || entry > m_session.gameCount())
        return;
    // playSelectedGame() takes no entry, so the list has to bring this one up as the chosen game
    // first.
    m_list->reveal(entry);
    Guard::guarded([this] { playSelectedGame(); });
}

void GamesWindow::sortBy(int column, Qt::SortOrder order)
{
    m_list->sortBy(column, order);
}

// The focus decides whose favourite is meant: inside the software pane the pane handles it,
// anywhere else it is the chosen machine. The pane may not have been made yet, hence the null
// test.
void GamesWindow::toggleFavourite()
{
    SoftwarePane *software = m_machine->softwareIfMade();
    if (software && software->isAncestorOf(QApplication::focusWidget())) {
        software->toggleFavourite();
        return;
    }
    if (!m_session.hasSelection()) {
        // A checkable action flips its mark before triggered arrives, so with no game chosen the
        // mark is put back.
        m_favouriteAction->setChecked(false);
        return;
    }
    const QString name = m_session.games().gameName(m_session.selectedEntry());
    // Turns round what the session holds, not what the mark shows; selectionChanged(), connected
    // to favouritesChanged, then sets the mark.
    m_session.setFavourite(name, !m_session.isFavourite(name));
}

// Empties one search at a time. With the focus in the software pane and text in its box, the first
// Escape clears that box and a second one the game list's.
void GamesWindow::clearSearch()
{
    SoftwarePane *software = m_machine->softwareIfMade();
    if (software && software->isAncestorOf(QApplication::focusWidget()) && !software->searchBox()->text().isEmpty())
        software->searchBox()->clear();
    else
        m_list->searchBox()->clear();
}

void GamesWindow::showRecentGames()
{
    // The dialog is made once and kept, so its signals are connected once; connecting at each call
    // would start a game several times over.
    if (!m_recent) {
        m_recent = new RecentGamesDialog(m_session, this);
        connect(m_recent, &RecentGamesDialog::playRequested, this, &GamesWindow::playEntry);
        connect(m_recent, &RecentGamesDialog::playFileRequested, this, [this](int entry, const QString &file) {
            Guard::guarded([&] { m_files->start(entry, file); });
        });
    }
    // Read again at each showing, since games may have been played since the last. Raising and
    // activating bring forward a dialog that is already open behind another window.
    m_recent->refresh();
    m_recent->show();
    m_recent->raise();
    m_recent->activateWindow();
}

void GamesWindow::showMachineOptions()
{
    if (!m_session.hasSelection() || !m_session.hasCurrentCatalogue())
        return;
    const int entry = m_session.selectedEntry();
    // The name and the entry are taken once, when the dialog opens, and exec() holds this method
    // until it closes.
    MachineOptionsDialog dialog(m_session, m_session.games().gameName(entry), entry, this);
    dialog.exec();
}

void GamesWindow::startWithFile()
{
    m_files->startChosen();
}

// Null until showRecentGames() has run for the first time.
RecentGamesDialog *GamesWindow::recentGamesDialog() const
{
    return m_recent;
}

// Gives the sub-window the larger of its classic size and the area, width and height apart, and
// hands the layout the difference from the classic area. In Layout's units, an area of 13000 by
// 8000 gives a sub-window of 13000 by 8600 and a growth of 1945 by -685, so a growth can be
// negative. Does nothing before the window is in a sub-window, as when a tab changes early.
void GamesWindow::fitToArea()
{
    QMdiSubWindow *sub = subWindow();
    if (!sub)
        return;
    // The classic outer size is the least; the layout grows by what the area
    // has beyond its classic size.
    const QSize area = m_workspace->viewport()->size();
    sub->setFixedSize(Layout::size(12000, 8600).expandedTo(area));
    m_layout.apply(area - Layout::size(11055, 8685));
}

void GamesWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Takes exactly one local file, and only with a current catalogue. The count is tested first,
    // so front() is never called on an empty list; a drag not accepted here brings no drop.
    if (urls.size() == 1 && urls.front().isLocalFile() && m_session.hasCurrentCatalogue())
        event->acceptProposedAction();
}

void GamesWindow::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    Guard::guarded([&] { m_files->offer(urls.front().toLocalFile()); });
}

// Only looks on: the event still goes its normal way to the viewport. A hidden sub-window is left
// alone, as showPlaced() fits it when it is shown.
bool GamesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_workspace->viewport()) {
        const QMdiSubWindow *sub = subWindow();
        if (sub && sub->isVisible())
            fitToArea();
    }
    return QWidget::eventFilter(watched, event);
}
