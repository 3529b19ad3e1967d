#include "gui/games/FileStarter.h"

#include "core/Session.h"
#include "gui/Ask.h"
#include "gui/MessageBox.h"

#include <QFileInfo>
#include <QWidget>

FileStarter::FileStarter(Session &session, QWidget *window) : QObject(window), m_session(session), m_window(window) {}

bool FileStarter::canStart() const
{
    if (!m_session.hasSelection() || !m_session.hasCurrentCatalogue())
        return false;
    const SetupStore::Read read = m_session.machineOptions().setup(m_session.selectedEntry());
    return read.setup && !read.setup->devices.isEmpty();
}

void FileStarter::startChosen()
{
    if (!m_session.hasSelection())
        return;
    const int entry = m_session.selectedEntry();
    const QString machine = m_session.games().gameName(entry);
    const SetupStore::Read read = m_session.machineOptions().setup(entry);
    if (!read.setup || read.setup->devices.isEmpty()) {
        MessageBox::show(!read.problem.isEmpty()
                             ? read.problem
                             : QStringLiteral("%1 has no media device to start a file with.").arg(machine));
        return;
    }
    QStringList patterns;
    for (const QString &extension : read.setup->extensions())
        patterns << QStringLiteral("*.") + extension;
    const QString filter = QStringLiteral("Files %1 takes (%2);;All files (*)").arg(machine, patterns.join(u' '));
    const QString file = Ask::openFile(m_window, QStringLiteral("Start %1 with File").arg(machine), filter);
    if (!file.isEmpty())
        start(entry, file);
}

void FileStarter::start(int entry, const QString &file)
{
    if (entry <= 0 || entry > m_session.gameCount())
        return;
    const QString machine = m_session.games().gameName(entry);
    // Told before anything starts: the emulator would only say it later, or hang.
    const QString problem = LaunchOptions::fileProblem(file);
    if (!problem.isEmpty()) {
        MessageBox::show(problem);
        return;
    }
    const SetupStore::Read read = m_session.machineOptions().setup(entry);
    const QList<MachineSetup::Device> devices = read.setup ? read.setup->devicesFor(QFileInfo(file).suffix())
                                                           : QList<MachineSetup::Device>();
    if (devices.isEmpty()) {
        MessageBox::show(QStringLiteral("None of %1's devices takes a .%2 file.").arg(machine, QFileInfo(file).suffix()));
        return;
    }
    int picked = 0;
    if (devices.size() > 1) {
        QStringList items;
        for (const MachineSetup::Device &device : devices)
            items << QStringLiteral("%1 (-%2)").arg(device.type, device.brief);
        picked = Ask::choose(m_window, QStringLiteral("Start with File"),
                             QStringLiteral("More than one device of %1 takes this file. Which one?").arg(machine), items);
        if (picked < 0)
            return;
    }
    if (const auto error = m_session.startWithFile(machine, devices.at(picked).brief, file))
        MessageBox::showError(*error);
}
