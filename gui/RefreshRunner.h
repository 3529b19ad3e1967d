#pragma once

#include <QObject>
#include <QPointer>

class JobProgress;
class RefreshJob;
class Session;
class QWidget;

// "Update Game List": asks the configured emulator what it speaks, reads
// today's emulator's list in the background with a progress window and a way
// to cancel, and makes it the list in hand; an older emulator gets the list
// batch instead, whose lists OK or Play Game loads. One refresh at a time.
class RefreshRunner final : public QObject
{
    Q_OBJECT
public:
    // window: the main window, which holds the progress window.
    RefreshRunner(Session &session, QWidget *window);
    ~RefreshRunner() override;

    void start();
    // Ends the refresh under way, if any, keeping the list in hand.
    void cancel();
    // The refresh under way, or null.
    RefreshJob *job() const;

signals:
    // A new list arrived: the Games window is to show it.
    void catalogueArriving();

private:
    void finished();

    Session &m_session;
    QWidget *m_window;
    QPointer<RefreshJob> m_job;
    QPointer<JobProgress> m_progress;
};
