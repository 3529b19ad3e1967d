/*
 * Walks the folder tree in a modal dialog and hands back one path. Drive choices and double clicks
 * go to openFolder, which refills the list and moves m_path; a change of path enables OK.
 * takeOpenFolder copies m_path to m_chosen, cancel empties it, and both hide the dialog, which
 * ends exec() in choose. choose then deletes the picker, unless a hook answered in place of the
 * modal run.
 */
#include "gui/FolderPicker.h"

#include "gui/Background.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/MessageBox.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>

namespace {

// Holds a row's full path, since its text is just the indented name.
constexpr int PathRole = Qt::UserRole;

// On Unix a folder needs read permission to be listed and execute permission to be entered, so
// both are required. A path that does not exist already fails isDir().
bool readableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

FolderPicker::FolderPicker(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("folderPicker"));
    setWindowTitle(QStringLiteral("Dir Dialog"));
    setWindowIcon(Layout::icon());
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedSize(Layout::size(3240, 4935));

    m_chooseLabel = new QLabel(QStringLiteral("Choose Directory:"), this);
    m_chooseLabel->setObjectName(QStringLiteral("chooseLabel"));
    m_chooseLabel->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 9.75, Layout::Bold));
    Layout::place(m_chooseLabel, 240, 240, 2295, 255);

    m_folderList = new QListWidget(this);
    m_folderList->setObjectName(QStringLiteral("folderList"));
    m_folderList->setSelectionMode(QAbstractItemView::SingleSelection);
    Layout::place(m_folderList, 360, 1200, 2655, 2790);

    m_driveList = new QComboBox(this);
    m_driveList->setObjectName(QStringLiteral("driveList"));
    Layout::place(m_driveList, 360, 840, 2655, 315);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setAutoDefault(false);
    // Off until folderChanged, as the folder the picker starts in is not a choice yet.
    m_okButton->setEnabled(false);
    Layout::place(m_okButton, 360, 4200, 1095, 495);

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    Layout::place(m_cancelButton, 1920, 4200, 1095, 495);

    setTabOrder(m_folderList, m_driveList);
    setTabOrder(m_driveList, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    m_folderList->setFocus();

    fillDrives();
    // The list starts in the current folder; that is no change of path yet.
    const QString start = QDir::cleanPath(QDir::currentPath());
    // m_path is set before the call, so openFolder sees no change and leaves OK disabled. If the
    // current folder cannot be read, m_path and the list stay empty until another folder is
    // opened.
    if (readableFolder(start)) {
        m_path = start;
        openFolder(start);
    }

    connect(m_driveList, &QComboBox::activated, this, Guard::handler(this, &FolderPicker::openSelectedDrive));
    connect(m_folderList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // toString() makes a string of its own, which is needed because openFolder clears the list
        // and destroys this item.
        if (item)
            Guard::guarded([&] { openFolder(item->data(PathRole).toString()); });
    });
    connect(m_okButton, &QPushButton::clicked, this, Guard::handler(this, &FolderPicker::takeOpenFolder));
    connect(m_cancelButton, &QPushButton::clicked, this, Guard::handler(this, &FolderPicker::cancel));
}

void FolderPicker::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    Background::paint(painter, QRect(QPoint(0, 0), Background::NaturalSize), event->rect());
}

void FolderPicker::fillDrives()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    // Taken out before sorting and put back in front, so "/" is at index 0, where selectDriveOf
    // falls back to, even if no volume reported it. Volumes at /mnt/b, / and /mnt/a are listed as
    // /, /mnt/a, /mnt/b.
    roots.removeAll(QStringLiteral("/"));
    roots.sort();
    roots.prepend(QStringLiteral("/"));
    for (const QString &root : roots)
        m_driveList->addItem(root, root);
    selectDriveOf(QDir::currentPath());
}

// setCurrentIndex does not emit activated, so showing a drive here does not open its root.
void FolderPicker::selectDriveOf(const QString &folder)
{
    const int index = m_driveList->findData(QStorageInfo(folder).rootPath());
    m_driveList->setCurrentIndex(index < 0 ? 0 : index);
}

bool FolderPicker::openFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // Tested before anything is cleared, so a failure leaves the list and m_path as they were.
    if (!readableFolder(clean)) {
        MessageBox::show(QStringLiteral("The folder %1 cannot be opened.").arg(clean));
        // The user may just have chosen the drive that failed, so the box goes back to the drive
        // of the open folder.
        selectDriveOf(m_path.isEmpty() ? QDir::currentPath() : m_path);
        return false;
    }

    m_folderList->clear();
    // The chain from the root down to the open folder, then its sub-folders,
    // each level indented one step further.
    QStringList chain;
    // Climbs until cdUp() fails at the root; prepending puts the root first. /home/ann gives /,
    // /home and /home/ann, indented by 0, 2 and 4 spaces, and its sub-folders by 6.
    for (QDir dir(clean);; ) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    qsizetype depth = 0;
    QListWidgetItem *open = nullptr;
    for (const QString &level : std::as_const(chain)) {
        // The file name of "/" is empty, so the root is shown by its path.
        const QString name = level == QStringLiteral("/") ? level : QFileInfo(level).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + name, m_folderList);
        item->setData(PathRole, level);
        item->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        open = item;
        ++depth;
    }
    const QStringList children = QDir(clean).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &child : children) {
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + child, m_folderList);
        item->setData(PathRole, QDir(clean).filePath(child));
        item->setIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
    // The last item of the chain is the open folder itself; the chain has at least that one entry,
    // so open is not null.
    m_folderList->setCurrentItem(open);

    // Compared before m_path is overwritten, or no change would ever be seen.
    const bool changed = clean != m_path;
    m_path = clean;
    if (changed)
        folderChanged();
    return true;
}

// Unlike openFolder, says nothing about a folder that cannot be read and stays where it is.
void FolderPicker::startAt(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!readableFolder(clean) || clean == m_path)
        return;
    // Set first, as in the constructor: openFolder then finds clean equal to m_path and does not
    // enable OK.
    m_path = clean;
    openFolder(clean);
    selectDriveOf(clean);
}

void FolderPicker::openSelectedDrive()
{
    const QString root = m_driveList->currentData().toString();
    // Choosing a drive counts as a change even when its root is already open.
    if (openFolder(root))
        folderChanged();
}

void FolderPicker::folderChanged()
{
    m_okButton->setEnabled(true);
}

namespace {
// One hook for all pickers; while it is empty, choose runs the dialog.
std::function<QString(FolderPicker &)> chooseHook;
}

void FolderPicker::setHook(std::function<QString(FolderPicker &)> hook)
{
    chooseHook = std::move(hook);
}

QString FolderPicker::choose()
{
    if (chooseHook)
        return chooseHook(*this);
    // exec() would delete the picker (it deletes on close) before the answer
    // could be read; it goes all the same once the answer is taken.
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    exec();
    // Copied out because the deletion below takes m_chosen with it; after that no member may be
    // touched.
    const QString chosen = m_chosen;
    if (deleteOnClose)
        delete this;
    return chosen;
}

// The answer is stored before hiding, as hide() ends the exec() loop and choose reads m_chosen
// next.
void FolderPicker::takeOpenFolder()
{
    m_chosen = m_path;
    hide();
}

// Clears an earlier answer too, so that an empty string reliably means no choice.
void FolderPicker::cancel()
{
    m_chosen.clear();
    hide();
}

void FolderPicker::reject()
{
    // Escape and the close box: no choice. The close box then destroys the
    // window (WA_DeleteOnClose), so the next opening starts afresh.
    cancel();
}
