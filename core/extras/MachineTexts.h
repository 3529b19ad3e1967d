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
// clones); entries are kept once, as UTF-8.
class MachineTexts
{
public:
    // Entries and texts beyond these are left out: no real file comes near.
    static constexpr int MaxEntries = 1 << 20;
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

private:
    void add(const QStringList &names, QByteArray text);

    std::vector<QByteArray> m_texts;
    QHash<QString, int> m_byName;
};

// catver.ini: each machine's category, from the [Category] section's
// "name=Category" lines.
namespace Categories {

struct Read {
    QHash<QString, QString> byName;
    int junkLines = 0; // lines in the section that are not "name=Category"
};
Read parse(QByteArrayView bytes);

} // namespace Categories
