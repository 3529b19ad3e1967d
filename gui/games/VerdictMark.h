#pragma once

#include "core/audit/RomAudit.h"

#include <QColor>
#include <QIcon>

// The small coloured mark shown beside a set's verdict: good green, best
// available yellow-green, bad orange-red, not found grey. The word beside it
// says the same for those who cannot tell the colours apart.
namespace VerdictMark {

QColor colour(SetVerdict::Summary summary);
// A filled circle in the verdict's colour, the height of a line of text.
QIcon icon(SetVerdict::Summary summary);
// The order verdicts sort in: the playable first, what is not there last.
int rank(SetVerdict::Summary summary);
// The word beside the mark in a ROMs column for a verdict's full words (the
// tip says them all), and every word such a column may show.
QString shortWord(const QString &words);
QStringList shortWords();

} // namespace VerdictMark
