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
class MachinePane final : public QTabWidget
{
    Q_OBJECT
public:
    MachinePane(Session &session, ViewMemory &memory, QWidget *parent);

    PicturePane *picture() const { return m_picture; }
    DetailsPane *details() const { return m_details; }
    SoftwarePane *software() const { return m_software; }

signals:
    // A line for the status area: something could not be read.
    void problem(const QString &line);
    // A machine named in the details is to be chosen.
    void machineRequested(int entry);

private:
    PicturePane *m_picture;
    DetailsPane *m_details;
    SoftwarePane *m_software;
};
