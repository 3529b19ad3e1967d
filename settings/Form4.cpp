/*
 * Lets the user pick a directory by walking a drive box and an indented folder list. Every move
 * goes through OpenFolder, which rebuilds the list and keeps the open folder in m_path; OK copies
 * that path to AppState::PickedDir. OK stays disabled until Dir1_Change reports a move, so code
 * that only sets a starting folder assigns m_path before calling OpenFolder, which then sees no
 * change. OK and Cancel hide the window, so a reused one keeps its folder and its OK state.
 */
#include "settings/Form4.h"

#include "app/AppState.h"
#include "app/Layout.h"
#include "app/MDIForm1.h"
#include "app/Module1.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>

namespace {

// Turns null by itself when the window is destroyed, so instance() then builds a new one instead
// of returning a dangling pointer.
QPointer<Form4> pickerWindow;
constexpr int PathRole = Qt::UserRole;

// A directory needs execute permission to be entered as well as read permission to be listed.
bool readableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

Form4 *Form4::instance()
{
    if (!pickerWindow)
        pickerWindow = new Form4;
    return pickerWindow;
}

Form4 *Form4::existing()
{
    return pickerWindow;
}

Form4::Form4()
    : QDialog(MDIForm1::existing(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_background(Layout::background())
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Dir Dialog"));
    setWindowIcon(Layout::icon());
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedSize(Layout::size(3240, 4935));

    Label1 = new QLabel(QStringLiteral("Choose Directory:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 9.75, Layout::Bold));
    Layout::place(Label1, 240, 240, 2295, 255);

    Dir1 = new QListWidget(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setSelectionMode(QAbstractItemView::SingleSelection);
    Layout::place(Dir1, 360, 1200, 2655, 2790);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Layout::place(Drive1, 360, 840, 2655, 315);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Without auto-default buttons, Enter in the folder list does not press OK or Cancel.
    cmdOK->setAutoDefault(false);
    cmdOK->setEnabled(false);
    Layout::place(cmdOK, 360, 4200, 1095, 495);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    Layout::place(cmdCancel, 1920, 4200, 1095, 495);

    setTabOrder(Dir1, Drive1);
    setTabOrder(Drive1, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    Dir1->setFocus();

    fillDrives();
    // The list starts in the current folder; that is no change of path yet.
    const QString start = QDir::cleanPath(QDir::currentPath());
    // If the current folder cannot be read, m_path stays empty and the list blank until a folder
    // is opened.
    if (readableFolder(start)) {
        m_path = start;
        OpenFolder(start);
    }

    // activated fires for the user's choices only, so the setCurrentIndex calls in selectDriveOf
    // do not open a folder.
    connect(Drive1, &QComboBox::activated, this, Module1::Handler(this, &Form4::Drive1_Change));
    connect(Dir1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        Module1::Guarded([&] { Dir1_DoubleClick(item); });
    });
    connect(cmdOK, &QPushButton::clicked, this, Module1::Handler(this, &Form4::cmdOK_Click));
    connect(cmdCancel, &QPushButton::clicked, this, Module1::Handler(this, &Form4::cmdCancel_Click));
}

void Form4::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void Form4::fillDrives()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    // The root is taken out before sorting and put back in front, so entry 0 is "/" even if the
    // system did not report it. selectDriveOf falls back on that entry.
    roots.removeAll(QStringLiteral("/"));
    roots.sort();
    roots.prepend(QStringLiteral("/"));
    for (const QString &root : roots)
        Drive1->addItem(root, root);
    selectDriveOf(QDir::currentPath());
}

void Form4::selectDriveOf(const QString &folder)
{
    const int index = Drive1->findData(QStorageInfo(folder).rootPath());
    Drive1->setCurrentIndex(index < 0 ? 0 : index);
}

bool Form4::OpenFolder(const QString &folder)
{
    // An absolute, cleaned path makes the comparison with m_path reliable: "/data/roms/../snap"
    // becomes "/data/snap".
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!readableFolder(clean)) {
        Module1::MsgBox(QStringLiteral("The folder %1 cannot be opened.").arg(clean));
        // The drive box may already show the drive that failed, so it is set back to the folder
        // still listed.
        selectDriveOf(m_path.isEmpty() ? QDir::currentPath() : m_path);
        return false;
    }

    Dir1->clear();
    // The chain from the root down to the open folder, then its sub-folders,
    // each level indented one step further.
    QStringList chain;
    // Walks upwards and prepends, so "/data/roms" gives "/", "/data", "/data/roms". Those rows are
    // indented by 0, 2 and 4 spaces, and the sub-folders by 6.
    for (QDir dir(clean);; ) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    qsizetype depth = 0;
    QListWidgetItem *open = nullptr;
    for (const QString &level : std::as_const(chain)) {
        // The root has no file name, so its path serves as the label.
        const QString name = level == QStringLiteral("/") ? level : QFileInfo(level).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + name, Dir1);
        item->setData(PathRole, level);
        item->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        open = item;
        ++depth;
    }
    // Hidden folders are left out, as the filter does not ask for them.
    const QStringList children = QDir(clean).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &child : children) {
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + child, Dir1);
        item->setData(PathRole, QDir(clean).filePath(child));
        item->setIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
    // The last row of the chain, the open folder itself; the chain holds at least that one.
    Dir1->setCurrentItem(open);

    const bool changed = clean != m_path;
    m_path = clean;
    if (changed)
        Dir1_Change();
    return true;
}

// Empty, unreadable or already open folders are passed over without a message, unlike in
// OpenFolder.
void Form4::StartAt(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!readableFolder(clean) || clean == m_path)
        return;
    m_path = clean;
    OpenFolder(clean);
    selectDriveOf(clean);
}

void Form4::Dir1_DoubleClick(QListWidgetItem *item)
{
    // toString() makes a separate string, so the path outlives the item, which OpenFolder deletes
    // when it clears the list.
    if (item)
        OpenFolder(item->data(PathRole).toString());
}

void Form4::Drive1_Change()
{
    const QString root = Drive1->currentData().toString();
    // Choosing a drive counts as a change even when its root is already open.
    if (OpenFolder(root))
        Dir1_Change();
}

void Form4::Dir1_Change()
{
    cmdOK->setEnabled(true);
}

void Form4::cmdOK_Click()
{
    // Stored before hiding, so the answer is there once a modal wait on this window ends.
    AppState::PickedDir = m_path;
    hide();
}

void Form4::cmdCancel_Click()
{
    // Emptied so that an earlier pick is not taken for this answer.
    AppState::PickedDir.clear();
    hide();
}

// QDialog calls this on a close request and refuses the close if the dialog is still visible
// afterwards, so the hide in cmdCancel_Click is what lets it go through.
void Form4::reject()
{
    // Escape and the close box: no choice. The close box then destroys the
    // window (WA_DeleteOnClose), so the next opening starts afresh.
    cmdCancel_Click();
}
