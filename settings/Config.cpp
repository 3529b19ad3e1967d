/*
 * Lets the user set the emulator folder and four others, by typing or through a picker, and puts
 * each accepted path into AppState at once. Both routes end in takeOver(), which refuses a path
 * holding a double quote and otherwise updates the setting and whatever is derived from it.
 * instance() makes the single window on first request and hands it to the main window. Position 0
 * means the emulator box and 1 to 4 mean txtDir 0 to 3; the settings, rowBox(), rowName() and
 * takeOver() all rely on that order.
 */
#include "settings/Config.h"

#include "app/AppState.h"
#include "app/Layout.h"
#include "app/MDIForm1.h"
#include "app/Module1.h"
#include "catalogue/CatalogueStore.h"
#include "settings/Form4.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// Becomes null by itself when the window is destroyed, so the next instance() makes a new one
// instead of returning a dangling pointer.
QPointer<Config> configWindow;
// When set, runs in place of the picker's modal exec(); pickDirectory() reads the result from
// AppState::PickedDir either way.
std::function<void()> pickerHook;

// Box positions in PathSettings order: the emulator box first, then txtDir 0-3.
enum Row { EmulatorRow = 0, RomRow, SampleRow, SnapRow, IconRow };

} // namespace

Config *Config::instance()
{
    if (!configWindow) {
        auto *window = new Config;
        MDIForm1::instance()->addChildWindow(window);
        configWindow = window;
        // Whenever the window is made, it shows the directories in force.
        window->ShowPathSettings();
    }
    return configWindow;
}

// Unlike instance(), this creates nothing and returns null while there is no window.
Config *Config::existing()
{
    return configWindow;
}

QMdiSubWindow *Config::subWindow() const
{
    // Null while the parent is not a subwindow, as in the constructor, which sets no parent.
    // ShowWindow() and HideWindow() rely on the window having been added by instance().
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void Config::SetPickerHook(std::function<void()> hook)
{
    pickerHook = std::move(hook);
}

Config::Config()
{
    setObjectName(QStringLiteral("Config"));
    setWindowTitle(QStringLiteral("Config Window"));
    setFixedSize(Layout::size(8160, 6225));

    const QFont boxFont = Layout::font(QStringLiteral("MS Sans Serif"), 13.5, Layout::Bold);
    const QFont rowLabelFont = Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold);
    const QFont dotsFont = Layout::font(QStringLiteral("MS Sans Serif"), 18, Layout::Bold);
    const QFont buttonFont = Layout::font(QStringLiteral("MS Sans Serif"), 12, Layout::Bold);

    // Fonts are given when the window is first shown (applyFonts): setting one
    // on a box lays its text out, which loads the font, and the window
    // usually stays hidden.
    auto label = [this](const char *name, const QString &caption, const QFont &f) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        m_fonts.emplace_back(l, f);
        return l;
    };
    auto box = [this](const QString &name, const QFont &f) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        m_fonts.emplace_back(e, f);
        return e;
    };
    auto button = [this](const char *name, const QString &caption, const QFont &f) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        m_fonts.emplace_back(b, f);
        // With both flags off, no button claims the Enter key as a dialog's default.
        b->setAutoDefault(false);
        b->setDefault(false);
        Layout::setButtonFace(b);
        return b;
    };

    // Created in tab order.
    Label1 = label("Label1", QStringLiteral("Directorys"), Layout::font(QStringLiteral("Narkisim"), 27.75, Layout::Bold, 650));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Layout::place(Label1, 2040, 120, 3975, 615);

    static const char *const rowCaptions[4] = {"ROMS:", "Samples:", "Snap Shot:", "Icons:"};
    static const int rowTops[4] = {1320, 1920, 2520, 3120};
    // Only the first three rows are made here; the icon row follows further down, in its place in
    // the tab order.
    for (int i = 0; i < 3; ++i) {
        txtDir[i] = box(QStringLiteral("txtDir_%1").arg(i), boxFont);
        Layout::place(txtDir[i], 2280, rowTops[i], 5175, 495);
        lblDir[i] = label("lblDir", QString::fromLatin1(rowCaptions[i]), rowLabelFont);
        // Replaces the shared name given by label(), so that each row's label can be found by its
        // own.
        lblDir[i]->setObjectName(QStringLiteral("lblDir_%1").arg(i));
        // Starting 120 lower and being 120 shorter, the label ends level with its box: in the
        // first row 1440 + 375 and 1320 + 495 both give 1815.
        Layout::place(lblDir[i], 480, rowTops[i] + 120, 1695, 375);
    }
    cmdDirRom = button("cmdDirRom", QStringLiteral("..."), dotsFont);
    Layout::place(cmdDirRom, 7440, 1320, 615, 495);
    cmdDirSam = button("cmdDirSam", QStringLiteral("..."), dotsFont);
    Layout::place(cmdDirSam, 7440, 1920, 615, 495);
    cmdDirSnap = button("cmdDirSnap", QStringLiteral("..."), dotsFont);
    Layout::place(cmdDirSnap, 7440, 2520, 615, 495);
    cmdSave = button("cmdSave", QStringLiteral("Save "), buttonFont);
    Layout::place(cmdSave, 6240, 5280, 1455, 855);
    cmdOK = button("cmdOK", QStringLiteral("OK"), buttonFont);
    Layout::place(cmdOK, 4200, 5280, 1095, 855);
    cmdFileName = button("cmdFileName", QStringLiteral("..."), Layout::font(QStringLiteral("MS Sans Serif"), 13.5, Layout::Regular, 400));
    Layout::place(cmdFileName, 5040, 4440, 375, 375);
    txtFileName = box(QStringLiteral("txtFileName"), Layout::font(QStringLiteral("MS Sans Serif"), 9.75, Layout::Bold));
    Layout::place(txtFileName, 240, 4410, 4815, 405);
    Command1 = button("Command1", QStringLiteral("Update Game List"), buttonFont);
    Layout::place(Command1, 480, 5280, 2655, 855);
    Label2 = label("Label2", QStringLiteral("Choose Location of   Mame.exe   File :"),
                   Layout::font(QStringLiteral("MS Sans Serif"), 9.75, Layout::Bold));
    Layout::place(Label2, 360, 4080, 5295, 255);
    txtDir[3] = box(QStringLiteral("txtDir_3"), boxFont);
    Layout::place(txtDir[3], 2280, 3120, 5175, 495);
    lblDir[3] = label("lblDir_3", QString::fromLatin1(rowCaptions[3]), rowLabelFont);
    Layout::place(lblDir[3], 480, 3240, 1695, 375);
    cmdDirIcon = button("cmdDirIcon", QStringLiteral("..."), dotsFont);
    Layout::place(cmdDirIcon, 7440, 3120, 615, 495);

    // Each label names its box for assistive technology; no access key shows.
    for (int i = 0; i < 4; ++i)
        lblDir[i]->setBuddy(txtDir[i]);
    Label2->setBuddy(txtFileName);

    QWidget *tabOrder[] = {txtDir[0], txtDir[1], txtDir[2], cmdDirRom, cmdDirSam, cmdDirSnap,
                           cmdSave, cmdOK, cmdFileName, txtFileName, Command1, txtDir[3], cmdDirIcon};
    // Each call links one neighbouring pair, so the pairs must be set from first to last for the
    // chain to hold.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(cmdFileName, &QPushButton::clicked, this, Module1::Handler(this, &Config::cmdFileName_Click));
    connect(cmdDirRom, &QPushButton::clicked, this, Module1::Handler(this, &Config::cmdDirRom_Click));
    connect(cmdDirSam, &QPushButton::clicked, this, Module1::Handler(this, &Config::cmdDirSam_Click));
    connect(cmdDirSnap, &QPushButton::clicked, this, Module1::Handler(this, &Config::cmdDirSnap_Click));
    connect(cmdDirIcon, &QPushButton::clicked, this, Module1::Handler(this, &Config::cmdDirIcon_Click));
    connect(cmdSave, &QPushButton::clicked, this, Module1::Handler(this, &Config::cmdSave_Click));
    connect(cmdOK, &QPushButton::clicked, this, Module1::Handler(this, &Config::cmdOK_Click));
    connect(Command1, &QPushButton::clicked, this, Module1::Handler(this, &Config::Command1_Click));

    // Typing a path is taken over like a pick, so what is saved is what is shown.
    QLineEdit *rowBoxes[PathSettings::Count] = {txtFileName, txtDir[0], txtDir[1], txtDir[2], txtDir[3]};
    for (int position = 0; position < PathSettings::Count; ++position) {
        // textEdited fires for the user's typing but not for setText(), so filling a box from code
        // does not run takeOver() again. The position is captured by value because the loop
        // variable is gone when the signal arrives.
        connect(rowBoxes[position], &QLineEdit::textEdited, this, [this, position](const QString &text) {
            Module1::Guarded([&] { takeOver(position, text, true); });
        });
    }
}

void Config::paintEvent(QPaintEvent *)
{
    // Drawn in place from the resources: nothing is decoded or copied.
    QPainter painter(this);
    painter.drawImage(0, 0, Layout::backgroundImage());
}

void Config::fitCaptions()
{
    // Measuring loads fonts, so it waits until the window is first shown.
    if (m_captionsFitted)
        return;
    m_captionsFitted = true;
    for (const auto &[widget, font] : m_fonts)
        widget->setFont(font);
    m_fonts.clear();
    // The captions are fitted only after the loop above has set the fonts, since their width
    // depends on them.
    for (QPushButton *b : {cmdSave, cmdOK, Command1})
        Layout::fitCaption(b, b->text(), 12);
    for (QLabel *l : {Label1, Label2, lblDir[0], lblDir[1], lblDir[2], lblDir[3]})
        Layout::fitCaption(l, l->text(), 2);
}

void Config::ShowWindow()
{
    // Comes before show(), so the window first appears with its fonts and fitted captions in
    // place.
    fitCaptions();
    QMdiSubWindow *sub = subWindow();
    sub->show();
    sub->raise();
    sub->setFocus();
    MDIForm1::instance()->mdiArea()->setActiveSubWindow(sub);
    // The outer size is set again at every opening; the border is fixed.
    sub->setFixedSize(Layout::size(8280, 6630));
}

void Config::HideWindow()
{
    subWindow()->hide();
}

void Config::ShowPathSettings()
{
    const PathSettings &paths = AppState::PathSettings;
    txtFileName->setText(paths.MamePath);
    // Index 0 of the settings is the emulator folder, so each box reads one further on: txtDir[3]
    // shows paths[4], the icon folder.
    for (int i = 0; i < 4; ++i)
        txtDir[i]->setText(paths[i + 1]);
    // The boxes now show the stored paths, so a quote typed from here on is reported afresh.
    std::fill(std::begin(m_quoteReported), std::end(m_quoteReported), false);
}

void Config::OfferEmulatorFolder(const QString &folder)
{
    txtFileName->setText(folder);
    // takeOver() changes only AppState, which is why the box is filled separately above.
    takeOver(EmulatorRow, folder, false);
}

QLineEdit *Config::rowBox(int position) const
{
    return position == EmulatorRow ? txtFileName : txtDir[position - 1];
}

// Looks at the boxes and not at the settings, because a refused typed path exists only in its box.
// The lowest position wins: with quotes in Samples and Icons the result is 2; with none it is -1.
int Config::rowShowingQuote() const
{
    for (int position = 0; position < PathSettings::Count; ++position) {
        if (rowBox(position)->text().contains(u'"'))
            return position;
    }
    return -1;
}

QString Config::rowName(int position)
{
    static const char *const names[PathSettings::Count] = {"emulator", "ROMS", "Samples", "Snap Shot", "Icons"};
    // A position out of range gets the nearest name: -1 gives "emulator" and 9 gives "Icons".
    return QString::fromLatin1(names[std::clamp(position, 0, PathSettings::Count - 1)]);
}

// Returns whether the path was accepted; on refusal AppState keeps its previous value. The
// position must lie within 0 to PathSettings::Count - 1, as it is used as an index unchecked.
bool Config::takeOver(int position, const QString &directory, bool typed)
{
    // The settings file ends a value at a double quote, so such a folder would
    // come back cut short. It is refused; a typed one stays in its box to be mended.
    if (directory.contains(u'"')) {
        // Typing calls this at every keystroke, so a typed quote is reported once: after a"b the
        // message comes at the quote and the b is silent, until the text is free of quotes again.
        // A picked folder is reported each time.
        if (!typed || !m_quoteReported[position]) {
            Module1::MsgBox(QStringLiteral("The %1 folder %2 holds a double quote (\"), which the settings file "
                                           "cannot store. Please choose a folder without one.")
                                .arg(rowName(position), directory));
        }
        // A refused pick leaves the mark off, so a quote typed afterwards is still reported.
        m_quoteReported[position] = typed;
        return false;
    }
    m_quoteReported[position] = false;
    AppState::PathSettings[position] = directory;
    // The emulator, ROM and sample folders each have a second value in AppState that must change
    // with the setting, or the two would disagree. Snap Shot and Icons have none here and fall to
    // the default.
    switch (position) {
    case EmulatorRow:
        AppState::MameDir = directory;
        break;
    case RomRow:
        AppState::RomPathArg = AppState::romPathArgFor(directory);
        break;
    case SampleRow:
        AppState::SamplePathArg = AppState::samplePathArgFor(directory);
        break;
    default:
        break;
    }
    return true;
}

void Config::pickDirectory(int position)
{
    QLineEdit *target = position == EmulatorRow ? txtFileName : txtDir[position - 1];
    Form4 *picker = Form4::instance();
    picker->StartAt(target->text());
    if (pickerHook)
        pickerHook();
    else
        picker->exec();
    // An empty result means no folder was picked; box and setting stay as they were.
    if (AppState::PickedDir.isEmpty())
        return;
    const QString picked = AppState::PickedDir;
    // The box changes only once the folder is accepted, so after a refused pick it still shows its
    // former text.
    if (takeOver(position, picked, false))
        rowBox(position)->setText(picked);
}

void Config::cmdFileName_Click() { pickDirectory(EmulatorRow); }
void Config::cmdDirRom_Click() { pickDirectory(RomRow); }
void Config::cmdDirSam_Click() { pickDirectory(SampleRow); }
void Config::cmdDirSnap_Click() { pickDirectory(SnapRow); }
void Config::cmdDirIcon_Click() { pickDirectory(IconRow); }

void Config::cmdSave_Click()
{
    MDIForm1::instance()->mnuSave_Click();
}

void Config::cmdOK_Click()
{
    // When a catalogue exists for the current emulator program, the two text files below are not
    // looked at.
    if (CatalogueStore::exists(AppState::emulatorProgram())) {
        // The window closes only if the load succeeds.
        if (ListLoad())
            HideWindow();
        return;
    }
    const bool details = Module1::FileExists(AppState::MameDir + QStringLiteral("/gamedet.txt"));
    const bool games = Module1::FileExists(AppState::MameDir + QStringLiteral("/games.txt"));
    // Both files are needed: with games.txt alone, the user is asked to update the list and the
    // window stays open.
    if (details && games) {
        // A load that failed was reported; the window stays so the user can mend it.
        if (ListLoad())
            HideWindow();
    } else {
        Module1::MsgBox(QStringLiteral("You need to update Game List, Click Update Game List"));
    }
}
