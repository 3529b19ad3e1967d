/*
 * Builds the window in which a game is picked and started, and lets one of it exist at a time.
 * Rows travel from GameListModel through GameListProxy into the tree view, so an index taken from
 * the tree belongs to the proxy and not to the table. The constructor lays out the controls and
 * makes GamesView last, since that object adds to them and drives the list. instance() then puts
 * the window into the main window's area and runs Form_Load(), which needs the connections the
 * constructor made.
 */
#include "browser/Games.h"

#include "app/AppState.h"
#include "app/Layout.h"
#include "app/MDIForm1.h"
#include "app/Module1.h"
#include "browser/GameListProxy.h"
#include "browser/GamesView.h"
#include "browser/Loading.h"
#include "catalogue/GameListModel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

namespace {
// Turns null by itself when the window is destroyed, which is how instance() knows to build
// another.
QPointer<Games> gamesWindow;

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
    // The picture is kept in device pixels and fetched again when that size no longer fits. A
    // label of 200 by 100 at ratio 1.5 asks for 300 by 150; marked with 1.5, that picture draws at
    // 200 by 100 again.
    void paintEvent(QPaintEvent *) override
    {
        const QRect area = contentsRect();
        const qreal ratio = devicePixelRatio();
        const QSize size = area.size() * ratio;
        if (m_picture.size() != size) {
            m_picture = Layout::scaledBackground(size);
            // Setting a ratio detaches the image from the shared one, so at ratio 1 the step is
            // skipped and the data stays shared.
            if (ratio != 1)
                m_picture.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        painter.drawImage(area.topLeft(), m_picture);
    }

private:
    QImage m_picture;
};
} // namespace

// Must not be reached from the constructors of Games or GamesView: the pointer is still null then,
// and a second window would be built.
Games *Games::instance()
{
    if (!gamesWindow) {
        auto *window = new Games;
        MDIForm1::instance()->addChildWindow(window);
        // Set before Form_Load(), so that code run from there gets this same window from
        // instance().
        gamesWindow = window;
        window->Form_Load();
    }
    return gamesWindow;
}

// Null before the first instance() and after the window is destroyed; asking never builds one.
Games *Games::existing()
{
    return gamesWindow;
}

// Null while the window has no sub-window around it, as during its constructor;
// GamesView::fitToArea() checks for that.
QMdiSubWindow *Games::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

// The proxy is built from the model, so m_model has to stay declared before m_proxy: members are
// initialised in the order of declaration.
Games::Games() : m_model(new GameListModel(this)), m_proxy(new GameListProxy(m_model, this))
{
    setObjectName(QStringLiteral("Games"));
    setWindowTitle(QStringLiteral("Mame Games. Choose And Play :-)"));
    setFocusPolicy(Qt::ClickFocus);
    resize(Layout::size(10800, 7890));

    const QFont bigButton = Layout::font(QStringLiteral("MS Sans Serif"), 13.5, Layout::Bold | Layout::Italic);

    // Below every other control.
    BackImage = new BackgroundLabel(this);
    BackImage->setObjectName(QStringLiteral("BackImage"));
    Layout::place(BackImage, -1200, -240, 13005, 8775);

    cmdRun = new QPushButton(QStringLiteral("Let's Play"), this);
    cmdRun->setObjectName(QStringLiteral("cmdRun"));
    cmdRun->setFont(bigButton);
    // No game is selected yet. GamesView also reads this state: a click on the current row selects
    // it again while the button is off.
    cmdRun->setEnabled(false);
    Layout::place(cmdRun, 6960, 5160, 1695, 975);

    // Holds the snapshot path; kept out of sight, it would cover the picture's top edge.
    Text1 = new QLineEdit(QStringLiteral("Text1"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Layout::place(Text1, 240, 3960, 10335, 285);
    Text1->hide();

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold));
    lblCount->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Layout::place(lblCount, 8880, 4800, 975, 375);

    lstRoms = new QTreeView(this);
    lstRoms->setObjectName(QStringLiteral("lstRoms"));
    lstRoms->setFont(Layout::font(QStringLiteral("Tempus Sans ITC"), 9.75, Layout::Bold));
    // Set before the model gives the header its sections, so that they are
    // not laid out (and measured) once more for nothing.
    lstRoms->header()->setSectionsMovable(false);
    // The columns keep the widths given below: 6612 + 802 + 2504 = 9918 of the list's 10455.
    lstRoms->header()->setStretchLastSection(false);
    lstRoms->setModel(m_proxy);
    lstRoms->setRootIsDecorated(false);
    lstRoms->setItemsExpandable(false);
    // One row's height is used for all of them, which saves measuring thousands; no row may need
    // more than the others.
    lstRoms->setUniformRowHeights(true);
    // Sorting goes through GamesView::sortBy(), which keeps the selected game highlighted; the
    // view's own sorting would reorder the rows without that step.
    lstRoms->setSortingEnabled(false);
    lstRoms->setAllColumnsShowFocus(true);
    lstRoms->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstRoms->setSelectionMode(QAbstractItemView::SingleSelection);
    lstRoms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstRoms->setColumnWidth(0, Layout::px(6612));
    lstRoms->setColumnWidth(1, Layout::px(802));
    lstRoms->setColumnWidth(2, Layout::px(2504));
    QPalette listPalette = lstRoms->palette();
    listPalette.setBrush(QPalette::Base, QBrush(Layout::listBackground()));
    lstRoms->setPalette(listPalette);
    Layout::place(lstRoms, 120, 120, 10455, 3735);

    chmPics = new QCheckBox(QStringLiteral("Show Snap Shots"), this);
    chmPics->setObjectName(QStringLiteral("chmPics"));
    chmPics->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 9.75, Layout::Bold));
    Layout::place(chmPics, 5160, 4560, 2175, 375);

    lblTotal = new QLabel(QStringLiteral("Total Games"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setFont(Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold | Layout::Underline));
    lblTotal->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Layout::place(lblTotal, 8520, 4320, 1695, 375);

    cmdQuit = new QPushButton(QStringLiteral("Close Quarnel"), this);
    cmdQuit->setObjectName(QStringLiteral("cmdQuit"));
    cmdQuit->setFont(bigButton);
    Layout::place(cmdQuit, 6960, 6360, 1695, 975);

    PNGView = new QLabel(this);
    PNGView->setObjectName(QStringLiteral("PNGView"));
    PNGView->setScaledContents(true);
    Layout::place(PNGView, 120, 3960, 4695, 3975);

    lblChanged = new QLabel(QStringLiteral("The emulator has changed since this list was made. "
                                           "Update Game List brings it up to date."), this);
    lblChanged->setObjectName(QStringLiteral("lblChanged"));
    lblChanged->setWordWrap(true);
    lblChanged->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Layout::place(lblChanged, 8760, 5280, 1935, 2160);
    lblChanged->hide();

    for (QPushButton *button : {cmdRun, cmdQuit})
        Layout::fitCaption(button, button->text(), 12);
    Layout::fitCaption(chmPics, chmPics->text(), 24);

    setTabOrder(cmdRun, Text1);
    setTabOrder(Text1, lstRoms);
    setTabOrder(lstRoms, chmPics);
    setTabOrder(chmPics, cmdQuit);

    // Form_Load() relies on this connection: the box starts unchecked, so ticking it there is a
    // change and sends the signal.
    connect(chmPics, &QCheckBox::stateChanged, this, Module1::Handler(this, &Games::chmPics_Click));
    connect(cmdQuit, &QPushButton::clicked, this, Module1::Handler(this, &Games::cmdQuit_Click));
    connect(cmdRun, &QPushButton::clicked, this, Module1::Handler(this, &Games::cmdRun_Click));
    // The list's selection, play, search, filters and sorting.
    m_view = new GamesView(this);
}

// Needs the sub-window that instance() provides. GamesView ignores resizes of the area while the
// sub-window is hidden, so the size is brought up to date here.
void Games::ShowPlaced()
{
    QMdiSubWindow *sub = subWindow();
    sub->show();
    MDIForm1::instance()->mdiArea()->setActiveSubWindow(sub);
    sub->move(0, 0);
    m_view->fitToArea();
}

void Games::ShowEmulatorChanged(bool changed)
{
    lblChanged->setVisible(changed);
}

// Runs once for each window built, so these switches go back to the same values whenever the
// window is made afresh, replacing what they held.
void Games::Form_Load()
{
    AppState::SwitchAutoFrameSkip = QStringLiteral(" -afs");
    AppState::SwitchTripleBuffer = QStringLiteral(" -notb");
    AppState::SwitchDirectDraw = QStringLiteral(" -nodd");
    AppState::SwitchScanLines = QStringLiteral(" -nosl");
    AppState::SwitchResolution = QStringLiteral(" -noswitchres");
    AppState::SwitchColorDepth = QStringLiteral(" -noswitchbpp");
    chmPics->setChecked(true); // runs chmPics_Click
}

void Games::chmPics_Click()
{
    // Only the visibility changes; the picture stays loaded while hidden.
    PNGView->setVisible(chmPics->isChecked());
}

void Games::cmdQuit_Click()
{
    MDIForm1::QuitProgram();
}

void Games::Form_GotFocus()
{
    Loading::instance()->hide();
}

// Reached when the window itself takes the focus, as after a click on its background; a click on
// the list gives the focus to the list instead.
void Games::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    Module1::Guarded([this] { Form_GotFocus(); });
}
