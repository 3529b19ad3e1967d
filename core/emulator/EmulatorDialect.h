#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Which command dialect an emulator speaks, from what it answers.
namespace EmulatorDialect {

struct Version {
    int major = 0;
    int minor = 0;
    QString text; // as the emulator printed it, e.g. "0.251 (unknown)"
};

// The answer to -version ("0.251 (unknown)") or -help ("MAME v0.251 (...)" on
// its first line); nothing when the text holds no version.
std::optional<Version> parseVersion(QByteArrayView output);

// The list XML, and with it today's command dialect, exists from 0.84 on.
bool speaksCurrentDialect(const Version &version);

// The option names (without the dash) that -showusage lists.
QStringList parseOptions(QByteArrayView usage);

// What to show of an emulator's error output: its own words, the lines that
// say what went wrong first, without the sound and desktop libraries' noise,
// at most maxLines lines.
QString errorWords(QByteArrayView errorOutput, int maxLines = 12);

// The box for an emulator run that failed: "<what> could not be <done>: <why>.",
// then the emulator's own words when it said something, then what is kept.
QString failureText(const QString &failed, const QString &problem, const QString &words, const QString &kept);

} // namespace EmulatorDialect
