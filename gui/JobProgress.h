#pragma once

#include <QPointer>
#include <QProgressDialog>

// The one progress window of long work (a refresh, a ROM check): how far
// it has got and a way to cancel. maximum: the number of steps expected, 0
// when unknown, which only shows that work goes on.
class JobProgress final : public QProgressDialog
{
public:
    JobProgress(const QString &objectName, const QString &title, const QString &label, int maximum,
                QWidget *parent);

    // "<what>: <done>", the bar just short of its end until the work ends.
    void report(const QString &what, int done);
    // The work ended: the window goes, once its own signal (Cancel) is over.
    static void dismiss(QPointer<JobProgress> &progress);
    // The job that ended, taken from its owner with its window gone; it is
    // deleted once its own signal is over. Null when there was none.
    template <typename Job>
    static Job *takeEnded(QPointer<Job> &job, QPointer<JobProgress> &progress)
    {
        Job *ended = job;
        job = nullptr;
        dismiss(progress);
        if (ended)
            ended->deleteLater();
        return ended;
    }
};
