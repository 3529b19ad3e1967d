#include "core/extras/ExtrasLibrary.h"

#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <algorithm>

void ExtrasLibrary::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_history.reset();
    m_notes.reset();
    m_categories.reset();
}

QString ExtrasLibrary::textFile(const QStringList &names) const
{
    const QString &folder = m_folder;
    if (folder.isEmpty())
        return {};
    for (const QString &name : names) {
        for (const QString &path : {folder + u'/' + name, folder + QStringLiteral("/dats/") + name}) {
            if (Platform::fileExists(path))
                return path;
        }
    }
    return {};
}

QByteArray ExtrasLibrary::readText(const QString &path, qint64 limit)
{
    const SafeFile::Read file = SafeFile::readRegular(path, limit);
    if (!file.ok())
        m_problems << QStringLiteral("%1 cannot be read: %2").arg(path, file.problem);
    return file.bytes;
}

void ExtrasLibrary::loadHistory()
{
    if (m_history)
        return;
    m_history.emplace();
    const QString xml = textFile({QStringLiteral("history.xml")});
    if (!xml.isEmpty()) {
        QString problem;
        if (auto texts = MachineTexts::fromHistoryXml(readText(xml), &problem)) {
            m_history = std::move(*texts);
            noteLeftOut(xml, *m_history);
        }
        else
            m_problems << QStringLiteral("%1 is not readable XML (%2)").arg(xml, problem);
        return;
    }
    const QString dat = textFile({QStringLiteral("history.dat")});
    if (!dat.isEmpty()) {
        m_history = MachineTexts::fromDat(readText(dat), "$bio");
        noteLeftOut(dat, *m_history);
    }
}

void ExtrasLibrary::noteLeftOut(const QString &path, const MachineTexts &texts)
{
    const QString leftOut = texts.leftOut();
    if (!leftOut.isEmpty())
        m_problems << QStringLiteral("%1 is larger than any real one: %2").arg(path, leftOut);
}

void ExtrasLibrary::loadNotes()
{
    if (m_notes)
        return;
    m_notes.emplace();
    const QString dat = textFile({QStringLiteral("mameinfo.dat")});
    if (!dat.isEmpty()) {
        m_notes = MachineTexts::fromDat(readText(dat), "$mame");
        noteLeftOut(dat, *m_notes);
    }
}

void ExtrasLibrary::loadCategories()
{
    if (m_categories)
        return;
    m_categories.emplace();
    const QString ini = textFile({QStringLiteral("catver.ini")});
    if (ini.isEmpty())
        return;
    m_categories = Categories::parse(readText(ini, CategoryLimit));
    if (m_categories->junkLines > 0)
        m_problems << QStringLiteral("%1: %2 lines that name no category were skipped").arg(ini).arg(m_categories->junkLines);
    if (m_categories->leftOut > 0)
        m_problems << QStringLiteral("%1 is larger than any real one: %2 machines past the first %3 categories, or "
                                     "the first %4 machines, were left out")
                          .arg(ini)
                          .arg(m_categories->leftOut)
                          .arg(Categories::MaxCategories)
                          .arg(MachineTexts::MaxEntries);
}

QString ExtrasLibrary::history(const QString &name)
{
    loadHistory();
    return m_history->text(name);
}

QString ExtrasLibrary::emulatorNotes(const QString &name)
{
    loadNotes();
    return m_notes->text(name);
}

QString ExtrasLibrary::category(const QString &name)
{
    loadCategories();
    return m_categories->byName.value(name);
}

QStringList ExtrasLibrary::categories()
{
    loadCategories();
    QStringList all(m_categories->byName.cbegin(), m_categories->byName.cend());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

QStringList ExtrasLibrary::takeProblems()
{
    return std::exchange(m_problems, {});
}
