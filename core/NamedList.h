#pragma once

#include <QString>
#include <QStringList>

// Names for a sentence, at most `most` of them and then how many more: a
// folder of 40,000 broken links must not make a sentence of millions of
// characters that a label then lays out.
inline QString namedList(const QStringList &names, qsizetype more = 0, qsizetype most = 10)
{
    const qsizetype shown = std::min(names.size(), most);
    QString text = names.first(shown).join(QStringLiteral(", "));
    more += names.size() - shown;
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}
