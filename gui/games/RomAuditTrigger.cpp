/*
 * Decides when the session audits the ROMs and whether the outcome is told. A new catalogue, a
 * return to the front and checkNow() all lead to audit(), but only checkNow() sets m_reporting, so
 * audits that start on their own end without a line. The session's signals for an ended or
 * cancelled audit clear that flag again.
 */
#include "gui/games/RomAuditTrigger.h"

#include "core/Session.h"
#include "core/audit/AuditReport.h"

#include <QGuiApplication>

RomAuditTrigger::RomAuditTrigger(Session &session, QObject *parent) : QObject(parent), m_session(session)
{
    setObjectName(QStringLiteral("romAuditTrigger"));
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &RomAuditTrigger::audit);
    connect(&m_session, &Session::catalogueChanged, this, [this] {
        if (m_automatic && m_session.hasCurrentCatalogue())
            m_settle.start();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Invalid until the first audit, so coming to the front cannot start one before that. A
        // return after 3000 ms asks for nothing, one after 5000 ms does.
        if (m_automatic && state == Qt::ApplicationActive && m_lastAsked.isValid()
            && m_lastAsked.elapsed() >= FrontGapMs)
            audit();
    });
    connect(&m_session, &Session::romAuditEnded, this, &RomAuditTrigger::ended);
    connect(&m_session, &Session::romAuditCancelled, this, [this] {
        m_reporting = false;
        emit report(QStringLiteral("The ROM audit was cancelled."));
    });
}

void RomAuditTrigger::checkNow()
{
    m_reporting = true;
    emit report(QStringLiteral("Checking ROMs..."));
    audit();
}

void RomAuditTrigger::setAutomatic(bool automatic)
{
    m_automatic = automatic;
    if (!automatic)
        m_settle.stop();
}

void RomAuditTrigger::audit()
{
    // This audit also stands for one still waiting on the timer.
    m_settle.stop();
    m_lastAsked.start();
    m_session.auditRoms();
}

void RomAuditTrigger::ended()
{
    if (!m_reporting)
        return;
    m_reporting = false;
    const BackgroundAudit::Verdicts *verdicts = m_session.romAudit().latest();
    if (!verdicts)
        return;
    const AuditRun::Result &result = verdicts->result;
    if (!result.problem.isEmpty()) {
        emit report(QStringLiteral("Check ROMs: %1.").arg(result.problem));
        return;
    }
    QString line = AuditReport::summaryLine(verdicts->counts, result.seconds);
    if (!result.folderProblems.isEmpty())
        line += QStringLiteral("; ") + result.folderProblems.join(QStringLiteral("; "));
    emit report(line);
}
