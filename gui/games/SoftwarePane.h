#pragma once

#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareList.h"
#include "gui/games/SoftwareListModel.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>

class ListSoftwareJob;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTreeView;
class SearchableList;
class Session;
class SoftwareAuditRunner;

// The Software tab: the chosen system's software, every entry of every
// software list the machine names, with its own search box; Let's Play,
// Enter or a double click starts the highlighted one on the system shown.
// It follows the chosen machine a moment after the choice settles, so that
// holding an arrow key down reads no list; with no system chosen, or one
// without lists, it is empty and offers nothing to start. Lists come from the
// cache beside the catalogue, the hash files, or the emulator when its hash
// folder cannot be read. Below the list, the highlighted software's history
// from the extras folder takes the height the list leaves. Once a list is in,
// each software's sets are checked by the same worker, and the verdict shows
// in its own column; whatever it says, the software can be started.
class SoftwarePane final : public QWidget
{
    Q_OBJECT
public:
    // How long the choice of a game must settle before its software is read.
    static constexpr int FollowDelayMs = 150;

    SoftwarePane(Session &session, QWidget *parent);
    ~SoftwarePane() override;

    // The system whose software is shown; empty when none.
    const QString &system() const { return m_system.machine; }
    QTreeView *list() const { return m_list; }
    QLineEdit *searchBox() const { return m_searchBox; }
    QLabel *notes() const { return m_notes; }
    // The highlighted software's history (hidden when it has none).
    QTextBrowser *history() const { return m_history; }
    QPushButton *playButton() const { return m_playButton; }
    int rowCount() const;
    // The software of a row shown, with its list, or null.
    const Software *softwareAt(int row, QString *list = nullptr) const;

    // Shows this system's software read from these folders (null: none),
    // read here and now.
    void showSystem(const SystemSoftware *system, const QStringList &folders);
    // The same, read by a worker; the tab says so meanwhile.
    void readSystem(const SystemSoftware &system, const QStringList &folders);

public slots:
    // Shows the software of the machine chosen now.
    void followSelection();
    // Starts the highlighted software on the system.
    void playCurrent();
    void toggleFavourite();

private:
    // What reading a system's lists gives, made whole off the window's thread.
    struct Loaded {
        SystemSoftware system;
        SoftwareListModel::Prepared prepared;
        QStringList problems;
        QStringList askEmulatorFor; // lists the hash folder could not give
        static Loaded from(const SystemSoftware &system, std::vector<SoftwareCatalogue::ListLoad> &&loads);
    };
    void showLoaded(Loaded &&loaded, const QString &note = {});
    void selectionChanged();
    void rowChanged();
    void askEmulator(const QStringList &lists);
    void updateNotes();
    void updateCount();
    void showHistory(const QString &list, const Software *software);

    Session &m_session;
    SoftwareListModel *m_model;
    SoftwareAuditRunner *m_audits;
    QLineEdit *m_searchBox;
    QTreeView *m_list;
    SearchableList *m_keys;
    QLabel *m_count;
    QLabel *m_notes;
    QLabel *m_rowNote;
    QTextBrowser *m_history;
    QPushButton *m_playButton;
    QAction *m_favouriteAction;
    QTimer m_follow;
    SystemSoftware m_system;
    QStringList m_problems;
    QPointer<ListSoftwareJob> m_job;
    QThreadPool m_readers;
    // Counts the systems asked for; a reading for an older one is dropped.
    std::atomic<quint64> m_reading{0};
};
