/*
 * Reads the category lines of an ini text in one pass into a name-to-category table, counting what
 * it refuses and what the bounds shut out.
 */
#include "core/extras/Categories.h"

#include "core/extras/TextLines.h"

#include <QSet>

namespace Categories {

Read parse(QByteArrayView bytes)
{
    Read read;
    QSet<QString> categories;
    bool inCategories = false;
    TextLines::forEachLine(bytes, [&](QByteArrayView line, qsizetype, qsizetype) {
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';'))
            return true;
        if (trimmed.startsWith('[')) {
            // The match is exact, so any other section header, even one differing only in case,
            // ends the section.
            inCategories = trimmed == "[Category]";
            return true;
        }
        if (!inCategories)
            return true;
        const qsizetype equals = trimmed.indexOf('=');
        const QString name = equals > 0 ? QString::fromUtf8(trimmed.first(equals)).trimmed() : QString();
        QString category = equals > 0 ? QString::fromUtf8(trimmed.sliced(equals + 1)).trimmed() : QString();
        // The mature mark is a flag (the folders' "Mature"), not a category of its own.
        if (category.endsWith(MatureMark, Qt::CaseInsensitive))
            category = category.chopped(MatureMark.size()).trimmed();
        // A line without '=', or with nothing before it, arrives here with an empty category and
        // so counts as junk; so does one whose category was only the mature mark.
        if (!TextLines::plainName(name) || name.contains(u'.') || category.isEmpty() || category.size() > 200) {
            ++read.junkLines;
            return true;
        }
        if (read.byName.size() >= MachineTexts::MaxEntries) {
            ++read.leftOut;
            return false; // the rest is not read
        }
        // Past the bound a machine of a category already seen still gets in; only a new category
        // is refused.
        if (!categories.contains(category) && categories.size() >= MaxCategories) {
            ++read.leftOut;
            return true;
        }
        categories.insert(category);
        read.byName.insert(name, category);
        return true;
    });
    return read;
}

} // namespace Categories
