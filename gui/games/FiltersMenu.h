#pragma once

#include "core/catalogue/GameFilter.h"

#include <QMenu>

#include <functional>

class QAction;
class QActionGroup;
class QSettings;
class QToolButton;

// The Filters menu: the check-box filters, the Category menu (filled from
// catver.ini when first looked at), the Category column and clones grouped
// under their parents. It stays open
// while boxes are ticked, and says how many filters are on.
class FiltersMenu final : public QMenu
{
    Q_OBJECT
public:
    // categories: every category catver.ini names, sorted.
    FiltersMenu(std::function<const QStringList &()> categories, QWidget *parent);

    // The button that opens the menu: it says how many filters are on.
    void attach(QToolButton *button);
    GameFilter::Options options() const;
    // How many filters are on, the category counting as one.
    int activeCount() const;
    bool categoryColumnShown() const;
    // Each family one row, its clones under it: a view, not a filter.
    bool clonesGrouped() const;
    // The filters that need today's emulator's machine data can only be
    // chosen while its catalogue is in hand; they stay as they were.
    void setMachineFiltersAvailable(bool available);
    // Reads the filters as view.ini has them, without announcing them.
    void load(const QSettings *state);
    // Each filter's view.ini key and value as it is now.
    QList<std::pair<QString, QVariant>> state() const;
    // Offers the categories anew (the extras folder changed), this one
    // checked ("All categories" when it is not among them).
    void rebuildCategories(const QString &chosen);

signals:
    void optionsChanged();
    void categoryColumnToggled(bool shown);
    void clonesGroupedToggled(bool grouped);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *addFilter(const char *name, const QString &key, const QString &caption);
    // A tick toggles the box and keeps the menu open.
    bool toggleWithoutClosing(QAction *action);
    void updateButton();

    std::function<const QStringList &()> m_categories;
    QList<QAction *> m_filters;
    QAction *m_availableOnly;
    QAction *m_hideClones;
    QAction *m_workingOnly;
    QAction *m_arcadeOnly;
    QAction *m_hideBios;
    QAction *m_favouritesOnly;
    QAction *m_withSoftware;
    QMenu *m_categoryMenu;
    QActionGroup *m_categoryGroup = nullptr;
    // The Category menu waits for its first showing unless a category is chosen.
    bool m_categoriesStale = true;
    QAction *m_categoryColumn;
    QAction *m_groupClones;
    QToolButton *m_button = nullptr;
};
