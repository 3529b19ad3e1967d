#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// A zip's members by name, kept lean: a pack may hold a million members, and
// a table of a string, a copy of it case-folded and a hash node per member
// took some 800 bytes each. Here a member is one fixed record and its
// case-folded name in UTF-8 in one shared block, found through an
// open-addressed table of record numbers.
class MemberTable
{
public:
    struct Member {
        qint64 offset = 0; // where its local header starts
        qint64 packed = 0;
        qint64 size = 0;   // unpacked
        quint32 crc = 0;
        quint32 nameAt = 0; // in the names block
        quint16 nameLength = 0;
        quint16 method = 0;
        quint16 flags = 0;
    };

    void reserve(qsizetype members, qsizetype nameBytes);
    // A member under its name as the zip stores it (UTF-8, else Latin-1).
    // A later member of the same name takes its place; a folder, or a name
    // too long to keep, is no member.
    void add(QByteArrayView storedName, bool utf8, Member member);
    // Makes the members findable; add() after it is not allowed.
    void finish();

    int count() const { return m_count; }
    // The member of this name, regardless of case; null when there is none.
    const Member *find(const QString &name) const;
    // Its name, case-folded, for messages.
    QString nameOf(const Member &member) const;
    // Every member as added, a later one of the same name included.
    const std::vector<Member> &members() const { return m_members; }

private:
    QByteArrayView nameView(const Member &member) const
    {
        return {m_names.constData() + member.nameAt, member.nameLength};
    }

    // A slot holds a record number + 1 (0: free) and its name's hash, which
    // is compared first: most probes then never touch the record or its name.
    struct Slot {
        quint32 record = 0;
        quint32 hash = 0;
    };
    std::vector<Member> m_members;
    std::vector<quint32> m_hashes; // each record's, until finish()
    QByteArray m_names;
    std::vector<Slot> m_slots;
    int m_count = 0;
};
