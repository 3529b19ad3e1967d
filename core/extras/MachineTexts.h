#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// The texts an extras folder holds about machines: the history of each game
// (history.xml, or the older history.dat) and the emulator notes
// (mameinfo.dat). One entry may serve several machines (a game and its
// clones); entries are kept once, as UTF-8. What a file may cost is bounded
// before it is spent: entries, the machines one entry names, and each text.
class MachineTexts
{
public:
    // Entries, names and texts beyond these are left out: no real file comes
    // near (history.xml names some 45,000 machines in 40,000 entries, and one
    // entry at most a few hundred).
    static constexpr int MaxEntries = 1 << 18;
    static constexpr int MaxNamesPerEntry = 1000;
    static constexpr int MaxNames = 1 << 20; // in all
    static constexpr int MaxText = 1 << 20;

    // history.xml: <entry> elements, each naming its <system name="...">s
    // and holding a <text>. Nothing, and the reason, when it is not XML.
    static std::optional<MachineTexts> fromHistoryXml(QByteArrayView bytes, QString *problem);
    // history.dat and mameinfo.dat: "$info=name,name," lines, then the
    // section line (section: "$bio" or "$mame"), the text, and "$end".
    // Lines that fit nowhere are skipped.
    static MachineTexts fromDat(QByteArrayView bytes, QByteArrayView section);

    int count() const { return int(m_byName.size()); }
    // The machine's text, empty when there is none.
    QString text(const QString &machine) const;
    // What the bounds left out, in a sentence; empty when nothing was.
    QString leftOut() const;

private:
    void add(const QStringList &names, QByteArray text);

    std::vector<QByteArray> m_texts;
    QHash<QString, int> m_byName;
    qint64 m_entriesLeftOut = 0;
    qint64 m_entriesCut = 0; // entries that named more machines than are kept
    bool m_namesLeftOut = false;
};

// catver.ini: each machine's category, from the [Category] section's
// "name=Category" lines. Machines beyond MachineTexts::MaxEntries, and
// machines of a category beyond the first MaxCategories, are left out: the
// categories make a menu, and a real file names about a thousand.
namespace Categories {

inline constexpr int MaxCategories = 10000;

struct Read {
    QHash<QString, QString> byName;
    int junkLines = 0; // lines in the section that are not "name=Category"
    int leftOut = 0;   // machines left out by the bounds
};
Read parse(QByteArrayView bytes);

} // namespace Categories
