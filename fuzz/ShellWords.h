#pragma once

// What the launch targets check a command line with: the text as the batch
// file's interpreter hands it to the shell, and the words the shell makes of it.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace {

// What the batch file's interpreter makes of the text before the shell parses
// it: each line loses one CR at its end, and the trailing line ends go.
QString asTheInterpreterReadsIt(const QString &batch)
{
    QStringList lines = batch.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    QString text = lines.join(u'\n');
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The words of one simple command, or nothing when the text would make the
// shell do more than run one command with literal words (expansion, globbing,
// redirection, a second command, a comment, an assignment).
std::optional<QStringList> shellWords(const QString &text)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quotedSoFar = false; // the first word has had a quoted part
    auto special = [](QChar c) { return QStringLiteral("|&;<>()$`*?[]{}~#!\\").contains(c); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'=' && words.isEmpty() && !quotedSoFar) {
            // NAME=... before the command is an assignment, not the program.
            static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (name.match(word).hasMatch())
                return std::nullopt;
            word += c;
            inWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == u'\'') {
            const qsizetype close = text.indexOf(u'\'', i + 1);
            if (close < 0)
                return std::nullopt;
            word += text.mid(i + 1, close - i - 1);
            inWord = true;
            quotedSoFar = quotedSoFar || words.isEmpty();
            i = close;
        } else if (c == u'"') {
            // Double quotes still expand $, ` and \; taken as literal only without them.
            const qsizetype close = text.indexOf(u'"', i + 1);
            if (close < 0)
                return std::nullopt;
            const QString inside = text.mid(i + 1, close - i - 1);
            if (inside.contains(u'$') || inside.contains(u'`') || inside.contains(u'\\'))
                return std::nullopt;
            word += inside;
            inWord = true;
            quotedSoFar = quotedSoFar || words.isEmpty();
            i = close;
        } else if (c == u'\n' || c == u'\r' || special(c)) {
            // Safe in some places, but the builder never needs them unquoted.
            return std::nullopt;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

} // namespace
