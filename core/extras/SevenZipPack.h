#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

// A 7z picture pack, read through libarchive. Its members are listed once, when
// it is opened; a member is then found again by its name as the reader walks
// the pack, never by its place alone, and libarchive checks it against the
// pack's CRC as it is unpacked. A 7z packs its members into solid blocks: a
// member can only be unpacked after everything before it in its block, so a
// member too far in (by what the listing says lies before it) or an unpack
// that runs past its time is refused, and says so.
class SevenZipPack
{
public:
    // What one read may cost: the unpacked bytes that lie before a member
    // (libarchive does not tell where a solid block starts, so all of them
    // count), and the time the reading may take.
    static constexpr qint64 MaxBytesBefore = qint64(256) << 20;
    static constexpr int MaxMilliseconds = 2000;
    // What listing the members may take. The header's own counts are checked
    // first (SevenZipHeader), so a pack is refused before libarchive sets
    // aside room for what it claims.
    static constexpr int MaxListMilliseconds = 10000;

    // Null, with the reason, when it cannot be read or is not a 7z.
    static std::unique_ptr<SevenZipPack> open(const QString &path, QString *problem);

    int count() const { return int(m_members.size()); }
    bool contains(const QString &foldedName) const { return m_members.contains(foldedName); }
    // Each member's case-folded name and unpacked size, as the headers give them.
    template<typename Visit>
    void forEachMember(Visit visit) const
    {
        for (auto it = m_members.cbegin(); it != m_members.cend(); ++it)
            visit(it.key(), it->size);
    }
    // At most limit bytes, and no more than the budget's work: else empty, and why.
    QByteArray read(const QString &foldedName, qint64 limit, QString *problem) const;
    // The file at the path is no longer the one that was listed.
    bool changedOnDisk() const;

    // Tests: other budgets.
    void setBudgetForTesting(qint64 bytesBefore, int milliseconds)
    {
        m_budgetBytes = bytesBefore;
        m_budgetMs = milliseconds;
    }

private:
    struct Member {
        QString name;       // as stored
        qint64 size = 0;    // unpacked
        qint64 before = 0;  // unpacked bytes of the members before it
        bool encrypted = false;
    };
    struct Stamp {
        qint64 size = -1;
        qint64 modified = -1; // ns
        quint64 inode = 0;
        bool operator==(const Stamp &) const = default;
    };
    explicit SevenZipPack(QString path) : m_path(std::move(path)) {}

    QString m_path;
    Stamp m_stamp;
    qint64 m_budgetBytes = MaxBytesBefore;
    int m_budgetMs = MaxMilliseconds;
    QHash<QString, Member> m_members; // by case-folded name
};
