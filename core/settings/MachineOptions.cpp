/*
 * Keeps each machine's emulator settings, recent files and their start times in one text file, and
 * turns the settings into launch options. The first access runs ensureRead(), which loads the file
 * into m_entries. A change goes through change() into both m_entries and m_unsaved and asks m_save
 * for a save. That save comes back to write(), which reads the file again and lays m_unsaved over
 * it, so what another program saved for other machines survives. Details of a machine's setup come
 * from SetupStore, and need setCatalogue() to have been called first.
 */
#include "core/settings/MachineOptions.h"

#include "core/settings/MachineOptionsFile.h"
#include "core/files/LockedSave.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

namespace {

// 4 MiB, or 4194304 bytes. A larger file makes readRegular() fail, so load() reports it as
// Unreadable, not as damaged.
constexpr qint64 FileLimit = qint64(4) << 20;
const QString RecentKey = QStringLiteral("recent");
const QString StartedKey = QStringLiteral("started");

// Tries .damaged, then .damaged2, .damaged3 and so on until a name is free, so an earlier damaged
// copy is kept. The link test is needed because exists() follows links and is false for a dangling
// one. Returns an empty string when the rename fails.
QString keepAside(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged%1").arg(n);
    return QFile::rename(path, aside) ? aside : QString();
}

} // namespace


MachineOptions::MachineOptions(QObject *parent) : QObject(parent) {}

MachineOptions::~MachineOptions()
{
    // m_save exists only once ensureRead() has run. It must finish here, while the members its
    // callbacks use through this are still alive.
    if (m_save)
        m_save->finish();
}

void MachineOptions::setCatalogue(const QString &program, CatalogueStore::ProgramStamp stamp, int count)
{
    m_program = program;
    m_stamp = stamp;
    m_count = count;
}

SetupStore::Read MachineOptions::setup(int entry) const
{
    // Entries count from 1 here but from 0 in the store: with m_count 3, entries 1 to 3 load 0 to
    // 2, and others give an empty result.
    if (m_program.isEmpty() || entry <= 0 || entry > m_count)
        return {};
    return SetupStore::load(m_program, m_stamp, m_count, entry - 1);
}

LaunchOptions::Resolved MachineOptions::resolve(const QString &machine, int entry, const QStringList &emulatorOptions)
{
    const Settings own = settings(machine);
    const Settings all = settings(QString::fromUtf16(AllMachines));
    if (own.isEmpty() && all.isEmpty())
        return {};
    // Only a machine with settings of its own, or a shader, needs its setup read.
    const bool needed = !own.isEmpty() || all.contains(QStringLiteral("shader"));
    const SetupStore::Read read = needed ? setup(entry) : SetupStore::Read();
    if (!read.problem.isEmpty())
        emit notice(read.problem);
    LaunchOptions::Resolved resolved = LaunchOptions::resolve(own, all, read.setup ? &*read.setup : nullptr,
                                                              emulatorOptions, read.shaderChains);
    if (!resolved.dropped.isEmpty())
        emit notice(QStringLiteral("%1: left out, as the emulator does not list them: %2.")
                        .arg(machine, resolved.dropped.join(QStringLiteral(", "))));
    return resolved;
}

QStringList MachineOptions::shaderChains() const
{
    // Asks through the first entry, as no particular machine is meant; with an empty catalogue the
    // list is empty.
    return setup(1).shaderChains;
}

QString MachineOptions::describe(const QString &machine, int entry)
{
    const Settings own = settings(machine);
    if (own.isEmpty())
        return {};
    const SetupStore::Read read = setup(entry);
    return QStringLiteral("Options: ") + LaunchOptions::describe(own, read.setup ? &*read.setup : nullptr);
}

QString MachineOptions::file() const
{
    // Needs m_folder, which ensureRead() sets before it loads anything.
    return m_folder + QStringLiteral("/machine-options.txt");
}

MachineOptions::Outcome MachineOptions::load(Entries &entries, QString *problem) const
{
    entries.clear();
    const QFileInfo info(file());
    // A dangling link counts as present, so it goes on to the read and ends as Unreadable instead
    // of Missing.
    if (!info.exists() && !info.isSymLink())
        return Outcome::Missing;
    const SafeFile::Read read = SafeFile::readRegular(file(), FileLimit);
    if (!read.ok()) {
        *problem = read.problem;
        return Outcome::Unreadable;
    }
    int bad = 0;
    QString why;
    const QList<MachineOptionsFile::Line> lines = MachineOptionsFile::parse(read.bytes, &bad, &why);
    for (const MachineOptionsFile::Line &line : lines) {
        Entry &entry = entries[line.machine];
        // Both kinds of recent line end up in the same list; just those with a start time also
        // fill entry.started.
        const auto started = line.key == StartedKey ? MachineOptionsFile::splitStarted(line.value) : std::nullopt;
        const QString recent = started ? started->second : line.key == RecentKey ? line.value : QString();
        if (!recent.isEmpty()) {
            // The first mention of a file wins and lines past the limit are dropped. As write()
            // puts the newest first, the oldest go.
            if (entry.recent.size() < RecentLimit && !entry.recent.contains(recent)) {
                entry.recent << recent;
                if (started)
                    entry.started.insert(recent, started->first);
            }
        } else {
            entry.settings.insert(line.key, line.value);
        }
    }
    if (bad == 0)
        return Outcome::Read;
    const QString aside = keepAside(file());
    *problem = QStringLiteral("Your machine options file %1 is damaged (line %2: %3). %4 %5 settings could still be "
                              "read and are kept.")
                   .arg(file())
                   .arg(bad)
                   .arg(why, aside.isEmpty() ? QStringLiteral("It could not be moved aside.")
                                             : QStringLiteral("It was kept as %1.").arg(aside))
                   .arg(lines.size());
    return Outcome::Damaged;
}

void MachineOptions::ensureRead()
{
    if (m_read)
        return;
    // Set before loading, since a slot connected to problem() may call back into settings() and
    // must not start a second load.
    m_read = true;
    m_folder = Platform::configDir();
    m_save = std::make_unique<LockedSave>(
        m_folder, [this] { return HistoryFile::writeProblem(m_folder); }, [this](const QString &problem) { write(problem); });
    // A config folder that others could write is not read (start-up said why).
    if (m_folder == Platform::configDir() && !Platform::checkConfigDir(nullptr))
        return;
    QString problem;
    switch (load(m_entries, &problem)) {
    case Outcome::Unreadable:
        m_state.blocked = true;
        emit this->problem(QStringLiteral("Your machine options file %1 cannot be read: %2. No machine options apply, "
                                          "and none are saved until the file is mended or removed.")
                               .arg(file(), problem));
        break;
    // load() has tried to move the file aside, so the next write() may find none. Entries missing
    // from m_unsaved would then be lost when it replaces m_entries.
    case Outcome::Damaged:
        emit this->problem(problem);
        // What could be read is written back at once: the file is whole again.
        m_unsaved = m_entries;
        m_save->request();
        break;
    case Outcome::Missing:
    case Outcome::Read:
        break;
    }
}

MachineOptions::Settings MachineOptions::settings(const QString &machine)
{
    ensureRead();
    return m_entries.value(machine).settings;
}

QStringList MachineOptions::recentFiles(const QString &machine)
{
    ensureRead();
    return m_entries.value(machine).recent;
}

void MachineOptions::setSettings(const QString &machine, const Settings &settings)
{
    ensureRead();
    Entry entry = m_entries.value(machine);
    entry.settings = settings;
    change(machine, entry);
}

void MachineOptions::setShownSettings(const QString &machine, const QStringList &shown, const Settings &chosen)
{
    setSettings(machine, LaunchOptions::merged(settings(machine), shown, chosen));
}

QDateTime MachineOptions::fileStarted(const QString &machine, const QString &file)
{
    ensureRead();
    return m_entries.value(machine).started.value(file);
}

void MachineOptions::addRecentFile(const QString &machine, const QString &file, const QDateTime &when)
{
    ensureRead();
    Entry entry = m_entries.value(machine);
    // Removed first so that a file started again moves to the front instead of appearing twice: a,
    // b, c with c added becomes c, a, b.
    entry.recent.removeAll(file);
    entry.recent.prepend(file);
    entry.started.insert(file, when.toUTC());
    // A file that drops off the end takes its start time with it, so started holds no times for
    // unlisted files.
    while (entry.recent.size() > RecentLimit)
        entry.started.remove(entry.recent.takeLast());
    change(machine, entry);
}

void MachineOptions::change(const QString &machine, const Entry &entry)
{
    if (entry == Entry())
        m_entries.remove(machine);
    else
        m_entries.insert(machine, entry);
    // An empty entry is recorded too: it tells write() to delete the machine, which would
    // otherwise come back from the file.
    m_unsaved.insert(machine, entry);
    m_save->request();
    emit changed(machine);
}

void MachineOptions::write(QString problem)
{
    if (m_state.blocked) {
        m_unsaved.clear(); // kept in memory only, as the message said
        return;
    }
    if (problem.isEmpty()) {
        Entries entries;
        QString readProblem;
        // A file removed since the last load counts as empty, so only the entries in m_unsaved
        // remain after the merge.
        const Outcome outcome = load(entries, &readProblem);
        if (outcome == Outcome::Unreadable) {
            problem = readProblem;
        } else {
            if (outcome == Outcome::Damaged)
                emit this->problem(readProblem);
            // Merged by whole machine: an unsaved entry replaces all that the file holds for that
            // machine, settings and recent files alike.
            for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
                if (it.value() == Entry())
                    entries.remove(it.key());
                else
                    entries.insert(it.key(), it.value());
            }
            m_entries = entries;
        }
    }
    QList<MachineOptionsFile::Line> lines;
    QStringList machines = m_entries.keys();
    // Sorted by name, so the same entries give the machines in the same order at each save.
    machines.sort();
    for (const QString &machine : machines) {
        const Entry &entry = m_entries[machine];
        for (auto it = entry.settings.cbegin(); it != entry.settings.cend(); ++it)
            lines.append({machine, it.key(), it.value()});
        // A file kept from before start times were written keeps its old line.
        for (const QString &recent : entry.recent) {
            const QDateTime when = entry.started.value(recent);
            lines.append(when.isValid() ? MachineOptionsFile::Line{machine, StartedKey, MachineOptionsFile::joinStarted(when, recent)}
                                        : MachineOptionsFile::Line{machine, RecentKey, recent});
        }
    }
    // m_unsaved is cleared only on success; after a failure its changes stay and are merged again
    // at the next write.
    if (HistoryFile::write(file(), MachineOptionsFile::serialize(lines), m_state, problem,
                           [this](const QString &text) { emit this->problem(text); }))
        m_unsaved.clear();
}
