#include "gui/games/MachinePane.h"

#include "gui/games/DetailsPane.h"
#include "gui/games/PicturePane.h"
#include "gui/games/SoftwarePane.h"
#include "gui/games/ViewKeys.h"
#include "gui/games/ViewMemory.h"

#include <QTabBar>

MachinePane::MachinePane(Session &session, ViewMemory &memory, QWidget *parent)
    : QTabWidget(parent),
      m_picture(new PicturePane(session, memory, this)),
      m_details(new DetailsPane(session, this)),
      m_software(new SoftwarePane(session, this))
{
    setObjectName(QStringLiteral("pictureTabs"));
    setAccessibleName(QStringLiteral("Machine"));
    setDocumentMode(true);
    addTab(m_picture, QStringLiteral("Picture"));
    addTab(m_details, QStringLiteral("Details"));
    addTab(m_software, QStringLiteral("Software"));
    // Tab reaches the tabs, and the arrow keys move between them.
    tabBar()->setFocusPolicy(Qt::StrongFocus);
    setCurrentIndex(std::clamp(memory.value(ViewKeys::machineTab(), 0).toInt(), 0, count() - 1));
    connect(this, &QTabWidget::currentChanged, this, [this, &memory](int tab) {
        memory.remember(ViewKeys::machineTab(), tab);
        if (currentWidget() == m_details)
            m_details->writeIfStale();
    });
    connect(m_picture, &PicturePane::problem, this, &MachinePane::problem);
    connect(m_details, &DetailsPane::problem, this, &MachinePane::problem);
    connect(m_details, &DetailsPane::machineRequested, this, &MachinePane::machineRequested);
}
