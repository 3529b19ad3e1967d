#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

// How far the ROM audit under way has got, at the end of the status line,
// with a button that cancels it. Shown only while an audit runs.
class AuditProgress final : public QWidget
{
    Q_OBJECT
public:
    explicit AuditProgress(QWidget *parent);

    // Sets judged of those the audit will judge; shows the bar.
    void setProgress(int done, int total);
    // The audit is over, or was cancelled: the bar goes.
    void finish();

    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

private:
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};
