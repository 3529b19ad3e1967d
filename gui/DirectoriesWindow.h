#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class FolderPicker;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class Session;

// The Directories window: the five folders, each with its "..." picker
// button, and Save, OK and Update Game List.
class DirectoriesWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit DirectoriesWindow(Session &session, QWidget *parent = nullptr);

    QMdiSubWindow *subWindow() const;

    // Shows the window modeless (bringing it to the front) at its outer size.
    void showWindow();
    void hideWindow();
    // Writes the session's folders into the five boxes.
    void showFolders();
    // Puts a folder into the emulator box as if the user had typed it.
    void offerEmulatorFolder(const QString &folder);

    // The first row (settings file order) whose box shows a double quote, or -1.
    int rowShowingQuote() const;
    QString rowText(int position) const;
    // How messages name a row's folder: "emulator", "ROMS", "Samples" ...
    static QString rowName(int position);

    // Test seam: stands in for showing the picker modally; it returns the
    // folder chosen, empty for none.
    static void setPickerHook(std::function<QString(FolderPicker &picker)> hook);

public slots:
    void pickFolder(int position);
    void loadGameList();
    // Update Game List: asks for a refresh once the emulator box is filled.
    void updateGameList();

signals:
    void saveRequested();
    // OK found a list to load.
    void gameListRequested();
    // Update Game List was pressed with an emulator folder given.
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitCaptions();
    bool takeOver(int position, const QString &folder, bool typed);
    QLineEdit *rowBox(int position) const;

    Session &m_session;
    QLabel *m_titleLabel;
    QLineEdit *m_emulatorEdit;
    QLabel *m_emulatorLabel;
    QPushButton *m_emulatorButton;
    // The ROMs, samples, snapshots and icons rows.
    QLineEdit *m_folderEdits[4];
    QLabel *m_folderLabels[4];
    QPushButton *m_folderButtons[4];
    QPushButton *m_saveButton;
    QPushButton *m_okButton;
    QPushButton *m_updateButton;
    QPointer<FolderPicker> m_picker;

    // Each control's font, until the window is first shown.
    std::vector<std::pair<QWidget *, QFont>> m_fonts;
    bool m_captionsFitted = false;
    // Whether a row's typed quote was already reported, so that every further
    // keystroke does not bring the box back.
    bool m_quoteReported[5] = {};
};
