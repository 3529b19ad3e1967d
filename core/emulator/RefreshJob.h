#pragma once

#include "core/catalogue/CatalogueStore.h"
#include "core/emulator/EmulatorDialect.h"

#include <QObject>
#include <QProcess>

#include <atomic>
#include <memory>
#include <thread>

class ListXmlReader;
class QTimer;

// One catalogue refresh: asks the emulator its version, and for today's
// emulator its options and its list XML, read as a stream while the emulator
// writes it, then stores the new catalogue. Everything runs through QProcess
// signals, so the event loop keeps turning; nothing waits.
class RefreshJob final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Running, OldDialect, Done, Failed, Cancelled };

    static constexpr int QueryTimeoutMs = 10000;

    explicit RefreshJob(const QString &program, QObject *parent = nullptr);
    ~RefreshJob() override;

    void start();
    // Ends the emulator and whatever it started; the job then finishes as Cancelled.
    void cancel();

    Outcome outcome() const { return m_outcome; }
    // Why it failed, in a sentence, and the emulator's own last error words.
    const QString &problem() const { return m_problem; }
    const QString &emulatorWords() const { return m_words; }
    // The new catalogue (Done only); already stored.
    CatalogueStore::Stored &catalogue() { return m_stored; }
    // Machines listed with a name the emulator cannot be given as it is, left
    // out of the new catalogue (Done only).
    int leftOut() const { return m_leftOut; }
    // What the emulator said of its own set-up that could not be kept, a
    // sentence each (Done only).
    const QStringList &notes() const { return m_notes; }

signals:
    // The emulator speaks today's dialect: its list is being read.
    void listStarted();
    void progress(int machinesRead);
    // Outcome is no longer Running.
    void finished();

private:
    enum class Step { Idle, Version, Help, Usage, Config, List };

    void run(Step step, const QStringList &arguments, int timeoutMs);
    void stepFinished(int exitCode, QProcess::ExitStatus status);
    // The list XML comes through a pipe of our own with a large buffer, read
    // and parsed on a thread of its own: the emulator rarely waits for us, and
    // the window never waits for the parser.
    bool startListReader();
    void stopListReader();
    void pollList();
    void end(Outcome outcome, const QString &problem = {});

    QString m_program;
    Step m_step = Step::Idle;
    Outcome m_outcome = Outcome::Running;
    QProcess *m_process = nullptr;
    QTimer *m_timeout = nullptr;
    QByteArray m_output;
    QByteArray m_errors;
    std::unique_ptr<ListXmlReader> m_reader;
    std::thread m_listThread;
    int m_listPipeWrite = -1;
    int m_listWake = -1; // wakes the reader to stop
    std::atomic<bool> m_listStop{false};
    std::atomic<int> m_machinesRead{0};
    std::atomic<bool> m_listMalformed{false};
    QTimer *m_listPoll = nullptr;
    int m_reported = 0;
    int m_leftOut = 0;
    QStringList m_notes;
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_failedToStart = false;
    QString m_problem;
    QString m_words;
    CatalogueStore::Catalogue m_catalogue;
    CatalogueStore::Stored m_stored;
    QString m_hashPath; // from -showconfig: where the software lists are
    QStringList m_shaderChains; // from -showconfig: the bgfx screen chains
};
