#pragma once

#include "core/software/SoftwareList.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class ListSoftwareJob;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class Session;
class SoftwareModel;

// The chosen system's software: every entry of every software list the
// machine names, with title, year, publisher and list, its own search box,
// and Let's Play, Enter or a double click to start one on the system. It
// follows the Games window's choice a moment after it settles, so that
// holding an arrow key down reads no list; lists come from the cache beside
// the catalogue, from the hash files, or from the emulator when its hash
// folder cannot be read.
class SoftwarePanel final : public QWidget
{
    Q_OBJECT
public:
    // How long the choice of a game must settle before its software is read.
    static constexpr int FollowDelayMs = 150;

    explicit SoftwarePanel(Session &session, QWidget *parent = nullptr);
    ~SoftwarePanel() override;

    // Shows this system's software read from these folders (null: none).
    void showSystem(const SystemSoftware *system, const QStringList &folders);
    // The system whose software is shown; empty when none.
    const QString &system() const { return m_system.machine; }

    QTreeView *list() const { return m_list; }
    QLineEdit *searchBox() const { return m_searchBox; }
    QLabel *notes() const { return m_notes; }
    int rowCount() const;
    // The software of a row shown, with its list, or null.
    const Software *softwareAt(int row, QString *list = nullptr) const;

public slots:
    // Shows the software of the game chosen now.
    void followSelection();
    void setSearch(const QString &text);
    // Starts the highlighted software on the system.
    void playCurrent();
    void toggleFavourite();

signals:
    // The chosen machine names software lists (show the panel) or not (hide it).
    void wanted(bool show);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void askEmulator(const QStringList &lists);
    void updateNotes();
    void updateCount();

    Session &m_session;
    SoftwareModel *m_model;
    QLineEdit *m_searchBox;
    QTreeView *m_list;
    QLabel *m_count;
    QLabel *m_notes;
    QLabel *m_rowNote;
    QPushButton *m_playButton;
    QAction *m_favouriteAction;
    QTimer m_follow;
    SystemSoftware m_system;
    QStringList m_problems;
    QPointer<ListSoftwareJob> m_job;
};
