#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// What the emulator's software lists (its hash files) say, as far as the
// Software panel and a start need it.

struct Software {
    enum class Supported : quint8 { Yes, Partial, No };

    QString name;        // the emulator's name for it ("smb")
    QString description; // the title
    QString year;
    QString publisher;
    QString cloneOf;
    Supported supported = Supported::Yes;
    // Each part as "name=interface", separated by spaces ("flop1=floppy_5_25
    // flop2=floppy_5_25"): one text per software, not two per part, since a
    // music list has tens of thousands of parts.
    QString parts;

    struct Part {
        QString name;
        QString interface;
    };
    QList<Part> partList() const;
    int partCount() const;
};

// One software list (one hash file).
struct SoftwareList {
    QString name;
    QString description;
    std::vector<Software> software;
    // Entries left out because their name is not a plain one, and the first
    // few such names, for the panel to say so.
    int refused = 0;
    QStringList refusedNames;
};

// A software list as a machine names it in the list XML.
struct SoftwareListUse {
    QString tag;
    QString list;
    QString filter;
    bool compatible = false; // status="compatible" (else "original")

    bool operator==(const SoftwareListUse &) const = default;
};

// A media slot of a machine: what -listmedia shows ("cart", "flop1") and the
// software interfaces it takes, separated by commas as the list XML gives them.
struct MediaSlot {
    QString briefName;
    QString interfaces;

    bool takes(QStringView interface) const;
    bool operator==(const MediaSlot &) const = default;
};

struct SystemSoftware {
    QString machine;
    QList<SoftwareListUse> lists;
    QList<MediaSlot> media;
    // Lists it names whose names are not plain, left out (the first few).
    QStringList refusedLists;

    bool operator==(const SystemSoftware &) const = default;
};

namespace SoftwareNames {

// Machine, list and software names of today's emulator are short and plain:
// letters, digits and '_'. Anything else is refused where it is read, so a
// name reaches the emulator as the one argument it is.
inline constexpr int MaxName = 32;
bool isPlain(QStringView name);

} // namespace SoftwareNames

namespace SoftwareStart {

// The emulator's arguments after the system's name that load this software
// from this list: the software's name alone when it has one part and the
// system one media slot that takes it (the emulator then mounts it itself),
// else "-<slot> <list>:<software>[:<part>]" for each part, in the first free
// slot that takes its interface.
QStringList arguments(const SystemSoftware &system, const QString &list, const Software &software);

} // namespace SoftwareStart
