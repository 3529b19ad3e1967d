/*
 * Lays out the five folder rows and keeps their boxes and the session's folders in step.
 * showFolders copies the session into the boxes; typing, picking and offerEmulatorFolder go the
 * other way through takeOver, which refuses a folder with a double quote. Rows are addressed by
 * their position in Folders, and rowBox turns that into a box. Save and OK pass their work on by
 * signals, so saving and loading happen with whoever is connected. The window has to sit in a
 * QMdiSubWindow before showWindow or hideWindow is called.
 */
#include "gui/DirectoriesWindow.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/files/Platform.h"
#include "gui/Background.h"
#include "gui/FolderPicker.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/MessageBox.h"

#include <QLabel>
#include <QPaintEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

// A QMdiSubWindow takes its inner widget as a direct child, so the parent is the frame. The cast
// gives null while the parent is anything else.
QMdiSubWindow *DirectoriesWindow::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

// The hook belongs to FolderPicker as a whole, not to this window, so it also answers for the
// extras folder dialog's picker. An empty function brings the modal run back.
void DirectoriesWindow::setPickerHook(std::function<QString(FolderPicker &)> hook)
{
    FolderPicker::setHook(std::move(hook));
}

DirectoriesWindow::DirectoriesWindow(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("directoriesWindow"));
    setWindowTitle(QStringLiteral("Config Window"));
    setFixedSize(Layout::size(8160, 6225));

    const QFont boxFont = Layout::font(QStringLiteral("MS Sans Serif"), 13.5, Layout::Bold);
    const QFont rowLabelFont = Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold);
    const QFont dotsFont = Layout::font(QStringLiteral("MS Sans Serif"), 18, Layout::Bold);
    const QFont buttonFont = Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold);

    // Fonts are given when the window is first shown (fitCaptions): setting
    // one on a box lays its text out, which loads the font, and the window
    // usually stays hidden.
    auto label = [this](const QString &name, const QString &caption, const QFont &f) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        m_fonts.emplace_back(l, f);
        return l;
    };
    auto box = [this](const QString &name, const QFont &f) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        m_fonts.emplace_back(e, f);
        return e;
    };
    auto button = [this](const QString &name, const QString &caption, const QFont &f) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        m_fonts.emplace_back(b, f);
        b->setAutoDefault(false);
        b->setDefault(false);
        Layout::setButtonFace(b);
        return b;
    };

    // These tables and the widget arrays share one row index, and row i is position i + 1 in
    // Folders, after the emulator. Row 2 has the caption "Snap Shot:", its box is named
    // snapshotFolderEdit, and its position is 3.
    static const char *const rowCaptions[4] = {"ROMS:", "Samples:", "Snap Shot:", "Icons:"};
    static const char *const rowNames[4] = {"rom", "sample", "snapshot", "icon"};
    const auto rowObject = [](int row, const char *kind) {
        return QString::fromLatin1(rowNames[row]) + QStringLiteral("Folder") + QLatin1String(kind);
    };
    static const int rowTops[4] = {1320, 1920, 2520, 3120};

    // Created in tab order (and so stacked in it).
    m_titleLabel = label(QStringLiteral("titleLabel"), QStringLiteral("Directorys"),
                         Layout::font(QStringLiteral("Narkisim"), 27.75, Layout::Bold, 650));
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Layout::place(m_titleLabel, 2040, 120, 3975, 615);
    // A label starts 120 below the top of its box: row 0 has its box at 1320 and its label at
    // 1440.
    for (int i = 0; i < 3; ++i) {
        m_folderEdits[i] = box(rowObject(i, "Edit"), boxFont);
        Layout::place(m_folderEdits[i], 2280, rowTops[i], 5175, 495);
        m_folderLabels[i] = label(rowObject(i, "Label"), QString::fromLatin1(rowCaptions[i]), rowLabelFont);
        Layout::place(m_folderLabels[i], 480, rowTops[i] + 120, 1695, 375);
    }
    // A loop of its own, so that the three boxes are created before the three buttons, as tabOrder
    // below has them.
    for (int i = 0; i < 3; ++i) {
        m_folderButtons[i] = button(rowObject(i, "Button"), QStringLiteral("..."), dotsFont);
        Layout::place(m_folderButtons[i], 7440, rowTops[i], 615, 495);
    }
    m_saveButton = button(QStringLiteral("saveButton"), QStringLiteral("Save "), buttonFont);
    Layout::place(m_saveButton, 6240, 5280, 1455, 855);
    m_okButton = button(QStringLiteral("okButton"), QStringLiteral("OK"), buttonFont);
    Layout::place(m_okButton, 4200, 5280, 1095, 855);
    m_emulatorButton = button(QStringLiteral("emulatorFolderButton"), QStringLiteral("..."),
                              Layout::font(QStringLiteral("MS Sans Serif"), 13.5, Layout::Regular, 400));
    Layout::place(m_emulatorButton, 5040, 4440, 375, 375);
    m_emulatorEdit = box(QStringLiteral("emulatorFolderEdit"), Layout::font(QStringLiteral("MS Sans Serif"), 9.75, Layout::Bold));
    Layout::place(m_emulatorEdit, 240, 4410, 4815, 405);
    m_updateButton = button(QStringLiteral("updateGameListButton"), QStringLiteral("Update Game List"), buttonFont);
    Layout::place(m_updateButton, 480, 5280, 2655, 855);
    m_emulatorLabel = label(QStringLiteral("emulatorFolderLabel"), QStringLiteral("Choose Location of   Mame.exe   File :"),
                            Layout::font(QStringLiteral("MS Sans Serif"), 9.75, Layout::Bold));
    Layout::place(m_emulatorLabel, 360, 4080, 5295, 255);
    // The icons row stays out of the loops above because it comes last in the tab order. It
    // continues their spacing: the snapshots box is at 2520, this one 600 further down at 3120.
    m_folderEdits[3] = box(rowObject(3, "Edit"), boxFont);
    Layout::place(m_folderEdits[3], 2280, 3120, 5175, 495);
    m_folderLabels[3] = label(rowObject(3, "Label"), QString::fromLatin1(rowCaptions[3]), rowLabelFont);
    Layout::place(m_folderLabels[3], 480, 3240, 1695, 375);
    m_folderButtons[3] = button(rowObject(3, "Button"), QStringLiteral("..."), dotsFont);
    Layout::place(m_folderButtons[3], 7440, 3120, 615, 495);

    // Each label names its box for assistive technology; no access key shows.
    for (int i = 0; i < 4; ++i)
        m_folderLabels[i]->setBuddy(m_folderEdits[i]);
    m_emulatorLabel->setBuddy(m_emulatorEdit);

    // setTabOrder puts its second widget right after its first, so the pairs are linked from front
    // to back: 13 widgets make 12 calls, starting at i = 1. A new control that takes the focus has
    // to be entered here too.
    QWidget *tabOrder[] = {m_folderEdits[0], m_folderEdits[1], m_folderEdits[2], m_folderButtons[0],
                           m_folderButtons[1], m_folderButtons[2], m_saveButton, m_okButton, m_emulatorButton,
                           m_emulatorEdit, m_updateButton, m_folderEdits[3], m_folderButtons[3]};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(m_emulatorButton, &QPushButton::clicked, this, [this] { Guard::guarded([this] { pickFolder(Folders::Emulator); }); });
    for (int i = 0; i < 4; ++i) {
        // The row is captured by value, as the loop is over long before a click. Row 3 asks for
        // position Folders::Roms + 3, which rowBox turns back into m_folderEdits[3]; this needs
        // the four positions to follow one another from 1.
        connect(m_folderButtons[i], &QPushButton::clicked, this,
                [this, i] { Guard::guarded([this, i] { pickFolder(Folders::Roms + i); }); });
    }
    connect(m_saveButton, &QPushButton::clicked, this, &DirectoriesWindow::saveRequested);
    connect(m_okButton, &QPushButton::clicked, this, Guard::handler(this, &DirectoriesWindow::loadGameList));
    connect(m_updateButton, &QPushButton::clicked, this, Guard::handler(this, &DirectoriesWindow::updateGameList));

    // Typing a path is taken over like a pick, so what is saved is what is shown.
    for (int position = 0; position < Folders::Count; ++position) {
        // textEdited reports the user's own edits and not setText, so filling a box from code does
        // not come back here and write to the session again.
        connect(rowBox(position), &QLineEdit::textEdited, this, [this, position](const QString &text) {
            Guard::guarded([&] { takeOver(position, text, true); });
        });
    }
}

void DirectoriesWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The target is the picture's own 805 x 805, not the window's rectangle: the picture is drawn
    // unscaled from the top left corner, and what lies beyond the window is clipped.
    Background::paint(painter, QRect(QPoint(0, 0), Background::NaturalSize), event->rect());
}

// Fonts go on first and captions are fitted afterwards, since a caption has to be measured in the
// font it will be shown in.
void DirectoriesWindow::fitCaptions()
{
    // Measuring loads fonts, so it waits until the window is first shown.
    if (m_captionsFitted)
        return;
    m_captionsFitted = true;
    for (const auto &[widget, font] : m_fonts)
        widget->setFont(font);
    m_fonts.clear();
    for (QPushButton *b : {m_saveButton, m_okButton, m_updateButton})
        Layout::fitCaption(b, b->text(), 12);
    for (QLabel *l : {m_titleLabel, m_emulatorLabel, m_folderLabels[0], m_folderLabels[1], m_folderLabels[2],
                      m_folderLabels[3]})
        Layout::fitCaption(l, l->text(), 2);
}

void DirectoriesWindow::showWindow()
{
    // Before show(), so that the window appears with its final fonts and captions.
    fitCaptions();
    QMdiSubWindow *sub = subWindow();
    sub->show();
    sub->raise();
    sub->setFocus();
    // mdiArea() is null for a sub-window that was not added to an area.
    if (QMdiArea *area = sub->mdiArea())
        area->setActiveSubWindow(sub);
    // The outer size is set again at every opening; the border is fixed.
    sub->setFixedSize(Layout::size(8280, 6630));
}

void DirectoriesWindow::hideWindow()
{
    subWindow()->hide();
}

// Discards what the boxes held, including a refused folder that the session never took.
void DirectoriesWindow::showFolders()
{
    const Folders &folders = m_session.folders();
    for (int position = 0; position < Folders::Count; ++position)
        rowBox(position)->setText(folders[position]);
    // The boxes have new text, so a quote typed from now on is reported again.
    std::fill(std::begin(m_quoteReported), std::end(m_quoteReported), false);
}

// setText does not emit textEdited, so the session is told by hand. The box is filled first: a
// refused folder stays visible while the session keeps its former one.
void DirectoriesWindow::offerEmulatorFolder(const QString &folder)
{
    m_emulatorEdit->setText(folder);
    takeOver(Folders::Emulator, folder, false);
}

// Does not check its argument, which has to be from 0 to Folders::Count - 1. Position 4 gives
// m_folderEdits[3], the icons box.
QLineEdit *DirectoriesWindow::rowBox(int position) const
{
    return position == Folders::Emulator ? m_emulatorEdit : m_folderEdits[position - 1];
}

// Reads the boxes and not the session, because takeOver keeps a folder with a quote out of the
// session.
int DirectoriesWindow::rowShowingQuote() const
{
    for (int position = 0; position < Folders::Count; ++position) {
        if (rowBox(position)->text().contains(u'"'))
            return position;
    }
    return -1;
}

// An out-of-range position is moved to the nearest row, so the -1 of rowShowingQuote would give
// the emulator's text; test for it first.
QString DirectoriesWindow::rowText(int position) const
{
    return rowBox(std::clamp(position, 0, Folders::Count - 1))->text();
}

// The names have to stay in the order of the positions in Folders, the same order rowBox relies
// on.
QString DirectoriesWindow::rowName(int position)
{
    static const char *const names[Folders::Count] = {"emulator", "ROMS", "Samples", "Snap Shot", "Icons"};
    return QString::fromLatin1(names[std::clamp(position, 0, Folders::Count - 1)]);
}

// Returns true when the session has taken the folder. On false the session is unchanged, and what
// the box shows is up to the caller.
bool DirectoriesWindow::takeOver(int position, const QString &folder, bool typed)
{
    // The settings file ends a value at a double quote, so such a folder would
    // come back cut short. It is refused; a typed one stays in its box to be mended.
    if (folder.contains(u'"')) {
        // A picked or offered folder is reported each time, a typed one once: typing a quote
        // brings the message, the letters after it do not. Deleting the quote clears the flag
        // below, so the next one is reported again.
        if (!typed || !m_quoteReported[position]) {
            MessageBox::show(QStringLiteral("The %1 folder %2 holds a double quote (\"), which the settings file "
                                            "cannot store. Please choose a folder without one.")
                                 .arg(rowName(position), folder));
        }
        m_quoteReported[position] = typed;
        return false;
    }
    m_quoteReported[position] = false;
    m_session.setFolder(position, folder);
    return true;
}

// The position goes unchecked to rowBox and takeOver, so it has to be a valid one.
void DirectoriesWindow::pickFolder(int position)
{
    // The picker deletes itself after a modal run and the QPointer turns null, so the next click
    // makes a new one. Under a hook it lives on and is used again.
    if (!m_picker)
        m_picker = new FolderPicker(window());
    m_picker->startAt(rowBox(position)->text());
    const QString picked = m_picker->choose();
    if (picked.isEmpty())
        return;
    // The box changes once the folder is accepted; a refused pick leaves the former text standing.
    if (takeOver(position, picked, false))
        rowBox(position)->setText(picked);
}

// Asks about the session's emulator, not the box's text, which may be a refused one. Either a
// stored catalogue or old lists in the emulator's folder will do; the loading itself is left to
// the receiver of the signal.
void DirectoriesWindow::loadGameList()
{
    const QString program = m_session.emulatorProgram();
    if (CatalogueStore::exists(program) || Platform::oldListsExist(m_session.folders().emulator))
        emit gameListRequested();
    else
        MessageBox::show(QStringLiteral("You need to update Game List, Click Update Game List"));
}

// Turns away an empty box and nothing else. The signal carries no path, as accepted edits are
// already in the session.
void DirectoriesWindow::updateGameList()
{
    if (m_emulatorEdit->text().isEmpty()) {
        MessageBox::show(QStringLiteral("You Must Enter a Valid Path to Mamew.exe !!!"));
        return;
    }
    emit refreshRequested();
}
