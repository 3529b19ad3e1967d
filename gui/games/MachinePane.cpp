#include "gui/games/MachinePane.h"

#include "core/Session.h"
#include "gui/games/DetailsPane.h"
#include "gui/games/PicturePane.h"
#include "gui/games/SoftwarePane.h"
#include "gui/games/ViewKeys.h"
#include "gui/games/ViewMemory.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace {

// A tab's page, which takes its pane when the pane is made.
QWidget *page(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

} // namespace

MachinePane::MachinePane(Session &session, ViewMemory &memory, QWidget *parent)
    : QTabWidget(parent),
      m_session(session),
      m_picture(new PicturePane(session, memory, this)),
      m_detailsPage(page("detailsPage")),
      m_softwarePage(page("softwarePage"))
{
    setObjectName(QStringLiteral("pictureTabs"));
    setAccessibleName(QStringLiteral("Machine"));
    setDocumentMode(true);
    addTab(m_picture, QStringLiteral("Picture"));
    addTab(m_detailsPage, QStringLiteral("Details"));
    addTab(m_softwarePage, QStringLiteral("Software"));
    // Tab reaches the tabs, and the arrow keys move between them.
    tabBar()->setFocusPolicy(Qt::StrongFocus);
    setCurrentIndex(std::clamp(memory.value(ViewKeys::machineTab(), 0).toInt(), 0, count() - 1));
    makeShownPane();
    connect(this, &QTabWidget::currentChanged, this, [this, &memory](int tab) {
        memory.remember(ViewKeys::machineTab(), tab);
        makeShownPane();
    });
    connect(m_picture, &PicturePane::problem, this, &MachinePane::problem);
}

void MachinePane::makeShownPane()
{
    if (currentWidget() == m_detailsPage)
        details()->writeIfStale(); // what changed while another tab was up
    else if (currentWidget() == m_softwarePage)
        software();
}

DetailsPane *MachinePane::details()
{
    if (!m_details) {
        m_details = new DetailsPane(m_session, m_detailsPage);
        m_detailsPage->layout()->addWidget(m_details);
        m_details->show(); // at once, not at the next turn of the event loop
        // Tab reaches a page made late right after the tabs (only the page shown takes the focus).
        setTabOrder(tabBar(), m_details);
        connect(m_details, &DetailsPane::problem, this, &MachinePane::problem);
        connect(m_details, &DetailsPane::machineRequested, this, &MachinePane::machineRequested);
    }
    return m_details;
}

SoftwarePane *MachinePane::software()
{
    if (!m_software) {
        m_software = new SoftwarePane(m_session, m_softwarePage);
        m_softwarePage->layout()->addWidget(m_software);
        m_software->show();
        QWidget *previous = tabBar();
        for (QWidget *control : m_software->findChildren<QWidget *>()) {
            if ((control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() && control->window() == window()) {
                setTabOrder(previous, control);
                previous = control;
            }
        }
    }
    return m_software;
}
