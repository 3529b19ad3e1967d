#include "gui/games/GamesWindow.h"

#include "core/Session.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "core/extras/PictureFinder.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/LoadingNotice.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/RecentGamesDialog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace {

// The background, scaled to the label as a label with scaled contents does it,
// from one image shared with Layout instead of a private copy per label; at
// the classic size that image is the one scaled at build time.
class BackgroundLabel final : public QLabel
{
public:
    explicit BackgroundLabel(QWidget *parent) : QLabel(parent)
    {
        // The picture covers every pixel: nothing below it needs painting.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRect area = contentsRect();
        const qreal ratio = devicePixelRatio();
        const QSize size = area.size() * ratio;
        if (m_picture.size() != size) {
            m_picture = Layout::scaledBackground(size);
            if (ratio != 1)
                m_picture.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        painter.drawImage(area.topLeft(), m_picture);
    }

private:
    QImage m_picture;
};

// The window's outer size in the classic layout; it only ever grows from it.
// (Not named baseSize: inside the window's members that name is QWidget's.)
QSize classicSize()
{
    return Layout::size(12000, 8600);
}

// The main window's client area at its classic size: the layout grows by
// what the area has beyond it.
QSize baseArea()
{
    return Layout::size(11055, 8685);
}

} // namespace

GamesWindow::GamesWindow(Session &session, QMdiArea *workspace, QWidget *parent)
    : QWidget(parent),
      m_session(session),
      m_workspace(workspace),
      m_model(new GameListModel(session, this)),
      m_proxy(new GameListProxy(m_model, session, this))
{
    setObjectName(QStringLiteral("gamesWindow"));
    setWindowTitle(QStringLiteral("Mame Games. Choose And Play :-)"));
    setFocusPolicy(Qt::ClickFocus);
    resize(Layout::size(10800, 7890));

    buildControls();
    buildSearchRow();
    buildMenus();
    connectList();

    // The counter's classic box only holds a number; "3098 of 39000" needs more.
    Layout::place(m_countLabel, 8167, 4800, 2400, 360);

    for (QWidget *widget : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!widget->isWindow()) // not the menus
            m_baseGeometry.insert(widget, widget->geometry());
    }

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(1000);
    connect(&m_saveTimer, &QTimer::timeout, this, &GamesWindow::saveState);

    connect(&m_session, &Session::catalogueChanged, this, &GamesWindow::catalogueChanged);
    // The list follows once the new rows are in.
    auto later = [this] {
        if (m_cataloguePending)
            return;
        m_cataloguePending = true;
        QMetaObject::invokeMethod(this, [this] { catalogueShown(); }, Qt::QueuedConnection);
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, later);
    connect(m_model, &QAbstractItemModel::modelReset, this, later);

    m_workspace->viewport()->installEventFilter(this);
    loadState();

    // Snapshots show from the start.
    m_showSnapshots->setChecked(true);
}

GamesWindow::~GamesWindow()
{
    saveState();
    delete m_loading;
}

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
    m_playButton->setEnabled(false);
    Layout::place(m_playButton, 6960, 5160, 1695, 975);

    // Holds the snapshot path; kept out of sight, it would cover the picture's top edge.
    m_snapshotPath = new QLineEdit(this);
    m_snapshotPath->setObjectName(QStringLiteral("snapshotPath"));
    Layout::place(m_snapshotPath, 240, 3960, 10335, 285);
    m_snapshotPath->hide();

    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("gameCount"));
    m_countLabel->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold));
    m_countLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Layout::place(m_countLabel, 8880, 4800, 975, 375);

    m_gameList = new QTreeView(this);
    m_gameList->setObjectName(QStringLiteral("gameList"));
    m_gameList->setFont(Layout::font(QStringLiteral("Tempus Sans ITC"), 9.75, Layout::Bold));
    // Set before the model gives the header its sections, so that they are
    // not laid out (and measured) once more for nothing.
    m_gameList->header()->setSectionsMovable(false);
    m_gameList->header()->setStretchLastSection(false);
    m_gameList->setModel(m_proxy);
    m_gameList->setRootIsDecorated(false);
    m_gameList->setItemsExpandable(false);
    m_gameList->setUniformRowHeights(true);
    m_gameList->setSortingEnabled(false);
    m_gameList->setAllColumnsShowFocus(true);
    m_gameList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gameList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gameList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gameList->setColumnWidth(0, Layout::px(6612));
    m_gameList->setColumnWidth(1, Layout::px(802));
    m_gameList->setColumnWidth(2, Layout::px(2504));
    QPalette listPalette = m_gameList->palette();
    listPalette.setBrush(QPalette::Base, QBrush(Layout::listBackground()));
    m_gameList->setPalette(listPalette);
    Layout::place(m_gameList, 120, 120, 10455, 3735);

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

    buildPictureArea();

    m_changedNote = new QLabel(QStringLiteral("The emulator has changed since this list was made. "
                                              "Update Game List brings it up to date."), this);
    m_changedNote->setObjectName(QStringLiteral("emulatorChangedNote"));
    m_changedNote->setWordWrap(true);
    m_changedNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Layout::place(m_changedNote, 8760, 5280, 1935, 2160);
    m_changedNote->hide();

    for (QPushButton *button : {m_playButton, m_closeButton})
        Layout::fitCaption(button, button->text(), 12);
    Layout::fitCaption(m_showSnapshots, m_showSnapshots->text(), 24);

    setTabOrder(m_playButton, m_snapshotPath);
    setTabOrder(m_snapshotPath, m_gameList);
    setTabOrder(m_gameList, m_showSnapshots);
    setTabOrder(m_showSnapshots, m_closeButton);

    connect(m_showSnapshots, &QCheckBox::stateChanged, this, Guard::handler(this, &GamesWindow::showSnapshotsToggled));
    connect(m_closeButton, &QPushButton::clicked, this, &GamesWindow::quitRequested);
    connect(m_playButton, &QPushButton::clicked, this, Guard::handler(this, &GamesWindow::playSelectedGame));
}

QMdiSubWindow *GamesWindow::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

LoadingNotice *GamesWindow::loadingNotice()
{
    if (!m_loading)
        m_loading = new LoadingNotice;
    return m_loading;
}

void GamesWindow::showPlaced()
{
    QMdiSubWindow *sub = subWindow();
    sub->show();
    m_workspace->setActiveSubWindow(sub);
    sub->move(0, 0);
    fitToArea();
}

void GamesWindow::catalogueChanged()
{
    m_countLabel->setText(u' ' + QString::number(m_session.gameCount()));
    m_changedNote->setVisible(m_session.emulatorChangedSinceList());
}

void GamesWindow::showSnapshotsToggled()
{
    // Only the visibility changes; the picture stays loaded while hidden.
    m_snapshot->setVisible(m_showSnapshots->isChecked());
}

void GamesWindow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    Guard::guarded([this] { loadingNotice()->hide(); });
}

void GamesWindow::showSnapshot()
{
    const QString folder = m_session.folders().snapshots;
    const GameTable &table = m_session.games();
    const int entry = m_session.selectedEntry();
    const QString name = m_session.hasCurrentCatalogue() ? table.gameName(entry) : table.at(entry).Name.text().trimmed();
    m_snapshotPath->setText(folder + u'/' + name + QStringLiteral(".png"));
    // Today's emulator saves its snapshots as <name>/0000.png; with the
    // snapshot folder empty, into its own snapshot folders.
    if (m_session.hasCurrentCatalogue() && !Platform::fileExists(m_snapshotPath->text())) {
        const QStringList saved = folder.isEmpty() ? m_session.snapshotFiles(name)
                                                   : QStringList{folder + u'/' + name + QStringLiteral("/0000.png")};
        for (const QString &file : saved) {
            if (Platform::fileExists(file)) {
                m_snapshotPath->setText(file);
                break;
            }
        }
    }

    const QString path = m_snapshotPath->text();
    const bool wanted = m_showSnapshots->isChecked();
    updatePictureKinds();
    if (wanted && pictureKind() != PictureFinder::kinds().constFirst()) {
        if (showExtrasPicture(pictureKind()))
            return;
    } else {
        if (Platform::fileExists(path) && wanted && showPicture(path))
            return;
        if (!wanted)
            return; // the picture stays as it was
        // The extras folder's snapshots stand in where the snapshot folder has none.
        if (showExtrasPicture(PictureFinder::kinds().constFirst()))
            return;
    }

    // No snapshot, or one that cannot be decoded: the placeholder, and when even
    // that fails, no picture at all.
    if (!showPicture(Platform::programDir() + QStringLiteral("/NoImage.png")))
        m_snapshot->clear();
}

bool GamesWindow::showPicture(const QString &path)
{
    // Read whole and bounded first: the decoder would read a FIFO or a
    // device as long as it gives bytes.
    SafeFile::Read file = SafeFile::readRegular(path, SafeFile::SnapshotLimit);
    if (!file.ok())
        return false;
    QBuffer buffer(&file.bytes);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    m_snapshot->setPixmap(QPixmap::fromImage(image));
    return true;
}

void GamesWindow::fitToArea()
{
    QMdiSubWindow *sub = subWindow();
    if (!sub)
        return;
    const QSize area = m_workspace->viewport()->size();
    sub->setFixedSize(classicSize().expandedTo(area));
    applyGrowth((area - baseArea()).expandedTo(QSize(0, 0)));
}

void GamesWindow::applyGrowth(QSize growth)
{
    const int dx = growth.width();
    const int dy = growth.height();
    for (auto it = m_baseGeometry.cbegin(); it != m_baseGeometry.cend(); ++it) {
        QWidget *widget = it.key();
        QRect rect = it.value();
        if (widget == m_gameList || widget == m_background) {
            rect.setSize(rect.size() + QSize(dx, dy)); // the list takes the room
        } else if (widget == m_searchBox) {
            rect.setWidth(rect.width() + dx);
        } else if (widget == m_filtersButton || widget == m_recentButton || widget == m_checkRomsButton) {
            rect.translate(dx, 0);
        } else if (widget == m_playButton || widget == m_closeButton || widget == m_totalLabel
                   || widget == m_countLabel) {
            rect.translate(dx, dy);
        } else {
            rect.translate(0, dy); // the snapshot keeps its size, so its shape
        }
        widget->setGeometry(rect);
    }
}
