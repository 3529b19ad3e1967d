#pragma once

#include "core/extras/MemberTable.h"

#include <QByteArray>
#include <QString>

#include <memory>

class SevenZipPack;

// One picture pack as an archive (<kind>.zip or <kind>.7z): its list of
// members is read once, when it is opened, and single members are read on
// demand. A zip's central directory gives each member's place, so reading
// one costs one seek and its own bytes; a 7z holds its members in solid
// blocks, so a member is found by reading on from the start (SevenZipPack).
//
// Zips are read here, not through a library: the packs are plain zips of
// stored or deflated members, and the libraries at hand took 300 ms and more
// to open one of 40,000 members (they check and keep far more than a name and
// a place per member). Deflated members go through zlib; every length read
// from the file is checked against the file before it is used.
class ArchiveIndex
{
public:
    ~ArchiveIndex();
    ArchiveIndex(const ArchiveIndex &) = delete;
    ArchiveIndex &operator=(const ArchiveIndex &) = delete;

    // Opens <path>, a .zip or .7z file. Null, with the reason, when it cannot
    // be read or is not an archive.
    static std::unique_ptr<ArchiveIndex> open(const QString &path, QString *problem);
    // The same for a zip held in memory (tests and fuzzing).
    static std::unique_ptr<ArchiveIndex> openZip(const QByteArray &bytes, QString *problem);

    int count() const;
    // A zip's members as its central directory gives them (name, size,
    // CRC-32), nothing unpacked; empty for a 7z.
    const MemberTable &zipMembers() const { return m_members; }
    // Member names are matched without regard to case, as the packs' file
    // systems of origin do; "pacman.png" and "PACMAN.PNG" are the same member.
    bool contains(const QString &member) const;
    // A member's bytes, at most limit of them: a larger member, or one that
    // cannot be read whole, gives an empty array and the reason.
    QByteArray read(const QString &member, qint64 limit, QString *problem) const;
    // The file at the path is no longer the one that was indexed (replaced,
    // grown, touched): the owner opens it again rather than trust this index.
    bool changedOnDisk() const;

private:
    enum class Kind { Zip, SevenZip };
    ArchiveIndex(Kind kind, QString path);

    bool readZipDirectory(QString *problem);
    // Exactly length bytes at offset of the zip, or false.
    bool readAt(qint64 offset, char *to, qint64 length) const;
    QByteArray readZip(const MemberTable::Member &member, const QString &name, QString *problem) const;

    Kind m_kind;
    QString m_path;
    int m_fd = -1;         // the zip, kept open while the index lives
    QByteArray m_zipBytes; // the archive itself, when it came from memory
    qint64 m_size = 0;     // of the zip
    qint64 m_modified = -1; // ns, with the inode: which file was indexed
    quint64 m_inode = 0;
    MemberTable m_members;
    std::unique_ptr<SevenZipPack> m_sevenZip;
};
