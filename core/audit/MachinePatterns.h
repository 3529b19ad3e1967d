#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <vector>

// The machine names given to --verify-roms, matched as the emulator matches
// them: without regard to ASCII case, `?` stands for one character and `*`
// ends the comparison there (so `pa*an` takes every name that begins with
// `pa`); nothing else is special, not even brackets. Plain names are looked up
// in a hash and only the wildcards are compared with each machine, so many
// names cost no more than one pass over the machines.
class MachinePatterns
{
public:
    explicit MachinePatterns(const QStringList &patterns);

    bool isEmpty() const { return m_patterns.isEmpty(); }
    // Whether the machine is asked for; every pattern it matches is marked found.
    bool take(const QString &name);
    // The patterns that matched no machine taken so far, in their order.
    QStringList unmatched() const;

    // The emulator's comparison of one pattern with one name.
    static bool matches(QByteArrayView pattern, QByteArrayView name);

private:
    QStringList m_patterns;
    QHash<QByteArray, std::vector<int>> m_plain; // lower-cased name: the patterns that are it
    std::vector<std::pair<QByteArray, int>> m_wild;
    std::vector<bool> m_found;
};
