#pragma once

#include "core/RuntimeError.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTimer;

// Runs the batch file: writes the command line into it and starts the command
// interpreter on it, detached, so that a game outlives Quarnel and nothing is
// waited for. The interpreter keeps the emulator's error output and exit
// status in the config folder; a run that ends with a non-zero status is
// reported in the emulator's own words. A game that runs shows nothing.
class BatchRunner final : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Game, Refresh };

    struct RunFiles {
        QString errors; // the emulator's error output
        QString status; // written when the run ends: its exit status
    };

    explicit BatchRunner(QObject *parent = nullptr);

    // Writes text + CR LF into the batch file and starts the interpreter on
    // it. Returns the failure when the file could not be written or the
    // interpreter not started; the run is then not watched.
    std::optional<RuntimeError> run(const QString &text, Kind kind = Kind::Game);
    // The number of the run that run() started last; runEnded() names it.
    quint64 lastRun() const { return m_lastRun; }
    // When it started (UTC): always after the run before, even within one
    // millisecond, so that runs keep the order they were started in.
    QDateTime lastStart() const { return m_lastStart; }

    // Fresh file names for one run, in the config folder.
    static RunFiles newRun();
    // Starts watching one run.
    quint64 watch(const RunFiles &files, Kind kind);
    // Looks at every watched run once (the timer does this on its own).
    void pollNow();
    int pendingRuns() const { return static_cast<int>(m_runs.size()); }
    // Removes what runs of earlier sessions left in the config folder once they
    // ended (their status and error output), when the Quarnel that started
    // them no longer runs: nobody is left to read it.
    static void removeLeftovers();

    // The text for a run that ended with this status and error output.
    static QString failureText(Kind kind, int status, QByteArrayView errors);

signals:
    // A run ended with an error; text says so in the emulator's words.
    void runFailed(const QString &text);
    // A watched run ended: failed when the emulator ended with an error.
    void runEnded(quint64 run, bool failed);

private:
    struct Run {
        RunFiles files;
        Kind kind;
        quint64 number;
    };
    quint64 m_runsStarted = 0;
    quint64 m_lastRun = 0;
    QDateTime m_lastStart;
    QList<Run> m_runs;
    QTimer *m_timer;
};
