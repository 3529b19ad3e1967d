#pragma once

// Picture packs made by the tests, as packers write them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using Members = QList<QPair<QString, QByteArray>>;

// A zip of these members, written by libzip as any packer would.
QByteArray makeZip(const QString &path, const Members &members);
// A 7z of these members, written by libarchive in one solid block, after
// zeroBytes of zeros as its first member "zeros.bin" when zeroBytes is set.
void makeSevenZip(const QString &path, const Members &members, qint64 zeroBytes = 0);
// Bytes that look like a picture's: every value, in no order that packs.
QByteArray noise(qsizetype size);
// A file of the fixtures folder.
QString fixture(const QString &name);
