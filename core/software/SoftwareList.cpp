/*
 * Turns the compact texts kept for software and media slots back into parts and interfaces, and
 * matches the two to build the start arguments. arguments() gets its parts from partList() and
 * asks MediaSlot::takes() which slot suits each one. isPlain() stands apart as the shared test for
 * names.
 */
#include "core/software/SoftwareList.h"

#include <algorithm>

QList<Software::Part> Software::partList() const
{
    QList<Part> list;
    for (QStringView item : QStringView(parts).split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        // An item with no "=" or nothing before it is skipped; an empty interface is kept, and
        // takes() then refuses it.
        if (equals > 0)
            list.append({item.left(equals).toString(), item.mid(equals + 1).toString()});
    }
    return list;
}

int Software::partCount() const
{
    // Counts separators without splitting, so it relies on exactly one space between items: "a=x
    // b=y" gives 2.
    return parts.isEmpty() ? 0 : int(parts.count(u' ')) + 1;
}

bool MediaSlot::takes(QStringView interface) const
{
    if (interface.isEmpty())
        return false;
    for (QStringView one : QStringView(interfaces).split(u',', Qt::SkipEmptyParts)) {
        // Whole items are compared, case included: "cart" does not match "nes_cart".
        if (one.trimmed() == interface)
            return true;
    }
    return false;
}

namespace SoftwareNames {

bool isPlain(QStringView name)
{
    if (name.isEmpty() || name.size() > MaxName)
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace SoftwareNames

namespace SoftwareStart {

QStringList arguments(const SystemSoftware &system, const QString &list, const Software &software)
{
    const QList<Software::Part> parts = software.partList();
    if (parts.size() <= 1) {
        const qsizetype taking = parts.isEmpty() ? 0
                                                 : std::count_if(system.media.cbegin(), system.media.cend(),
                                                                 [&](const MediaSlot &slot) { return slot.takes(parts[0].interface); });
        // With two or more slots of any kind, even a single part gets its slot spelled out below.
        if (parts.isEmpty() || (taking <= 1 && system.media.size() <= 1))
            return {software.name};
    }
    QStringList words;
    QList<bool> used(system.media.size(), false);
    for (const Software::Part &part : parts) {
        for (qsizetype i = 0; i < system.media.size(); ++i) {
            if (used[i] || !system.media[i].takes(part.interface))
                continue;
            // A slot is given out once, so two floppy parts land in two drives: "-flop1
            // list:name:flop1 -flop2 list:name:flop2". A part that finds no free slot is left out.
            used[i] = true;
            QString value = list + u':' + software.name;
            if (parts.size() > 1)
                value += u':' + part.name;
            words << u'-' + system.media[i].briefName << value;
            break;
        }
    }
    // No slot takes any part: the emulator is left to find one itself.
    return words.isEmpty() ? QStringList{software.name} : words;
}

} // namespace SoftwareStart
