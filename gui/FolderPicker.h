#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The folder picker: a drive list and a folder list. OK hands back the open
// folder, Cancel and the close box nothing. OK and Cancel only hide it; the
// close box destroys it.
class FolderPicker final : public QDialog
{
    Q_OBJECT
public:
    explicit FolderPicker(QWidget *parent);

    // Test seam: stands in for the modal run of every picker; it returns
    // the folder chosen, empty for none.
    static void setHook(std::function<QString(FolderPicker &picker)> hook);

    // Shows the picker modally; returns the folder chosen, empty for none.
    // The picker is gone afterwards, as after any modal run.
    QString choose();
    // The last answer: the folder OK took, empty after Cancel.
    const QString &chosenFolder() const { return m_chosen; }

    QString path() const { return m_path; }
    // Opens a folder in the folder list, as a double click does. A folder that
    // cannot be read is reported and the list stays where it was.
    bool openFolder(const QString &folder);
    // Opens the picker at this folder when it exists and can be read; that is
    // where it starts, not a choice (OK stays as it was).
    void startAt(const QString &folder);

    void reject() override;

public slots:
    void openSelectedDrive();
    void takeOpenFolder();
    void cancel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fillDrives();
    void selectDriveOf(const QString &folder);
    void folderChanged();

    QLabel *m_chooseLabel;
    QListWidget *m_folderList;
    QComboBox *m_driveList;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QString m_path;
    QString m_chosen;
};
