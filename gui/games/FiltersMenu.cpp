#include "gui/games/FiltersMenu.h"

#include "gui/games/ViewKeys.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QSettings>
#include <QToolButton>

#include <algorithm>

namespace {

// A catver.ini may name any number of categories; the menu offers this many
// (real files name a few hundred) and says how many more there are.
constexpr int MaxCategoriesOffered = 1000;
// Categories can be 200 characters long; the menu shows the start of them.
constexpr int CategoryCaptionLength = 60;

QString categoryCaption(const QString &category)
{
    QString caption = category.size() > CategoryCaptionLength
                          ? category.first(CategoryCaptionLength - 1) + QChar(0x2026)
                          : category;
    // An ampersand is a mnemonic in a menu unless doubled.
    return caption.replace(u'&', QStringLiteral("&&"));
}

} // namespace

FiltersMenu::FiltersMenu(std::function<const QStringList &()> categories, QWidget *parent)
    : QMenu(QStringLiteral("Filters"), parent), m_categories(std::move(categories))
{
    setObjectName(QStringLiteral("filtersMenu"));
    m_availableOnly = addFilter("availableOnlyAction", ViewKeys::availableOnly(), QStringLiteral("Available only"));
    m_hideClones = addFilter("hideClonesAction", ViewKeys::hideClones(), QStringLiteral("Hide clones"));
    m_workingOnly = addFilter("workingOnlyAction", ViewKeys::workingOnly(), QStringLiteral("Working only"));
    m_hideBios = addFilter("hideBiosAction", ViewKeys::hideBios(), QStringLiteral("Hide BIOS and mechanical"));
    m_arcadeOnly = addFilter("arcadeOnlyAction", ViewKeys::arcadeOnly(), QStringLiteral("Arcade only"));
    m_favouritesOnly = addFilter("favouritesOnlyAction", ViewKeys::favouritesOnly(), QStringLiteral("Favourites"));
    m_withSoftware = addFilter("withSoftwareAction", ViewKeys::withSoftware(), QStringLiteral("Systems with software"));

    // Offered when the extras folder has a catver.ini that names categories.
    m_categoryMenu = addMenu(QStringLiteral("Category"));
    m_categoryMenu->setObjectName(QStringLiteral("categoryMenu"));
    m_categoryMenu->menuAction()->setObjectName(QStringLiteral("categoryMenuAction"));
    m_categoryMenu->menuAction()->setVisible(false);
    // Reading catver.ini waits until a person looks.
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (m_categoriesStale)
            rebuildCategories(options().category);
    });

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

void FiltersMenu::updateButton()
{
    const int on = activeCount();
    m_button->setText(on > 0 ? QStringLiteral("Filters (%1)").arg(on) : QStringLiteral("Filters"));
}

QAction *FiltersMenu::addFilter(const char *name, const QString &key, const QString &caption)
{
    QAction *action = addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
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
    const QAction *category = m_categoryGroup ? m_categoryGroup->checkedAction() : nullptr;
    options.category = category ? category->data().toString() : QString();
    return options;
}

int FiltersMenu::activeCount() const
{
    const int ticked = int(std::count_if(m_filters.cbegin(), m_filters.cend(),
                                         [](const QAction *action) { return action->isChecked() && action->isEnabled(); }));
    return ticked + (options().category.isEmpty() ? 0 : 1);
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
    for (QAction *action : {m_hideClones, m_workingOnly, m_hideBios, m_arcadeOnly, m_withSoftware})
        action->setEnabled(available);
    if (m_button)
        updateButton();
}

void FiltersMenu::load(const QSettings *state)
{
    // No usable view.ini: every filter off.
    for (QAction *action : std::as_const(m_filters)) {
        const QSignalBlocker quiet(action);
        action->setChecked(state && state->value(action->data().toString(), false).toBool());
    }
    // A category chosen last time needs the menu (and catver.ini) now.
    const QString category = state ? state->value(ViewKeys::category()).toString() : QString();
    if (!category.isEmpty())
        rebuildCategories(category);
    const QSignalBlocker quiet(m_categoryColumn);
    m_categoryColumn->setChecked(state && state->value(ViewKeys::categoryColumn(), false).toBool());
    const QSignalBlocker quietToo(m_groupClones);
    m_groupClones->setChecked(state && state->value(ViewKeys::groupClones(), false).toBool());
    if (m_button)
        updateButton();
}

QList<std::pair<QString, QVariant>> FiltersMenu::state() const
{
    QList<std::pair<QString, QVariant>> values;
    for (const QAction *action : m_filters)
        values.append({action->data().toString(), action->isChecked()});
    values.append({ViewKeys::category(), options().category});
    values.append({ViewKeys::categoryColumn(), m_categoryColumn->isChecked()});
    values.append({ViewKeys::groupClones(), m_groupClones->isChecked()});
    return values;
}

void FiltersMenu::rebuildCategories(const QString &chosen)
{
    m_categoriesStale = false;
    const QStringList &all = m_categories();
    m_categoryMenu->clear();
    delete m_categoryGroup;
    m_categoryGroup = new QActionGroup(m_categoryMenu);
    m_categoryGroup->setExclusive(true);
    connect(m_categoryGroup, &QActionGroup::triggered, this, &FiltersMenu::optionsChanged);
    auto offer = [this](const QString &caption, const QString &category) {
        QAction *action = m_categoryMenu->addAction(caption);
        action->setCheckable(true);
        action->setData(category);
        m_categoryGroup->addAction(action);
        return action;
    };
    QAction *checked = offer(QStringLiteral("All categories"), QString());
    m_categoryMenu->addSeparator();
    const qsizetype offered = std::min<qsizetype>(all.size(), MaxCategoriesOffered);
    for (qsizetype i = 0; i < offered; ++i) {
        QAction *action = offer(categoryCaption(all[i]), all[i]);
        if (all[i] == chosen)
            checked = action;
    }
    if (all.size() > offered) {
        // The chosen one stays on offer, wherever it is in the list.
        const auto found = std::lower_bound(all.cbegin() + offered, all.cend(), chosen);
        if (!chosen.isEmpty() && found != all.cend() && *found == chosen)
            checked = offer(categoryCaption(chosen), chosen);
        m_categoryMenu->addAction(QStringLiteral("%1 more categories not shown").arg(all.size() - offered))->setEnabled(false);
    }
    checked->setChecked(true);
    m_categoryMenu->menuAction()->setVisible(!all.isEmpty());
    if (m_button)
        updateButton();
}

bool FiltersMenu::toggleWithoutClosing(QAction *action)
{
    if (!action || !action->isEnabled() || !action->isCheckable() || action->menu())
        return false;
    action->trigger();
    return true;
}

void FiltersMenu::mouseReleaseEvent(QMouseEvent *event)
{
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
