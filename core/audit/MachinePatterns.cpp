/*
 * Sorts the patterns once into plain names, found by hash, and wildcards, tried one by one. Each
 * take marks the patterns that fit the machine, so unmatched is complete only after the last
 * machine has been taken. A pattern's index ties the three containers together.
 */
#include "core/audit/MachinePatterns.h"

namespace {

char lower(char c)
{
    // Only ASCII letters change, whatever the locale; the bytes of other UTF-8 characters stay as
    // they are.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QByteArray lowered(QByteArrayView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = lower(text[i]);
    return out;
}

} // namespace

MachinePatterns::MachinePatterns(const QStringList &patterns)
    : m_patterns(patterns), m_found(size_t(patterns.size()), false)
{
    // Names that differ only in case share one key but keep their own indices, so all of them are
    // marked.
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        // The emulator compares the argument's bytes as they came.
        const QByteArray bytes = patterns[i].toLocal8Bit();
        if (bytes.contains('*') || bytes.contains('?'))
            m_wild.emplace_back(bytes, int(i));
        else
            m_plain[lowered(bytes)].push_back(int(i));
    }
}

bool MachinePatterns::take(const QString &machine)
{
    const QByteArray name = machine.toUtf8();
    bool taken = false;
    if (!m_plain.isEmpty()) {
        const auto it = m_plain.constFind(lowered(name));
        if (it != m_plain.cend()) {
            for (const int i : *it)
                m_found[size_t(i)] = true;
            taken = true;
        }
    }
    // No early return, even after a plain match: a wildcard skipped here could be reported as
    // unmatched.
    for (const auto &[pattern, i] : m_wild) {
        if (matches(pattern, name)) {
            m_found[size_t(i)] = true;
            taken = true;
        }
    }
    return taken;
}

QStringList MachinePatterns::unmatched() const
{
    QStringList out;
    for (qsizetype i = 0; i < m_patterns.size(); ++i) {
        if (!m_found[size_t(i)])
            out.append(m_patterns[i]);
    }
    return out;
}

bool MachinePatterns::matches(QByteArrayView pattern, QByteArrayView name)
{
    // Both sides step one character at a time: `?` takes exactly one, and a
    // `*` on either side settles it, even when the other side has ended.
    qsizetype i = 0;
    for (; i < pattern.size() && i < name.size(); ++i) {
        const char p = pattern[i], n = name[i];
        if (p == '*' || n == '*')
            return true;
        // A `?` in the name counts too.
        if (p != '?' && n != '?' && lower(p) != lower(n))
            return false;
    }
    // One side has ended: "pac*" takes "pac", but "pac" does not take "pacman".
    if (i < pattern.size())
        return pattern[i] == '*';
    if (i < name.size())
        return name[i] == '*';
    return true;
}
