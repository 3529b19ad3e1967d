/*
 * Collects archive members into flat arrays and finds one by name regardless of case. add() folds
 * each name into the shared block and records its place there, finish() builds the probe table
 * over the records, and find() folds and hashes its argument in the same way. Both sides must keep
 * the same folding and the same 32-bit cut of the hash, or names stop matching. Until finish() has
 * run, find() returns null.
 */
#include "core/extras/MemberTable.h"

#include <QHashFunctions>

#include <cstring>

namespace {

// Appends the name case-folded, in UTF-8.
bool folded(QByteArrayView name, bool utf8, QByteArray &to)
{
    // Nearly every name is ASCII, whose case-folding is to lower case.
    bool ascii = true;
    for (char c : name)
        ascii = ascii && uchar(c) < 0x80;
    if (!ascii) {
        to += (utf8 ? QString::fromUtf8(name) : QString::fromLatin1(name)).toCaseFolded().toUtf8();
        return true;
    }
    const qsizetype at = to.size();
    to += name;
    for (char *c = to.data() + at, *end = to.data() + to.size(); c != end; ++c) {
        if (*c >= 'A' && *c <= 'Z')
            *c = char(*c + ('a' - 'A'));
    }
    return true;
}

} // namespace

void MemberTable::reserve(qsizetype members, qsizetype nameBytes)
{
    m_members.reserve(size_t(members));
    m_hashes.reserve(size_t(members));
    m_names.reserve(nameBytes);
}

void MemberTable::add(QByteArrayView storedName, bool utf8, Member member)
{
    if (storedName.isEmpty() || storedName.endsWith('/'))
        return;
    if (storedName.size() > 0xffff)
        return;
    const qsizetype at = m_names.size();
    // Measured again after folding, which can lengthen a name: 40,000 Latin-1 "é" bytes become
    // 80,000 in UTF-8, more than the 16-bit nameLength holds.
    if (!folded(storedName, utf8, m_names) || m_names.size() - at > 0xffff || m_names.size() > qsizetype(0xffffffff)) {
        m_names.truncate(at);
        return;
    }
    member.nameAt = quint32(at);
    member.nameLength = quint16(m_names.size() - at);
    m_members.push_back(member);
    m_hashes.push_back(quint32(qHash(nameView(member))));
}

void MemberTable::finish()
{
    m_names.squeeze();
    m_members.shrink_to_fit();
    // A power of two lets a mask wrap the probe, and room for twice the members leaves free slots
    // to end it: 100 members give 256 slots.
    size_t tableSize = 16;
    while (tableSize < m_members.size() * 2)
        tableSize *= 2;
    m_slots.assign(tableSize, Slot());
    m_count = 0;
    const size_t mask = tableSize - 1;
    for (size_t i = 0; i < m_members.size(); ++i) {
        const quint32 hash = m_hashes[i];
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.record == 0) {
                slot = Slot{quint32(i + 1), hash};
                // Counts distinct names, so it may be less than members().size().
                ++m_count;
                break;
            }
            if (slot.hash == hash && nameView(m_members[slot.record - 1]) == nameView(m_members[i])) {
                slot.record = quint32(i + 1); // the later of two members of one name
                break;
            }
        }
    }
    // Once these are gone, a later add() would put its hash at an index that no longer matches its
    // record.
    m_hashes = {};
}

const MemberTable::Member *MemberTable::find(const QString &name) const
{
    if (m_slots.empty())
        return nullptr;
    const QByteArray key = name.toCaseFolded().toUtf8();
    const quint32 hash = quint32(qHash(QByteArrayView(key)));
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot &slot = m_slots[at];
        if (slot.record == 0)
            return nullptr;
        if (slot.hash == hash && nameView(m_members[slot.record - 1]) == QByteArrayView(key))
            return &m_members[slot.record - 1];
    }
}

QString MemberTable::nameOf(const Member &member) const
{
    return QString::fromUtf8(nameView(member));
}
