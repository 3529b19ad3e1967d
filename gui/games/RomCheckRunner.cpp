/*
 * Runs the emulator's own ROM check as a background job with a progress window, then hands its
 * findings to the session. start() refuses without a current catalogue or with a ROM folder that
 * is missing, and allows one job at a time. Progress reports move the bar through showProgress(),
 * and the job's end leads to jobFinished(), which applies the marks only when the job is done, so
 * a cancelled or failed check changes none.
 */
#include "gui/games/RomCheckRunner.h"

#include "core/Session.h"
#include "gui/Guard.h"
#include "gui/JobProgress.h"
#include "gui/MessageBox.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/emulator/EmulatorDialect.h"
#include "core/emulator/RomCheckJob.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

RomCheckRunner::RomCheckRunner(Session &session, QWidget *window)
    : QObject(window), m_session(session), m_window(window)
{
    setObjectName(QStringLiteral("romCheckRunner"));
}

RomCheckJob *RomCheckRunner::job() const
{
    return m_job;
}

QProgressDialog *RomCheckRunner::progressWindow() const
{
    return m_progress;
}

bool RomCheckRunner::available() const
{
    return m_session.hasCurrentCatalogue();
}

void RomCheckRunner::start()
{
    if (!available())
        return;
    if (m_job) {
        // One check at a time; its progress window is already up.
        if (m_progress)
            m_progress->raise();
        return;
    }
    const QString romFolder = m_session.folders().roms;
    // An empty setting passes and goes to the job as it is; only a folder that is named but
    // missing stops the check.
    if (!romFolder.isEmpty() && !QFileInfo(romFolder).isDir()) {
        // The emulator would find nothing there and every mark would turn to missing.
        MessageBox::show(QStringLiteral("The ROM folder %1 does not exist, so no ROMs can be checked. "
                                       "Choose it in Options > Directorys.")
                            .arg(romFolder));
        return;
    }

    // Built anew for each check, since the game list may have changed. Entries start at 1, which
    // leaves 0 for a name not found.
    m_positions.clear();
    m_positions.reserve(m_session.gameCount());
    for (int entry = 1; entry <= m_session.gameCount(); ++entry)
        m_positions.insert(m_session.games().gameName(entry), entry);
    m_checked = 0;

    m_job = new RomCheckJob(m_session.emulatorProgram(), romFolder, this);
    // The catalogue's count gives the bar its end.
    m_progress = new JobProgress(QStringLiteral("romCheckProgress"), QStringLiteral("Check ROMs"),
                                 QStringLiteral("Checking the ROM sets..."), m_session.gameCount(), m_window);
    connect(m_progress, &QProgressDialog::canceled, m_job, &RomCheckJob::cancel);
    connect(m_job, &RomCheckJob::progress, this, &RomCheckRunner::showProgress);
    connect(m_job, &RomCheckJob::finished, this, [this] { Guard::guarded([this] { jobFinished(); }); });
    m_progress->show();
    // Started last, so the connections are in place for whatever the job reports first.
    m_job->start();
}

void RomCheckRunner::showProgress(int setsReported, const QString &lastName)
{
    // Sets the emulator finds nothing of are checked silently, so the place
    // of the last one reported counts them too.
    m_checked = std::max({m_checked, setsReported, m_positions.value(lastName)});
    if (m_progress)
        m_progress->report(QStringLiteral("Sets checked so far"), m_checked);
}

void RomCheckRunner::jobFinished()
{
    RomCheckJob *job = JobProgress::takeEnded(m_job, m_progress);
    if (!job)
        return;

    switch (job->outcome()) {
    case RomCheckJob::Outcome::Running:
        return;
    case RomCheckJob::Outcome::Cancelled:
    case RomCheckJob::Outcome::Failed: {
        MessageBox::show(EmulatorDialect::failureText(QStringLiteral("The ROMs could not be checked"),
                                                      job->problem(), job->emulatorWords(),
                                                      QStringLiteral("The previous marks are kept.")));
        return;
    }
    case RomCheckJob::Outcome::Done:
        break;
    }
    // An empty text means the marks were stored as well; otherwise the message names the stored
    // list and the reason.
    const QString problem = m_session.applyRomCheck(job->program(), job->reported());
    if (!problem.isEmpty())
        MessageBox::show(QStringLiteral("The ROM marks could not be kept with the stored game list (%1): %2. "
                                        "They show until Quarnel ends.")
                             .arg(CatalogueStore::pathFor(job->program()), problem));
}
