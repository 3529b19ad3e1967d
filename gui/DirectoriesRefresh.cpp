// The Directories window's Update Game List: asks the emulator for its list
// and shows how far it has got.
#include "gui/DirectoriesWindow.h"

#include "core/Session.h"
#include "core/emulator/CommandLine.h"
#include "core/emulator/EmulatorDialect.h"
#include "core/emulator/RefreshJob.h"
#include "gui/Guard.h"
#include "gui/MessageBox.h"

#include <QLineEdit>
#include <QProgressDialog>

DirectoriesWindow::~DirectoriesWindow()
{
    // A refresh ends with its window (the job, a child, ends the emulator); its
    // progress window belongs to the main window and goes too.
    delete m_progress;
}

void DirectoriesWindow::updateGameList()
{
    if (m_emulatorEdit->text().isEmpty()) {
        MessageBox::show(QStringLiteral("You Must Enter a Valid Path to Mamew.exe !!!"));
        return;
    }
    if (m_refresh) {
        // One refresh at a time; its progress window is already up.
        if (m_progress)
            m_progress->raise();
        return;
    }

    // The emulator is asked what it speaks; only today's emulator is read here.
    // An older one gets the list batch, and OK or Play Game loads its lists.
    m_refresh = new RefreshJob(m_session.emulatorProgram(), this);
    connect(m_refresh, &RefreshJob::listStarted, this, [this] {
        m_progress = new QProgressDialog(QStringLiteral("Reading the emulator's game list..."),
                                         QStringLiteral("Cancel"), 0, 0, this->window());
        m_progress->setObjectName(QStringLiteral("refreshProgress"));
        m_progress->setWindowTitle(QStringLiteral("Update Game List"));
        m_progress->setAttribute(Qt::WA_DeleteOnClose, false);
        m_progress->setMinimumDuration(0);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        // The count of the list in hand gives the bar its end; without one it
        // only shows that work goes on.
        if (m_session.hasCurrentCatalogue() && m_session.gameCount() > 0)
            m_progress->setMaximum(m_session.gameCount());
        connect(m_progress, &QProgressDialog::canceled, m_refresh, &RefreshJob::cancel);
        m_progress->show();
    });
    connect(m_refresh, &RefreshJob::progress, this, [this](int machines) {
        if (!m_progress)
            return;
        m_progress->setLabelText(QStringLiteral("Machines read so far: %1").arg(machines));
        if (m_progress->maximum() > 0)
            m_progress->setValue(std::min(machines, m_progress->maximum() - 1));
    });
    connect(m_refresh, &RefreshJob::finished, this, Guard::handler(this, &DirectoriesWindow::refreshFinished));
    m_refresh->start();
}

void DirectoriesWindow::refreshFinished()
{
    RefreshJob *job = m_refresh;
    m_refresh = nullptr;
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    job->deleteLater();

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
        emit gamesWindowRequested();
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
