#pragma once

#include "core/catalogue/GameFilter.h"

#include <QMenu>

#include <functional>
#include <memory>

class MachineFolders;
class QAction;
class QSettings;
class QToolButton;

// The Filters menu: the check-box filters, Folders… (the machine folders
// of the extras folder's .ini files, see FolderChooser), the Category
// column and clones grouped under their parents. It stays open while boxes
// are ticked, and says how many filters are on.
class FiltersMenu final : public QMenu
{
    Q_OBJECT
public:
    // folders: the extras folder's machine folders as they are read now.
    FiltersMenu(std::function<std::shared_ptr<const MachineFolders>()> folders, QWidget *parent);

    // The button that opens the menu: it says how many filters are on.
    void attach(QToolButton *button);
    GameFilter::Options options() const;
    // How many filters are on, the folder counting as one.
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
    // The folders were read anew (the extras folder changed): the folder
    // chosen is looked up again, and dropped when the new files lack it.
    void foldersChanged();
    // The path of the folder chosen, from the file's name; empty: all games.
    const QStringList &folderPath() const { return m_folderPath; }
    void chooseFolder(const QStringList &path);
    // Opens Folders… (a window of its own, which chooses when closed).
    void openFolderChooser();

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
    // Reads the chosen folder's machines and the mature ones from the folders.
    void resolveFolders();

    std::function<std::shared_ptr<const MachineFolders>()> m_folders;
    QList<QAction *> m_filters;
    QAction *m_availableOnly;
    QAction *m_hideClones;
    QAction *m_workingOnly;
    QAction *m_arcadeOnly;
    QAction *m_hideBios;
    QAction *m_favouritesOnly;
    QAction *m_withSoftware;
    QAction *m_hideMature;
    QAction *m_chooseFolder;
    QStringList m_folderPath;
    // The chosen folder's machines, null while none is chosen or the folders
    // are not read yet; and the mature machines, while any are marked.
    std::shared_ptr<const QSet<QString>> m_folderMembers;
    std::shared_ptr<const QSet<QString>> m_matureMembers;
    QAction *m_categoryColumn;
    QAction *m_groupClones;
    QToolButton *m_button = nullptr;
};
