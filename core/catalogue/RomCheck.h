#pragma once

#include "core/catalogue/GameTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// What today's emulator says when it checks the ROM sets (-verifyroms), read
// line by line. Only sets it finds files for get a line of their own
// ("romset pacman [puckman] is good"); a set it finds nothing of is silent, so
// the verdicts are only complete once the run has ended.
namespace RomCheck {

using Result = MachineInfo::RomCheck;

struct Report {
    QString name;
    Result result = Result::Unchecked;
};

// One line of the emulator's output: the verdict on one set, or nothing for
// the file lines, the summary and anything else.
std::optional<Report> parseLine(QStringView line);

// The emulator's last word on a check: the count of sets found
// ("12 romsets found, 10 were OK.") or that no set matched at all
// ("romset "*" not found!"). A run without it did not finish its check.
bool isClosingLine(QStringView line);

// The mark of a machine after a completed check: what the emulator reported,
// else Missing when it needs files and Good when it has none to find.
Result verdict(const MachineInfo &machine, const QHash<QString, Result> &reported);
Result verdict(bool needsFiles, const QString &name, const QHash<QString, Result> &reported);

// Keeps the marks by name in the emulator's stored catalogue, whose header
// (the emulator's stamp, version and options) stays as the refresh wrote it.
// Returns the reason on failure, empty on success.
QString keepInStore(const QString &program, const QHash<QString, Result> &reported);
// Marks every machine of a catalogue; returns how many marks changed.
int applyVerdicts(std::vector<MachineInfo> &machines, const QHash<QString, Result> &reported);

// Gathers a run's output as it arrives, in chunks that may split lines.
class Collector
{
public:
    // Output from the emulator's standard output.
    void feedOutput(QByteArrayView bytes) { feed(m_outLine, bytes); }
    // Output from its error output: the closing line may come through it.
    void feedErrors(QByteArrayView bytes);
    // Takes the last unterminated lines too.
    void finish();

    const QHash<QString, Result> &reported() const { return m_reported; }
    bool closed() const { return m_closed; }
    // The set reported last, empty before the first.
    const QString &lastName() const { return m_lastName; }
    // The error output's last lines, for a failure box.
    QByteArray errors() const { return m_errors; }

private:
    void feed(QByteArray &pending, QByteArrayView bytes);
    void take(QByteArrayView line);

    QByteArray m_outLine;
    QByteArray m_errLine;
    QByteArray m_errors;
    QHash<QString, Result> m_reported;
    QString m_lastName;
    bool m_closed = false;
};

// The last meaningful lines of an error output, without the sound and desktop
// libraries' noise.
QString lastWords(QByteArrayView errorOutput, int maxLines = 3);

} // namespace RomCheck
