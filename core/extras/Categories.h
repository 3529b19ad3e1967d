#pragma once

#include "core/extras/MachineTexts.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

// catver.ini: each machine's category, from the [Category] section's
// "name=Category" lines. Machines beyond MachineTexts::MaxEntries, and
// machines of a category beyond the first MaxCategories, are left out: the
// categories make a menu, and a real file names about a thousand.
namespace Categories {

inline constexpr int MaxCategories = 10000;
// What catver.ini puts after the category of a machine for grown-ups.
inline constexpr QLatin1String MatureMark("* Mature *");

struct Read {
    QHash<QString, QString> byName;
    int junkLines = 0; // lines in the section that are not "name=Category"
    int leftOut = 0;   // machines left out by the bounds
};
Read parse(QByteArrayView bytes);

} // namespace Categories
