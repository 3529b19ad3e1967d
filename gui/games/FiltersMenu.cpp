/*
 * Holds the game list's filters as checkable actions and turns them into GameFilter::Options for
 * filtering and into key and value pairs for saving, which load() reads back. The chosen folder is
 * kept as a path; resolveFolders() turns it into a set of machines and has to run after each
 * change of the path or of the folders. A ticked box emits optionsChanged, which also refreshes
 * the button once attach() has run. load() keeps the actions' signals quiet, so it refreshes the
 * button itself.
 */
#include "gui/games/FiltersMenu.h"

#include "core/extras/MachineFolders.h"
#include "gui/games/FolderChooser.h"
#include "gui/games/ViewKeys.h"

#include <QKeyEvent>
#include <QSettings>
#include <QToolButton>

#include <algorithm>

// The folders come through a function that is called at each look-up, so newly read folders are
// seen without being handed in again.
FiltersMenu::FiltersMenu(std::function<std::shared_ptr<const MachineFolders>()> folders, QWidget *parent)
    : QMenu(QStringLiteral("Filters"), parent), m_folders(std::move(folders))
{
    setObjectName(QStringLiteral("filtersMenu"));
    m_availableOnly = addFilter("availableOnlyAction", ViewKeys::availableOnly(), QStringLiteral("Available only"));
    m_hideClones = addFilter("hideClonesAction", ViewKeys::hideClones(), QStringLiteral("Hide clones"));
    m_workingOnly = addFilter("workingOnlyAction", ViewKeys::workingOnly(), QStringLiteral("Working only"));
    m_hideBios = addFilter("hideBiosAction", ViewKeys::hideBios(), QStringLiteral("Hide BIOS and mechanical"));
    m_arcadeOnly = addFilter("arcadeOnlyAction", ViewKeys::arcadeOnly(), QStringLiteral("Arcade only"));
    m_favouritesOnly = addFilter("favouritesOnlyAction", ViewKeys::favouritesOnly(), QStringLiteral("Favourites"));
    m_withSoftware = addFilter("withSoftwareAction", ViewKeys::withSoftware(), QStringLiteral("Systems with software"));
    // Only while catver.ini marks some machines mature.
    m_hideMature = addFilter("hideMatureAction", ViewKeys::hideMature(), QStringLiteral("Hide mature"));
    // resolveFolders() enables it when the folders have mature machines.
    m_hideMature->setEnabled(false);

    addSeparator();
    m_chooseFolder = addAction(QStringLiteral("Folders…"));
    m_chooseFolder->setObjectName(QStringLiteral("foldersAction"));
    connect(m_chooseFolder, &QAction::triggered, this, &FiltersMenu::openFolderChooser);

    addSeparator();
    m_categoryColumn = addAction(QStringLiteral("Show Category Column"));
    m_categoryColumn->setObjectName(QStringLiteral("categoryColumnAction"));
    m_categoryColumn->setCheckable(true);
    connect(m_categoryColumn, &QAction::toggled, this, &FiltersMenu::categoryColumnToggled);
    m_groupClones = addAction(QStringLiteral("Group clones under their parent"));
    m_groupClones->setObjectName(QStringLiteral("groupClonesAction"));
    m_groupClones->setCheckable(true);
    connect(m_groupClones, &QAction::toggled, this, &FiltersMenu::clonesGroupedToggled);
}

void FiltersMenu::attach(QToolButton *button)
{
    m_button = button;
    button->setMenu(this);
    connect(this, &FiltersMenu::optionsChanged, this, &FiltersMenu::updateButton);
    updateButton();
}

// Uses m_button unchecked: before attach() it is null, which is why the other methods test it
// before they call this.
void FiltersMenu::updateButton()
{
    const int on = activeCount();
    m_button->setText(on > 0 ? QStringLiteral("Filters (%1)").arg(on) : QStringLiteral("Filters"));
}

QAction *FiltersMenu::addFilter(const char *name, const QString &key, const QString &caption)
{
    QAction *action = addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    // The key travels with the action, and m_filters holds the action: together they let load(),
    // state() and activeCount() handle a new filter without a change. options() still needs a line
    // for it.
    action->setData(key);
    action->setCheckable(true);
    connect(action, &QAction::toggled, this, &FiltersMenu::optionsChanged);
    m_filters.append(action);
    return action;
}

GameFilter::Options FiltersMenu::options() const
{
    GameFilter::Options options;
    options.availableOnly = m_availableOnly->isChecked();
    options.hideClones = m_hideClones->isChecked();
    options.workingOnly = m_workingOnly->isChecked();
    options.hideBiosAndMechanical = m_hideBios->isChecked();
    options.arcadeOnly = m_arcadeOnly->isChecked();
    options.favouritesOnly = m_favouritesOnly->isChecked();
    options.withSoftware = m_withSoftware->isChecked();
    options.folder = m_folderMembers;
    // A tick that was saved while mature machines were known has no effect while the box is
    // disabled.
    if (m_hideMature->isChecked() && m_hideMature->isEnabled())
        options.hidden = m_matureMembers;
    return options;
}

// Ticked but disabled boxes don't count: three ticks, one of them disabled, plus a folder make 3.
int FiltersMenu::activeCount() const
{
    const int ticked = int(std::count_if(m_filters.cbegin(), m_filters.cend(),
                                         [](const QAction *action) { return action->isChecked() && action->isEnabled(); }));
    return ticked + (m_folderPath.isEmpty() ? 0 : 1);
}

bool FiltersMenu::categoryColumnShown() const
{
    return m_categoryColumn->isChecked();
}

bool FiltersMenu::clonesGrouped() const
{
    return m_groupClones->isChecked();
}

void FiltersMenu::setMachineFiltersAvailable(bool available)
{
    // Disabling leaves the ticks as they are. It changes the count without emitting toggled, so
    // the button is refreshed by hand.
    for (QAction *action : {m_hideClones, m_workingOnly, m_hideBios, m_arcadeOnly, m_withSoftware})
        action->setEnabled(available);
    if (m_button)
        updateButton();
}

void FiltersMenu::load(const QSettings *state)
{
    // No usable view.ini: every filter off.
    for (QAction *action : std::as_const(m_filters)) {
        // Without this each restored tick would emit optionsChanged, with the boxes half old and
        // half new.
        const QSignalBlocker quiet(action);
        action->setChecked(state && state->value(action->data().toString(), false).toBool());
    }
    // A view saved before folders has a catver.ini category, "Genre / Sub-genre".
    m_folderPath.clear();
    // The newer key wins even when its value is empty: that means no folder, and the older
    // category is not looked at.
    if (state && state->contains(ViewKeys::folder())) {
        const QString path = state->value(ViewKeys::folder()).toString();
        // Splitting an empty string would give a list of one empty name, which would count as a
        // chosen folder.
        if (!path.isEmpty())
            m_folderPath = path.split(u'\n');
    } else if (QString category = state ? state->value(ViewKeys::category()).toString() : QString();
               !category.isEmpty()) {
        // The mark is 10 characters long: "Maze / Shooter * Mature *" becomes "Maze / Shooter".
        if (category.endsWith(QStringLiteral("* Mature *")))
            category = category.chopped(10).trimmed();
        // For "Maze / Shooter" slash is 4: the first 4 characters give "Maze", and the rest from
        // 7, past the three of the separator, gives "Shooter". Without a separator the whole
        // category is one folder.
        const qsizetype slash = category.indexOf(QStringLiteral(" / "));
        m_folderPath = {QStringLiteral("catver.ini"), QStringLiteral("Category"), slash > 0 ? category.first(slash) : category};
        if (slash > 0)
            m_folderPath << category.sliced(slash + 3);
    }
    // A path that isn't found is kept here, with no members, so it can still be resolved by a
    // later call; foldersChanged() is what drops it.
    resolveFolders();
    // This blocker and the next last to the end of the method. The two view toggles are not
    // announced, so the caller has to ask categoryColumnShown() and clonesGrouped() after loading.
    const QSignalBlocker quiet(m_categoryColumn);
    m_categoryColumn->setChecked(state && state->value(ViewKeys::categoryColumn(), false).toBool());
    const QSignalBlocker quietToo(m_groupClones);
    m_groupClones->setChecked(state && state->value(ViewKeys::groupClones(), false).toBool());
    if (m_button)
        updateButton();
}

// Writes the ticks of disabled boxes too, so a filter that is unavailable for now is not lost by
// saving.
QList<std::pair<QString, QVariant>> FiltersMenu::state() const
{
    QList<std::pair<QString, QVariant>> values;
    for (const QAction *action : m_filters)
        values.append({action->data().toString(), action->isChecked()});
    // Joined by the line break that load() splits at; no folder is written as an empty value.
    values.append({ViewKeys::folder(), m_folderPath.join(u'\n')});
    values.append({ViewKeys::categoryColumn(), m_categoryColumn->isChecked()});
    values.append({ViewKeys::groupClones(), m_groupClones->isChecked()});
    return values;
}

void FiltersMenu::resolveFolders()
{
    const std::shared_ptr<const MachineFolders> folders = m_folders();
    const int chosen = m_folderPath.isEmpty() ? -1 : folders->find(m_folderPath);
    // New sets are made at each call and never changed afterwards, so whoever still holds the
    // earlier ones is not disturbed. An empty path or an unknown one leaves the pointer null.
    m_folderMembers = chosen >= 0 ? std::make_shared<const QSet<QString>>(folders->members(chosen)) : nullptr;
    m_matureMembers = folders->hasMature() ? std::make_shared<const QSet<QString>>(folders->mature()) : nullptr;
    m_hideMature->setEnabled(folders->hasMature());
    if (m_button)
        updateButton();
}

// Emits nothing: the caller has to fetch options() again, since both member sets may have changed.
void FiltersMenu::foldersChanged()
{
    if (!m_folderPath.isEmpty() && m_folders()->find(m_folderPath) < 0)
        m_folderPath.clear();
    resolveFolders();
}

void FiltersMenu::chooseFolder(const QStringList &path)
{
    // The chooser may show the folders of an extras folder set since.
    m_folderPath = m_folders()->find(path) >= 0 ? path : QStringList();
    resolveFolders();
    emit optionsChanged();
}

void FiltersMenu::openFolderChooser()
{
    // The chooser works on the folders as they are at this moment. open() returns at once, so they
    // can be replaced meanwhile; chooseFolder() therefore looks the path up again.
    auto *chooser = new FolderChooser(m_folders(), m_folderPath, parentWidget());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &FolderChooser::folderChosen, this, &FiltersMenu::chooseFolder);
    chooser->open();
}

// False means that QMenu should handle the event as usual, which is how Folders…, having no check
// box, opens its window and closes the menu.
bool FiltersMenu::toggleWithoutClosing(QAction *action)
{
    if (!action || !action->isEnabled() || !action->isCheckable() || action->menu())
        return false;
    // Toggles the box and emits its signals as a click would; the closing is part of QMenu's own
    // handlers, which are skipped.
    action->trigger();
    return true;
}

void FiltersMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the menu goes to QMenu even if an action is still highlighted, so it
    // doesn't tick that one.
    if (rect().contains(event->position().toPoint()) && toggleWithoutClosing(activeAction()))
        return;
    QMenu::mouseReleaseEvent(event);
}

void FiltersMenu::keyPressEvent(QKeyEvent *event)
{
    const bool tick = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (tick && toggleWithoutClosing(activeAction()))
        return;
    QMenu::keyPressEvent(event);
}
