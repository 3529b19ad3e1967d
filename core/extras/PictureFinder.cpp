/*
 * Looks a picture up by kind and name, first as a loose file and then in the kind's archive, and
 * falls back to the parent's name. find() and has() both go through findOwn() and differ in
 * whether it reads the bytes; pack() opens the archives on demand and keeps them. That cache is
 * keyed by kind alone, so it holds for one folder only and setFolder() has to empty it.
 */
#include "core/extras/PictureFinder.h"

#include "core/extras/ArchiveIndex.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"


const QStringList &PictureFinder::kinds()
{
    static const QStringList all = {QStringLiteral("snap"),     QStringLiteral("titles"),
                                    QStringLiteral("flyers"),   QStringLiteral("cabinets"),
                                    QStringLiteral("marquees"), QStringLiteral("cpanel"),
                                    QStringLiteral("pcb")};
    return all;
}

PictureFinder::PictureFinder(QString folder) : m_folder(std::move(folder)) {}

PictureFinder::~PictureFinder() = default;

void PictureFinder::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_packs.clear();
    m_packProblems.clear();
}

// m_packs owns the index, so the pointer is good until the kind is indexed again or the folder
// changes. A null result is remembered too: a kind without a usable pack is not tried again until
// then.
ArchiveIndex *PictureFinder::pack(const QString &kind, QString *problem)
{
    const auto known = m_packs.constFind(kind);
    // A pack replaced or changed since it was indexed is indexed again: the
    // old index would find its members at the wrong places.
    if (known != m_packs.cend() && !(*known && (*known)->changedOnDisk())) {
        *problem = m_packProblems.value(kind);
        return known->get();
    }
    m_packProblems.remove(kind);
    std::shared_ptr<ArchiveIndex> index;
    // The zip comes first; when it does not open, its reason is kept and the 7z is tried.
    for (const char *suffix : {".zip", ".7z"}) {
        const QString path = m_folder + u'/' + kind + QLatin1String(suffix);
        if (!Platform::fileExists(path))
            continue;
        QString why;
        index = ArchiveIndex::open(path, &why);
        if (index)
            break;
        m_packProblems.insert(kind, QStringLiteral("%1 cannot be read: %2").arg(path, why));
    }
    m_packs.insert(kind, index);
    *problem = m_packProblems.value(kind);
    return index.get();
}

PictureFinder::Found PictureFinder::findOwn(const QString &kind, const QString &name, bool read)
{
    Found found;
    if (m_folder.isEmpty() || name.isEmpty())
        return found;
    for (const char *suffix : {".png", ".jpg"}) {
        const QString path = m_folder + u'/' + kind + u'/' + name + QLatin1String(suffix);
        if (!Platform::fileExists(path))
            continue;
        found.source = path;
        // For has() the source is answer enough, so the file is not opened.
        if (!read)
            return found;
        const SafeFile::Read file = SafeFile::readRegular(path, Limit);
        if (file.ok()) {
            found.bytes = file.bytes;
            return found;
        }
        found.problem = QStringLiteral("%1 cannot be read: %2").arg(path, file.problem);
    }
    ArchiveIndex *index = pack(kind, &found.problem);
    const QString member = name + QStringLiteral(".png");
    if (!index || !index->contains(member))
        return found;
    found.source = kind + QStringLiteral(" pack: ") + member;
    if (read) {
        QString why;
        found.bytes = index->read(member, Limit, &why);
        if (found.bytes.isEmpty())
            found.problem = why;
    }
    return found;
}

PictureFinder::Found PictureFinder::find(const QString &kind, const QString &name, const QString &parent)
{
    Found own = findOwn(kind, name, true);
    // The last test keeps a machine named as its own parent from being looked up twice.
    if (!own.bytes.isEmpty() || parent.isEmpty() || parent == name)
        return own;
    Found inherited = findOwn(kind, parent, true);
    // When the parent yields neither a picture nor a reason, the machine's own reason is passed on
    // instead of being lost.
    if (inherited.bytes.isEmpty() && inherited.problem.isEmpty())
        inherited.problem = own.problem;
    return inherited;
}

// Goes by source alone: true means that a file or member is there, not that find() will manage to
// read it.
bool PictureFinder::has(const QString &kind, const QString &name, const QString &parent)
{
    if (!findOwn(kind, name, false).source.isEmpty())
        return true;
    return !parent.isEmpty() && parent != name && !findOwn(kind, parent, false).source.isEmpty();
}
