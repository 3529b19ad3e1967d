/*
 * Shows a job's progress in a dialog that stays until its owner calls dismiss().
 */
#include "gui/JobProgress.h"

#include <algorithm>

JobProgress::JobProgress(const QString &objectName, const QString &title, const QString &label, int maximum,
                         QWidget *parent)
    : QProgressDialog(label, QStringLiteral("Cancel"), 0, std::max(maximum, 0), parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    // Its owner deletes it when the work ends, whatever a person clicked.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
}

void JobProgress::report(const QString &what, int done)
{
    setLabelText(QStringLiteral("%1: %2").arg(what).arg(done));
    // With a maximum of 10, a report of 10 sets 9; a maximum of 0 leaves the busy display alone.
    if (maximum() > 0)
        setValue(std::min(done, maximum() - 1));
}

void JobProgress::dismiss(QPointer<JobProgress> &progress)
{
    if (!progress)
        return;
    progress->hide();
    progress->deleteLater();
    // Deletion is deferred, so the pointer is cleared here and a second call returns at once.
    progress = nullptr;
}
