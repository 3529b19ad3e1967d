#pragma once

#include "core/audit/RomAudit.h"
#include "core/catalogue/SearchTitles.h"
#include "core/software/SoftwareList.h"

#include <QHash>
#include <QString>

#include <vector>

// What searching a system's software lists needs, built in one go: every
// software with its family, its folded search text, the title index and each
// family's size. A system can have a million entries (three 120 MB lists),
// so it is built by a worker and handed over whole.
struct SoftwareIndex {
    struct Ref {
        int source;
        int software;
        int family = 0; // the row of its parent in the same list; its own when none
    };
    std::vector<Ref> all;
    std::vector<QString> search;
    SearchRank::Titles titles;
    std::vector<int> familySizes; // by the row of a family's parent

    // A pirate, unlicensed, prototype, bootleg or hacked release: a search
    // shows the release itself first.
    static bool isOffshoot(const Software &software);

    // lists: each source's software, in the order the rows are to be numbered.
    static SoftwareIndex build(const std::vector<const std::vector<Software> *> &lists);

    // By software of a list (names, in its order), its verdict
    // (SetVerdict::Summary) or -1 when the check says nothing of it; one byte
    // a software.
    static std::vector<qint8> verdictsByPlace(const std::vector<QString> &names,
                                               const QHash<QString, SetVerdict::Summary> &bySoftware);
};
