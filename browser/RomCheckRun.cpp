/*
 * Runs a check of the ROM sets as a background job with a progress window, then records the
 * verdicts. start() creates job and window, showProgress() moves the bar, and jobFinished() takes
 * both down and passes a completed job to keepMarks(). That writes the marks to the table in
 * memory and to the stored catalogue. One runner, a child of the main window, serves each check in
 * turn.
 */
#include "browser/RomCheckRun.h"

#include "app/AppState.h"
#include "app/MDIForm1.h"
#include "app/Module1.h"
#include "browser/Games.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/EmulatorDialect.h"
#include "catalogue/GameListModel.h"
#include "catalogue/RomCheckJob.h"

#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>

namespace {
// A QPointer turns null when the main window deletes its child, so existing() cannot return a
// dangling pointer.
QPointer<RomCheckRun> runner;
}

RomCheckRun::RomCheckRun(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RomCheckRun"));
}

RomCheckRun *RomCheckRun::instance()
{
    if (!runner)
        runner = new RomCheckRun(MDIForm1::instance());
    return runner;
}

RomCheckRun *RomCheckRun::existing()
{
    return runner;
}

RomCheckJob *RomCheckRun::job() const
{
    return m_job;
}

QProgressDialog *RomCheckRun::progressWindow() const
{
    return m_progress;
}

bool RomCheckRun::available()
{
    return AppState::CatalogueIsCurrent;
}

void RomCheckRun::start()
{
    if (!available())
        return;
    if (m_job) {
        // One check at a time; its progress window is already up.
        if (m_progress)
            m_progress->raise();
        return;
    }
    const QString romFolder = AppState::PathSettings.RomPath;
    // An empty folder setting is let through to the job; only a folder that is named but absent
    // stops the check.
    if (!romFolder.isEmpty() && !QFileInfo(romFolder).isDir()) {
        // The emulator would find nothing there and every mark would turn to missing.
        Module1::MsgBox(QStringLiteral("The ROM folder %1 does not exist, so no ROMs can be checked. "
                                       "Choose it in Options > Directorys.")
                            .arg(romFolder));
        return;
    }

    // The runner outlives a check, so the name-to-entry map is rebuilt from the table as it is
    // now.
    m_positions.clear();
    m_positions.reserve(AppState::GameTable.count());
    for (int entry = 1; entry <= AppState::GameTable.count(); ++entry)
        m_positions.insert(AppState::GameTable.gameName(entry), entry);
    // showProgress() only ever raises this count, so a second check would otherwise start from the
    // end of the first.
    m_checked = 0;

    m_job = new RomCheckJob(AppState::emulatorProgram(), romFolder, this);
    // Minimum and maximum both 0 make Qt show a busy bar without an end.
    m_progress = new QProgressDialog(QStringLiteral("Checking the ROM sets..."), QStringLiteral("Cancel"), 0, 0,
                                     MDIForm1::instance());
    m_progress->setObjectName(QStringLiteral("RomCheckProgress"));
    m_progress->setWindowTitle(QStringLiteral("Check ROMs"));
    m_progress->setAttribute(Qt::WA_DeleteOnClose, false);
    m_progress->setMinimumDuration(0);
    // With auto-close and auto-reset off, the window stays up until jobFinished() removes it,
    // whatever value the bar reaches.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    // The catalogue's count gives the bar its end; without one it only shows
    // that work goes on.
    if (AppState::GameCount > 0)
        m_progress->setMaximum(AppState::GameCount);
    connect(m_progress, &QProgressDialog::canceled, m_job, &RomCheckJob::cancel);
    connect(m_job, &RomCheckJob::progress, this, &RomCheckRun::showProgress);
    connect(m_job, &RomCheckJob::finished, this, [this] { Module1::Guarded([this] { jobFinished(); }); });
    m_progress->show();
    // Started after the connections are made, so that even a job that finishes at once is heard.
    m_job->start();
}

// Takes the largest of the old count, the sets reported and the last name's table position. With
// 120 reported and the name at entry 500 it shows 500; a later name at entry 300 leaves it there.
// An unknown name counts as 0.
void RomCheckRun::showProgress(int setsReported, const QString &lastName)
{
    // Sets the emulator finds nothing of are checked silently, so the place
    // of the last one reported counts them too.
    m_checked = std::max({m_checked, setsReported, m_positions.value(lastName)});
    if (!m_progress)
        return;
    m_progress->setLabelText(QStringLiteral("Sets checked so far: %1").arg(m_checked));
    // Held one short of the end, so the bar does not look complete while the job still runs: 1000
    // of 1000 shows as 999.
    if (m_progress->maximum() > 0)
        m_progress->setValue(std::min(m_checked, m_progress->maximum() - 1));
}

void RomCheckRun::jobFinished()
{
    RomCheckJob *job = m_job;
    // Cleared first, because start() takes a job that is set as a check still in progress.
    m_job = nullptr;
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    if (!job)
        return;
    // Deleted later, not now: the job is the sender of the signal being handled, and its results
    // are read below.
    job->deleteLater();

    switch (job->outcome()) {
    case RomCheckJob::Outcome::Running:
        return;
    case RomCheckJob::Outcome::Cancelled:
    // Neither outcome reaches keepMarks(), so a partial check changes no mark.
    case RomCheckJob::Outcome::Failed: {
        Module1::MsgBox(EmulatorDialect::failureText(QStringLiteral("The ROMs could not be checked"),
                                                     job->problem(), job->emulatorWords(),
                                                     QStringLiteral("The previous marks are kept.")));
        return;
    }
    case RomCheckJob::Outcome::Done:
        keepMarks(*job);
        return;
    }
}

void RomCheckRun::keepMarks(const RomCheckJob &job)
{
    // Shown only while the list is still the checked emulator's.
    if (AppState::CatalogueIsCurrent && AppState::emulatorProgram() == job.program()) {
        GameTable &table = AppState::GameTable;
        for (int entry = 1; entry <= table.count(); ++entry)
            table.setRomCheck(entry, RomCheck::verdict(table.needsFiles(entry), table.gameName(entry), job.reported()));
        // existing() is used so that marking does not create a Games window.
        if (Games *games = Games::existing())
            games->model()->marksChanged();
    }

    // Kept by name in the stored catalogue, whose header (the emulator's
    // stamp, version and options) stays as the refresh wrote it.
    CatalogueStore::Loaded stored = CatalogueStore::load(job.program());
    QString problem = stored.problem;
    // When loading fails, nothing is saved and the loading problem goes to the message below;
    // otherwise the result of save() replaces it.
    if (stored.catalogue) {
        CatalogueStore::Catalogue catalogue = stored.catalogue->toCatalogue();
        RomCheck::applyVerdicts(catalogue.machines, job.reported());
        problem = CatalogueStore::save(catalogue);
    }
    if (!problem.isEmpty())
        Module1::MsgBox(QStringLiteral("The ROM marks could not be kept with the stored game list (%1): %2. "
                                       "They show until Quarnel ends.")
                            .arg(CatalogueStore::pathFor(job.program()), problem));
}
