#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class MachineFolders;
class QLineEdit;
class QSortFilterProxyModel;
class QTreeView;

// Filters → Folders…: the machine folders of the extras folder's .ini files
// as a tree (file, section, sub-section, each with its number of machines)
// under a search line, with "All games" on top to choose none. The tree's
// rows are made as the view asks for them, so a catver.ini of a thousand
// categories opens at once.
class FolderChooser final : public QDialog
{
    Q_OBJECT
public:
    // chosen: the path of the folder chosen now (empty: all games).
    FolderChooser(std::shared_ptr<const MachineFolders> folders, const QStringList &chosen, QWidget *parent);

    QLineEdit *searchBox() const { return m_search; }
    QTreeView *tree() const { return m_tree; }

signals:
    // The path of the folder chosen, from the file's name down; empty for all games.
    void folderChosen(const QStringList &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void searchChanged(const QString &text);
    void choose(const QModelIndex &index);

    std::shared_ptr<const MachineFolders> m_folders;
    QLineEdit *m_search;
    QTreeView *m_tree;
    QSortFilterProxyModel *m_filter;
};
