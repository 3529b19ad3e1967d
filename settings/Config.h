#pragma once

#include "catalogue/CatalogueStore.h"

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QProgressDialog;
class QPushButton;
class RefreshJob;

// The Directories window: the five directories, each with its "..." picker
// button, and Save, OK and Update Game List.
class Config final : public QWidget
{
public:
    // The one window object: created (hidden, inside the main window) at the
    // first reference; its close box destroys it.
    static Config *instance();
    static Config *existing();
    ~Config() override;

    QMdiSubWindow *subWindow() const;

    // Shows the window modeless (bringing it to the front) at its outer size.
    void ShowWindow();
    void HideWindow();
    // Writes PathSettings into the five boxes.
    void ShowPathSettings();
    // Puts a folder into the emulator box as if the user had typed it.
    void OfferEmulatorFolder(const QString &folder);

    // The first row (PathSettings order) whose box shows a double quote, or -1.
    int rowShowingQuote() const;
    // How messages name a row's folder: "emulator", "ROMS", "Samples" ...
    static QString rowName(int position);

    void cmdFileName_Click();
    void cmdDirRom_Click();
    void cmdDirSam_Click();
    void cmdDirSnap_Click();
    void cmdDirIcon_Click();
    void cmdSave_Click();
    void cmdOK_Click();
    void Command1_Click();

    // Loads the configured emulator's catalogue into the game table and the
    // Games window: the stored one of today's emulator when there is one, else
    // the emulator's two list files. Returns whether a new list was loaded.
    bool ListLoad();
    // Puts a catalogue of today's emulator into the table and the list.
    void InstallCatalogue(CatalogueStore::Stored &&catalogue);
    // A catalogue refresh in progress (today's emulator), or null.
    RefreshJob *refreshJob() const { return m_refresh; }

    // The loader's working values, kept after a load.
    QString ListFile;
    QString ListLine;
    int QuotePos = 0;

    QLabel *Label1;
    QLineEdit *txtDir[4];
    QLabel *lblDir[4];
    QPushButton *cmdDirRom;
    QPushButton *cmdDirSam;
    QPushButton *cmdDirSnap;
    QPushButton *cmdSave;
    QPushButton *cmdOK;
    QPushButton *cmdFileName;
    QLineEdit *txtFileName;
    QPushButton *Command1;
    QLabel *Label2;
    QPushButton *cmdDirIcon;

    // Test seam: stands in for showing the picker modally; it leaves its answer
    // in AppState::PickedDir as the picker would.
    static void SetPickerHook(std::function<void()> hook);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Config();
    void fitCaptions();
    void pickDirectory(int position);
    bool takeOver(int position, const QString &directory, bool typed);
    QLineEdit *rowBox(int position) const;

    void refreshFinished();

    RefreshJob *m_refresh = nullptr;
    QProgressDialog *m_progress = nullptr;
    // Each control's font, until the window is first shown.
    std::vector<std::pair<QWidget *, QFont>> m_fonts;
    bool m_captionsFitted = false;
    // Whether a row's typed quote was already reported, so that every further
    // keystroke does not bring the box back.
    bool m_quoteReported[5] = {};
};
