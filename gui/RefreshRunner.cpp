#include "gui/RefreshRunner.h"

#include "core/Session.h"
#include "core/emulator/CommandLine.h"
#include "core/emulator/EmulatorDialect.h"
#include "core/emulator/RefreshJob.h"
#include "gui/Guard.h"
#include "gui/JobProgress.h"
#include "gui/MessageBox.h"

RefreshRunner::RefreshRunner(Session &session, QWidget *window)
    : QObject(window), m_session(session), m_window(window)
{
    setObjectName(QStringLiteral("refreshRunner"));
}

RefreshRunner::~RefreshRunner()
{
    // The job, a child, ends the emulator; the progress window goes too.
    delete m_progress;
}

RefreshJob *RefreshRunner::job() const
{
    return m_job;
}

void RefreshRunner::start()
{
    if (m_job) {
        // One refresh at a time; its progress window is already up.
        if (m_progress)
            m_progress->raise();
        return;
    }
    // The emulator is asked what it speaks; only today's emulator is read here.
    auto *job = new RefreshJob(m_session.emulatorProgram(), this);
    m_job = job;
    connect(job, &RefreshJob::listStarted, this, [this, job] {
        // The count of the list in hand gives the bar its end.
        const int expected = m_session.hasCurrentCatalogue() ? m_session.gameCount() : 0;
        m_progress = new JobProgress(QStringLiteral("refreshProgress"), QStringLiteral("Update Game List"),
                                     QStringLiteral("Reading the emulator's game list..."), expected, m_window);
        connect(m_progress, &QProgressDialog::canceled, job, &RefreshJob::cancel);
        m_progress->show();
    });
    connect(job, &RefreshJob::progress, this, [this](int machines) {
        if (m_progress)
            m_progress->report(QStringLiteral("Machines read so far"), machines);
    });
    connect(job, &RefreshJob::finished, this, Guard::handler(this, &RefreshRunner::finished));
    job->start();
}

void RefreshRunner::cancel()
{
    if (!m_job)
        return;
    // Ended with its emulator, quietly: nobody asked to hear of it.
    delete m_job;
    delete m_progress; // not from its own signal: it can go at once
}

void RefreshRunner::finished()
{
    RefreshJob *job = JobProgress::takeEnded(m_job, m_progress);
    if (!job)
        return;

    switch (job->outcome()) {
    case RefreshJob::Outcome::Running:
        return;
    case RefreshJob::Outcome::OldDialect:
        // The emulator writes the lists on its own time; OK or Play Game loads them.
        if (const auto error = m_session.runBatch(CommandLine::refreshScript(m_session.folders().emulator),
                                                  BatchRunner::Kind::Refresh))
            MessageBox::showError(*error);
        return;
    case RefreshJob::Outcome::Cancelled:
    case RefreshJob::Outcome::Failed:
        MessageBox::show(EmulatorDialect::failureText(QStringLiteral("The game list could not be updated"),
                                                      job->problem(), job->emulatorWords(),
                                                      QStringLiteral("The previous game list is kept.")));
        return;
    case RefreshJob::Outcome::Done:
        break;
    }
    // Stored either way; shown only while it is still the configured emulator's.
    if (job->catalogue().program == m_session.emulatorProgram()) {
        // The new list is there at once; OK and Play Game load it from the store too.
        emit catalogueArriving();
        m_session.installCatalogue(std::move(job->catalogue()));
    }
    if (const int leftOut = job->leftOut(); leftOut == 1)
        MessageBox::show(QStringLiteral("1 machine with a name the emulator cannot be given was left out."));
    else if (leftOut > 1)
        MessageBox::show(QStringLiteral("%1 machines with names the emulator cannot be given were left out.")
                             .arg(leftOut));
    for (const QString &note : job->notes())
        MessageBox::show(note);
}
