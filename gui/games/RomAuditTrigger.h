#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class Session;

// When Quarnel's own ROM audit runs: a moment after a list of today's
// emulator is in (start-up draws its window first), whenever Quarnel comes
// back to the front, so that a set dropped into a ROM folder meanwhile shows
// without anything pressed, and at Check ROMs, which then says what it found.
class RomAuditTrigger final : public QObject
{
    Q_OBJECT
public:
    RomAuditTrigger(Session &session, QObject *parent);

    // Check ROMs: audits now, and reports the summary when it ends.
    void checkNow();
    // Whether audits also start on their own (a new list, coming to the
    // front); on unless a test needs the list's marks to hold still.
    void setAutomatic(bool automatic);

    // How long after a list is in the first audit starts.
    static constexpr int SettleMs = 1500;
    // Coming to the front more often than this asks for no new audit.
    static constexpr int FrontGapMs = 5000;

signals:
    // A line for the status area.
    void report(const QString &line);

private:
    void audit();
    void ended();

    Session &m_session;
    QTimer m_settle;
    QElapsedTimer m_lastAsked;
    bool m_reporting = false;
    bool m_automatic = true;
};
