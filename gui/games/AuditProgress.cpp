/*
 * A progress bar with a cancel button that starts hidden, appears with the first setProgress() and
 * goes with finish(). A click on the button only emits cancelRequested(): the bar stays until its
 * owner calls finish().
 */
#include "gui/games/AuditProgress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

AuditProgress::AuditProgress(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("auditProgress"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("auditProgressBar"));
    m_bar->setAccessibleName(QStringLiteral("ROM audit progress"));
    m_bar->setFormat(QStringLiteral("ROMs %p%"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelAuditButton"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel the ROM audit"));
    m_cancel->setAutoDefault(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &AuditProgress::cancelRequested);
    hide();
}

void AuditProgress::setProgress(int done, int total)
{
    // At least 1, since a range of 0 to 0 would turn the bar into a busy indicator. QProgressBar
    // ignores values outside its range, hence the clamp: 5 done of 3 shows as 3.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(std::clamp(done, 0, std::max(total, 1)));
    m_cancel->setEnabled(true);
    if (isHidden()) {
        show();
        raise(); // over the end of the status line's text
    }
}

void AuditProgress::finish()
{
    hide();
    m_bar->reset();
}
