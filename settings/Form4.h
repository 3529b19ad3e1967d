#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The directory picker: a drive list and a folder list; OK hands back the open
// folder in AppState::PickedDir, Cancel and the close box the empty text.
class Form4 final : public QDialog
{
public:
    // Created at the first use; OK and Cancel only hide it, the close box destroys it.
    static Form4 *instance();
    static Form4 *existing();

    QString path() const { return m_path; }
    // Opens a folder in the folder list, as a double click does. A folder that
    // cannot be read is reported and the list stays where it was.
    bool OpenFolder(const QString &folder);
    // Opens the picker at this folder when it exists and can be read; that is
    // where it starts, not a choice (OK stays as it was).
    void StartAt(const QString &folder);

    void Drive1_Change();
    void Dir1_Change();
    void cmdOK_Click();
    void cmdCancel_Click();

    QLabel *Label1;
    QListWidget *Dir1;
    QComboBox *Drive1;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Form4();
    void fillDrives();
    void selectDriveOf(const QString &folder);
    void Dir1_DoubleClick(QListWidgetItem *item);

    QString m_path;
    QPixmap m_background;
};
