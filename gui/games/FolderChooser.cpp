/*
 * A dialog that shows the machine folders as a tree, narrows it by a search line and emits the
 * path of the folder chosen. Rows go from MachineFolders through FolderTreeModel and FolderFilter
 * to the view, so the view's indexes belong to the filter: a folder id has to be mapped on the way
 * in, and comes back out through FolderRole. Typing filters the tree, opens it and moves the
 * current row; choose() turns that row into a path, emits it and closes the dialog.
 */
#include "gui/games/FolderChooser.h"

#include "core/extras/MachineFolders.h"

#include <QAbstractItemModel>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// NameRole is the bare name, used for searching: the displayed "Puzzle (12)" would also be found
// by typing 12. FolderRole is the folder's id, -1 for "All games".
enum Role { NameRole = Qt::UserRole, FolderRole };

// The folders as a tree, read straight from MachineFolders: an index's id is
// the folder's id + 1, 0 for "All games" (the first top row).
class FolderTreeModel final : public QAbstractItemModel
{
public:
    // m_rows is sized from the member m_folders, as the parameter has been moved from by then;
    // this needs m_folders declared before m_rows.
    FolderTreeModel(std::shared_ptr<const MachineFolders> folders, QObject *parent)
        : QAbstractItemModel(parent), m_folders(std::move(folders)), m_rows(size_t(m_folders->count()), 0)
    {
        // Each folder's row under its parent, so that parent() is one look-up.
        for (qsizetype row = 0; row < m_folders->files().size(); ++row)
            m_rows[size_t(m_folders->files()[row])] = int(row) + 1;
        // Only files are shifted by one, to make room for "All games"; rows inside a folder start
        // at 0.
        for (int id = 0; id < m_folders->count(); ++id) {
            const QList<int> &children = m_folders->folder(id).children;
            for (qsizetype row = 0; row < children.size(); ++row)
                m_rows[size_t(children[row])] = int(row);
        }
    }

    // Any negative id, such as a failed find(), gives the "All games" row. Folder 4 gets the
    // internal id 5.
    QModelIndex indexOf(int folder) const
    {
        return folder < 0 ? createIndex(0, 0, quintptr(0)) : createIndex(m_rows[size_t(folder)], 0, quintptr(folder) + 1);
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        // "All games" reports no rows of its own, so this also stops it from reaching the last
        // line, where its id would become -1.
        if (column != 0 || row < 0 || row >= rowCount(parent))
            return {};
        // Top row 3 is files()[2], since row 0 is taken.
        if (!parent.isValid())
            return row == 0 ? indexOf(-1) : indexOf(m_folders->files()[row - 1]);
        return indexOf(m_folders->folder(int(parent.internalId()) - 1).children[row]);
    }

    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        // A file has a negative parent and hangs from the invisible root, which Qt expects as an
        // invalid index.
        const int parent = m_folders->folder(int(child.internalId()) - 1).parent;
        return parent < 0 ? QModelIndex() : indexOf(parent);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (!parent.isValid())
            return int(m_folders->files().size()) + 1;
        // Only column 0 has children, as is usual for Qt's tree models.
        if (parent.column() != 0 || parent.internalId() == 0)
            return 0;
        return int(m_folders->folder(int(parent.internalId()) - 1).children.size());
    }

    int columnCount(const QModelIndex & = {}) const override { return 1; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int id = int(index.internalId()) - 1;
        if (role == FolderRole)
            return id;
        // Has to come before the look-up below, as -1 is no folder's id.
        if (id < 0)
            return role == Qt::DisplayRole || role == NameRole ? QStringLiteral("All games") : QVariant();
        const MachineFolders::Folder &folder = m_folders->folder(id);
        if (role == NameRole)
            return folder.name;
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1 (%2)").arg(folder.name).arg(folder.machines.size());
        return {};
    }

private:
    std::shared_ptr<const MachineFolders> m_folders;
    std::vector<int> m_rows;
};

// Searching keeps "All games" in sight, and a folder found shows what is in it.
class FolderFilter final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // The row is counted in the source model, so 0 under the root is "All games" whatever the
    // search hides.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        return (!parent.isValid() && row == 0) || QSortFilterProxyModel::filterAcceptsRow(row, parent);
    }
};

} // namespace

FolderChooser::FolderChooser(std::shared_ptr<const MachineFolders> folders, const QStringList &chosen,
                             QWidget *parent)
    : QDialog(parent), m_folders(std::move(folders))
{
    setObjectName(QStringLiteral("folderChooser"));
    setWindowTitle(QStringLiteral("Folders"));
    auto *model = new FolderTreeModel(m_folders, this);
    m_filter = new FolderFilter(this);
    m_filter->setSourceModel(model);
    m_filter->setFilterRole(NameRole);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Recursive filtering keeps the parents of a match, the next setting keeps what is inside it:
    // "maze" leaves the file and section above a Maze folder and all its sub-sections.
    m_filter->setRecursiveFilteringEnabled(true);
    m_filter->setAutoAcceptChildRows(true);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("folderSearchBox"));
    m_search->setAccessibleName(QStringLiteral("Search folders"));
    m_search->setPlaceholderText(QStringLiteral("Search folders"));
    m_search->setClearButtonEnabled(true);
    auto *searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    searchLabel->setBuddy(m_search);

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setAccessibleName(QStringLiteral("Folders"));
    m_tree->setHeaderHidden(true);
    // Lets the view measure one row instead of each, which counts when expandAll() opens a large
    // tree.
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setModel(m_filter);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Choose"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("chooseFolderButton"));

    auto *layout = new QVBoxLayout(this);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);

    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &FolderChooser::searchChanged);
    connect(m_tree, &QAbstractItemView::activated, this, &FolderChooser::choose);
    // Not connected to accept(): with no current row choose() returns and the dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { choose(m_tree->currentIndex()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The folder chosen now is current, its parents open.
    const QModelIndex current = m_filter->mapFromSource(model->indexOf(m_folders->find(chosen)));
    // An empty or unknown path makes "All games" current. Scrolling to a row also expands the
    // parents above it.
    m_tree->setCurrentIndex(current);
    m_tree->scrollTo(current);

    // Never larger than the screen it opens on, less a margin for the panel.
    const QScreen *screen = parent ? parent->screen() : this->screen();
    const QSize room = screen ? screen->availableGeometry().size() - QSize(40, 80) : QSize(600, 500);
    // On a screen with 800 x 600 available, room is 760 x 520 and the dialog opens at 560 x 520.
    resize(std::min(560, room.width()), std::min(620, room.height()));
    m_search->setFocus();
}

void FolderChooser::searchChanged(const QString &text)
{
    // A fixed string takes dots and stars literally. Trimmed here and in each test below, so that
    // spaces alone count as no search.
    m_filter->setFilterFixedString(text.trimmed());
    if (text.trimmed().isEmpty()) {
        m_tree->collapseAll();
        // After the collapse this opens just the branch of the current row again.
        m_tree->scrollTo(m_tree->currentIndex());
        return;
    }
    m_tree->expandAll();
    // The first folder whose own name matches is the one Enter chooses, not
    // the file it is in.
    const std::function<QModelIndex(const QModelIndex &)> firstFound = [&](const QModelIndex &parent) {
        // Goes down depth first in the order shown. At the top it starts at 1 to pass over "All
        // games", which the filter keeps in row 0.
        for (int row = parent.isValid() ? 0 : 1; row < m_filter->rowCount(parent); ++row) {
            const QModelIndex index = m_filter->index(row, 0, parent);
            // Needed because the filter also keeps rows whose own name doesn't match, for the sake
            // of what they contain.
            if (index.data(NameRole).toString().contains(text.trimmed(), Qt::CaseInsensitive))
                return index;
            if (const QModelIndex inside = firstFound(index); inside.isValid())
                return inside;
        }
        return QModelIndex();
    };
    // When no name matches, "All games" is the one row left and the current row is not set here.
    if (const QModelIndex first = firstFound({}); first.isValid())
        m_tree->setCurrentIndex(first);
}

bool FolderChooser::eventFilter(QObject *watched, QEvent *event)
{
    // Down in the search line goes on into the tree, as in the game list.
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        m_tree->setFocus();
        if (!m_tree->currentIndex().isValid())
            m_tree->setCurrentIndex(m_filter->index(0, 0));
        // The key ends here, so the search line doesn't handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FolderChooser::choose(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The id comes through the filter's data(), so the index needs no mapping back to the source
    // model.
    const int folder = index.data(FolderRole).toInt();
    emit folderChosen(folder >= 0 ? m_folders->path(folder) : QStringList());
    accept();
}
