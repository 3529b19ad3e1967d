#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

// Where the entries of one text file of the extras folder lie: history.xml,
// or the "$"-sectioned files (history.dat, mameinfo.dat, command.dat,
// gameinit.dat). Only offsets are kept, by name; a text is read from the file
// when it is shown. Names are machines ("pacman"), drivers' source files
// ("pacman.cpp") and software, as "list/name" (softwareKey). What a file may
// cost is bounded before it is spent: entries, the names one entry gives,
// the names in all and the length of a text.
class MachineTexts
{
public:
    // Entries, names and texts beyond these are left out: no real file comes
    // near (history.xml names some 45,000 machines and 100,000 software in
    // 60,000 entries, and one entry at most a few hundred).
    static constexpr int MaxEntries = 1 << 18;
    static constexpr int MaxNamesPerEntry = 1000;
    static constexpr int MaxNames = 1 << 20; // in all
    static constexpr int MaxText = 1 << 20;
    static constexpr int MaxSections = 32; // distinct "$bio", "$mame", "$cmd"...

    enum class Format : quint8 { Xml, Dat };
    // An entry's text: its bytes in the file, and for a dat file its section.
    struct Spot {
        qint64 offset = 0;
        qint64 length = 0;
        quint8 section = 0;
    };

    // history.xml: <entry> elements naming <system name="..."/>s and
    // <item list="..." name="..."/>s, with a <text>. Nothing, and the
    // reason, when it is not XML.
    // stopped, when given, is asked now and then: once it says yes, the
    // reading ends (as not readable, for history.xml; cut short, for a .dat).
    static std::optional<MachineTexts> fromHistoryXml(QByteArrayView bytes, QString *problem,
                                                      const std::function<bool()> &stopped = {});
    // "$info=name,name," lines (or "$list=name," for software), then a
    // section line ("$bio", "$mame", "$drv", "$cmd"), the text, and "$end".
    // Several sections may follow one set of names. Lines that fit nowhere
    // are skipped.
    static MachineTexts fromDat(QByteArrayView bytes, const std::function<bool()> &stopped = {});

    static QString softwareKey(QStringView list, QStringView name) { return list.toString() + u'/' + name.toString(); }

    Format format() const { return m_format; }
    // Names that have an entry.
    int count() const { return int(m_byName.size()); }
    int entries() const { return int(m_spots.size()); }
    // Some entry lies in this section ("$bio").
    bool holds(QByteArrayView section) const
    {
        const qsizetype id = m_sections.indexOf(section.toByteArray());
        return id >= 0 && std::any_of(m_spots.cbegin(), m_spots.cend(), [id](const Spot &s) { return s.section == id; });
    }
    // The file's own version line ("2.50", "MAMEINFO.DAT v0.262"); empty when none.
    const QString &version() const { return m_version; }
    // Where a name's entries lie, in file order; for a dat file only those of
    // this section ("$bio"), for history.xml every one.
    QList<Spot> find(const QString &key, QByteArrayView section = {}) const;
    // The text of an entry from its bytes (the spot's, cut to MaxText).
    QString decode(QByteArrayView bytes) const;
    // The text of the name's first entry in the section, from the whole
    // file's bytes; empty when there is none.
    QString text(QByteArrayView file, const QString &key, QByteArrayView section = {}) const;
    // What the bounds left out, in a sentence; empty when nothing was.
    QString leftOut() const;

    // The index as kept in the cache folder, and read back (nothing when
    // the bytes are not a whole one).
    QByteArray serialize() const;
    static std::optional<MachineTexts> deserialize(QByteArrayView bytes);

private:
    void add(const QStringList &keys, Spot spot, QByteArrayView file);
    quint8 sectionId(QByteArrayView section);

    Format m_format = Format::Dat;
    QString m_version;
    QList<QByteArray> m_sections;
    std::vector<Spot> m_spots;
    QHash<QString, QList<qint32>> m_byName;
    qint64 m_entriesLeftOut = 0;
    qint64 m_entriesCut = 0; // entries that named more machines than are kept
    bool m_namesLeftOut = false;
};
