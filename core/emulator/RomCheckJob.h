#pragma once

#include "core/catalogue/RomCheck.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

// One check of the ROM sets by today's emulator (-verifyroms), run through
// QProcess signals so the event loop keeps turning; nothing waits. The
// emulator's exit status tells nothing about the check itself: it is non-zero
// whenever a set is bad or missing.
class RomCheckJob final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Running, Done, Failed, Cancelled };

    // romFolder: passed as -rompath when not empty; otherwise the emulator
    // looks where it is configured to.
    RomCheckJob(const QString &program, const QString &romFolder, QObject *parent = nullptr);
    ~RomCheckJob() override;

    static QStringList arguments(const QString &romFolder);

    void start();
    // Ends the emulator and whatever it started; the job then finishes as Cancelled.
    void cancel();

    const QString &program() const { return m_program; }
    Outcome outcome() const { return m_outcome; }
    // Why it failed, in a sentence, and the emulator's last error words.
    const QString &problem() const { return m_problem; }
    const QString &emulatorWords() const { return m_words; }
    // The verdicts the emulator gave (Done: the whole check).
    const QHash<QString, RomCheck::Result> &reported() const { return m_collector.reported(); }

signals:
    // Another set has been reported; lastName is the latest.
    void progress(int setsReported, const QString &lastName);
    // Outcome is no longer Running.
    void finished();

private:
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void end(Outcome outcome, const QString &problem = {});

    QString m_program;
    QString m_romFolder;
    QProcess *m_process = nullptr;
    RomCheck::Collector m_collector;
    Outcome m_outcome = Outcome::Running;
    int m_reportedCount = 0;
    bool m_cancelled = false;
    bool m_failedToStart = false;
    QString m_problem;
    QString m_words;
};
