#pragma once

#include <QTabWidget>

class DetailsPane;
class PicturePane;
class Session;
class SoftwarePane;
class ViewMemory;

// What is known of the chosen machine, in three tabs: Picture, Details and
// Software. Each tab shows what the session says is chosen, and nothing
// once nothing is; the tab last shown is shown again at the next start.
// Details and Software are made when first shown: most starts show the
// picture only, and need not pay for the others.
class MachinePane final : public QTabWidget
{
    Q_OBJECT
public:
    MachinePane(Session &session, ViewMemory &memory, QWidget *parent);

    PicturePane *picture() const { return m_picture; }
    // Made at the first ask.
    DetailsPane *details();
    SoftwarePane *software();
    // Null until the tab is first shown (or asked for).
    SoftwarePane *softwareIfMade() const { return m_software; }

signals:
    // A line for the status area: something could not be read.
    void problem(const QString &line);
    // A machine named in the details is to be chosen.
    void machineRequested(int entry);

private:
    void makeShownPane();

    Session &m_session;
    PicturePane *m_picture;
    QWidget *m_detailsPage;
    QWidget *m_softwarePage;
    DetailsPane *m_details = nullptr;
    SoftwarePane *m_software = nullptr;
};
