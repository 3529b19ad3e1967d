#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class JobProgress;
class QProgressDialog;
class QWidget;
class RomCheckJob;
class Session;

// "Check ROMs": has today's emulator check every ROM set in the background,
// shows how far it has got with a way to cancel, then marks each game good,
// incomplete or missing and keeps the marks with the stored catalogue. A check
// that fails changes no mark. It belongs to the main window, so closing the
// Games window neither ends a check nor loses its result.
class RomCheckRunner final : public QObject
{
    Q_OBJECT
public:
    // window: the main window, which holds the progress window.
    RomCheckRunner(Session &session, QWidget *window);

    // Only today's emulator can check sets.
    bool available() const;
    void start();

    // The check under way, if any, and its progress window.
    RomCheckJob *job() const;
    QProgressDialog *progressWindow() const;

private:
    void showProgress(int setsReported, const QString &lastName);
    void jobFinished();

    Session &m_session;
    QWidget *m_window;
    QPointer<RomCheckJob> m_job;
    QPointer<JobProgress> m_progress;
    // Each game's place in the catalogue, which is also the order the
    // emulator checks them in: the last set reported tells how far it got.
    QHash<QString, int> m_positions;
    int m_checked = 0;
};
