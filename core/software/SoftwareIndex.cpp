/*
 * Flattens several software lists into one run of rows: all, search and the titles each get one
 * item per software in the same order, and familySizes is indexed by those same rows. Numbering
 * runs on from list to list, so after a list of 3 entries the next one starts at row 3. The two
 * other functions use neither the index nor each other.
 */
#include "core/software/SoftwareIndex.h"

#include <QStringList>

SoftwareIndex SoftwareIndex::build(const std::vector<const std::vector<Software> *> &lists)
{
    SoftwareIndex index;
    QStringList titles;
    for (size_t s = 0; s < lists.size(); ++s) {
        const std::vector<Software> &software = *lists[s];
        const int first = int(index.all.size());
        QHash<QString, int> rows;
        rows.reserve(qsizetype(software.size()));
        // Every name needs its row before the next loop, as a clone may stand before its parent.
        // If a name occurs twice, the later row is kept.
        for (size_t i = 0; i < software.size(); ++i)
            rows.insert(software[i].name, first + int(i));
        for (size_t i = 0; i < software.size(); ++i) {
            const Software &one = software[i];
            const int parent = one.cloneOf.isEmpty() ? -1 : rows.value(one.cloneOf, -1);
            // The family is a row of the whole index: with first = 3, a clone of the list's first
            // entry gets family 3. A parent the list lacks leaves the software its own family.
            // Just one step is followed, so a clone of a clone is filed under that clone.
            index.all.push_back({int(s), int(i), parent >= 0 ? parent : first + int(i)});
            // The search's own words, folded as it folds them, one field a line.
            index.search.push_back(
                QStringList{one.description, one.name, one.publisher, one.year}.join(u'\n').toCaseFolded());
            titles << one.description;
        }
    }
    index.titles = SearchRank::Titles(titles);
    index.familySizes.assign(index.all.size(), 0);
    for (const Ref &ref : index.all)
        ++index.familySizes[size_t(ref.family)];
    return index;
}

bool SoftwareIndex::isOffshoot(const Software &software)
{
    // The lists write "<pirate>" and "<unlicensed>" as publishers, and
    // "(prototype)", "(hack)" or "(bootleg)" in titles.
    for (const QString *field : {&software.publisher, &software.description}) {
        // The brackets narrow the match: "hack)" finds "(Hack)" but not "Hacker".
        for (const QLatin1StringView word : {QLatin1StringView("pirate"), QLatin1StringView("unlicensed"),
                                             QLatin1StringView("prototype"), QLatin1StringView("bootleg"),
                                             QLatin1StringView("hack)"), QLatin1StringView("(proto")}) {
            if (field->contains(word, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

std::vector<qint8> SoftwareIndex::verdictsByPlace(const std::vector<QString> &names,
                                                  const QHash<QString, SetVerdict::Summary> &bySoftware)
{
    std::vector<qint8> verdicts(names.size(), -1);
    for (size_t i = 0; i < names.size(); ++i) {
        const auto found = bySoftware.constFind(names[i]);
        if (found != bySoftware.constEnd())
            verdicts[i] = qint8(*found);
    }
    return verdicts;
}
