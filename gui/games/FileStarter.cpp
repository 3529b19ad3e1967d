/*
 * Two ways lead to starting a machine with a media file: a file dialog for the selected machine,
 * and a dropped file whose systems are first looked up on a pool thread. Both end in start(),
 * which takes a list entry and a path, checks the file and its devices, asks which device if
 * several fit, and hands over to the session. Each refusal on the way shows a message and returns
 * before the session is asked to start anything. The counter m_offer ties an answer from the pool
 * to the drop it belongs to.
 */
#include "gui/games/FileStarter.h"

#include "core/Session.h"
#include "gui/Ask.h"
#include "gui/Guard.h"
#include "gui/MessageBox.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

FileStarter::FileStarter(Session &session, QWidget *window) : QObject(window), m_session(session), m_window(window) {}

bool FileStarter::canStart() const
{
    // Tested first, so that selectedEntry() is asked only while something is selected.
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
        // A problem met while reading the setup is shown in preference to the general text, since
        // then it is not known whether the machine has devices.
        MessageBox::show(!read.problem.isEmpty()
                             ? read.problem
                             : QStringLiteral("%1 has no media device to start a file with.").arg(machine));
        return;
    }
    QStringList patterns;
    for (const QString &extension : read.setup->extensions())
        patterns << QStringLiteral("*.") + extension;
    // With the extensions bin and rom the first filter is "(*.bin *.rom)". "All files" lets a file
    // through that no device takes, which start() then refuses.
    const QString filter = QStringLiteral("Files %1 takes (%2);;All files (*)").arg(machine, patterns.join(u' '));
    const QString file = Ask::openFile(m_window, QStringLiteral("Start %1 with File").arg(machine), filter);
    if (!file.isEmpty())
        start(entry, file);
}

void FileStarter::start(int entry, const QString &file)
{
    // Entries count from 1, so 0 is out of range and gameCount() itself is the last one allowed.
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
    // A setup that can't be read and one without a fitting device both give an empty list, and so
    // the same message below.
    const QList<MachineSetup::Device> devices = read.setup ? read.setup->devicesFor(QFileInfo(file).suffix())
                                                           : QList<MachineSetup::Device>();
    if (devices.isEmpty()) {
        MessageBox::show(QStringLiteral("None of %1's devices takes a .%2 file.").arg(machine, QFileInfo(file).suffix()));
        return;
    }
    // Stays 0 when a single device fits, and no question is asked then.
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

void FileStarter::offer(const QString &file)
{
    const QString problem = LaunchOptions::fileProblem(file);
    if (!problem.isEmpty()) {
        MessageBox::show(problem);
        return;
    }
    // The worker's lambda gets its own copy of this, so the search doesn't go through the session.
    const MachineOptions::Catalogue catalogue = m_session.machineOptions().catalogue();
    if (catalogue.program.isEmpty()) {
        MessageBox::show(QStringLiteral("Files start on today's emulator's systems: Update Game List first."));
        return;
    }
    // Two drops in a row get numbers 1 and 2; when the answer for 1 arrives, m_offer is already 2
    // and the answer is dropped.
    const quint64 offer = ++m_offer;
    const QString extension = QFileInfo(file).suffix();
    QPointer<FileStarter> self(this);
    // Every machine's setup is read: never on the window's thread.
    QThreadPool::globalInstance()->start([self, offer, catalogue, extension, file] {
        const QList<int> machines =
            SetupStore::machinesTaking(catalogue.program, catalogue.stamp, catalogue.count, extension);
        // Called from a pool thread, this queues the inner lambda to the thread the object lives
        // in, so m_offer and the session are read there.
        QMetaObject::invokeMethod(self, [self, offer, catalogue, file, machines] {
            // Only the answer for the latest drop on the same list counts.
            if (self && offer == self->m_offer
                && self->m_session.machineOptions().catalogue().program == catalogue.program
                && self->m_session.gameCount() == catalogue.count)
                Guard::guarded([&] { self->offerSystems(file, machines); });
        });
    });
}

void FileStarter::offerSystems(const QString &file, const QList<int> &machines)
{
    // Emitted before either box below, and also when no system was found.
    emit offered();
    if (machines.isEmpty()) {
        MessageBox::show(QStringLiteral("No system takes .%1 files.").arg(QFileInfo(file).suffix()));
        return;
    }
    QList<int> entries;
    // The search numbers machines from 0, the list its entries from 1: machine 0 is entry 1.
    for (const int machine : machines)
        entries << machine + 1;
    const int chosen = m_session.hasSelection() ? m_session.selectedEntry() : 0;
    // The selected entry is moved to the front only if it was found: 3, 7, 9 with 7 selected
    // becomes 7, 3, 9. With no selection the 0 matches no entry.
    if (entries.removeOne(chosen))
        entries.prepend(chosen);
    // Built in the order of entries, so the position picked is valid for both lists.
    QStringList titles;
    for (const int entry : std::as_const(entries))
        titles << QStringLiteral("%1 (%2)").arg(m_session.games().title(entry), m_session.games().gameName(entry));
    const int picked = Ask::choose(m_window, QStringLiteral("Start with File"),
                                   QStringLiteral("Start %1 on:").arg(QFileInfo(file).fileName()), titles);
    if (picked >= 0 && picked < entries.size())
        start(entries.at(picked), file);
}
