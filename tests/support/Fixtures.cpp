/*
 * Builds the files a test needs inside temporary folders and reads back what ends up on disk.
 * ScratchHome comes first and points the config and cache variables at its folders. Lists of
 * FixtureGame then pass through text builders into writeFile, either as the two column lists or as
 * the tab-separated catalogue beside the copied program. A failed write aborts the run through
 * qFatal, while the reading helpers report failure by their result.
 */
#include "Fixtures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

ScratchHome::ScratchHome()
{
    // The temporary folders are members, so they exist by now; code that looks up these variables
    // must run after this constructor.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", m_cache.path().toLocal8Bit());
}

QString ScratchHome::configDir() const
{
    return m_config.path() + QStringLiteral("/quarnel");
}

QString ScratchHome::path(const QString &name) const
{
    return m_scratch.filePath(name);
}

QString ScratchHome::emulatorFolder(const QList<FixtureGame> &games)
{
    const QString emu = path(QStringLiteral("emu"));
    QDir().mkpath(emu);
    writeCatalogue(emu, games);
    return emu;
}

namespace {

QByteArray padded(const QString &text, int width)
{
    QByteArray bytes = text.toUtf8();
    // Width counts UTF-8 bytes and longer text is kept whole: a 6-byte name padded to 10 gains 4
    // spaces, a 12-byte one gains none and shifts the rest of its line.
    if (bytes.size() < width)
        bytes.append(QByteArray(width - bytes.size(), ' '));
    return bytes;
}

} // namespace

QByteArray gamesTxt(const QList<FixtureGame> &games, const QByteArray &lineEnd)
{
    QByteArray out = "Name:     Description:" + lineEnd;
    for (const FixtureGame &g : games)
        out += padded(g.name, 10) + '"' + g.title.toUtf8() + '"' + lineEnd;
    return out;
}

QByteArray gamedetTxt(const QList<FixtureGame> &games, const QByteArray &lineEnd)
{
    QByteArray out;
    for (const FixtureGame &g : games)
        out += padded(g.year, 5) + padded(g.maker, 36) + ' ' + g.title.toUtf8() + lineEnd;
    return out;
}

QList<FixtureGame> generatedGames(int n)
{
    static const char *const makers[] = {"Namco", "Atari", "Williams", "Konami", "Capcom", "Sega"};
    QList<FixtureGame> games;
    games.reserve(n);
    for (int i = 1; i <= n; ++i) {
        // For i = 25 this gives g0000025, year 1975 (25 % 25 is 0) and Atari (25 % 6 is 1).
        games.append({QStringLiteral("g%1").arg(i, 7, 10, QLatin1Char('0')),
                      QString::number(1975 + i % 25), QString::fromLatin1(makers[i % 6]),
                      QStringLiteral("Generated Game Number %1").arg(i)});
    }
    return games;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeCatalogue(const QString &folder, const QList<FixtureGame> &games)
{
    writeFile(folder + QStringLiteral("/games.txt"), gamesTxt(games));
    writeFile(folder + QStringLiteral("/gamedet.txt"), gamedetTxt(games));
}

void installStandin(const QString &folder, const QList<FixtureGame> &games)
{
    const QString target = folder + QStringLiteral("/mame");
    // QFile::copy refuses to replace an existing file, so an earlier copy has to go first.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(QUARNEL_STANDIN), target))
        qFatal("cannot copy the stand-in emulator");
    QByteArray catalogue;
    for (const FixtureGame &g : games)
        catalogue += (QStringList{g.name, g.year, g.maker, g.title}.join(u'\t') + u'\n').toUtf8();
    writeFile(folder + QStringLiteral("/catalogue.tsv"), catalogue);
}

void installCurrentStandin(const QString &folder, const QList<FixtureGame> &games,
                           const QHash<QString, QString> &flags, const QString &version)
{
    installStandin(folder, games);
    QByteArray catalogue;
    for (const FixtureGame &g : games)
        catalogue += (QStringList{g.name, g.year, g.maker, g.title, flags.value(g.name)}.join(u'\t') + u'\n').toUtf8();
    // Replaces the four-column catalogue installStandin just wrote; a game without flags gets an
    // empty fifth column.
    writeFile(folder + QStringLiteral("/catalogue.tsv"), catalogue);
    writeFile(folder + QStringLiteral("/version.txt"), version.toUtf8());
}

bool waitForFile(const QString &path, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A fresh QFileInfo each round avoids a cached size; a missing file counts as size 0.
        if (QFileInfo(path).size() > 0)
            return true;
        QTest::qWait(20);
    }
    return false;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

int permissions(const QString &path)
{
    struct stat info {};
    // The mask drops the file type: mode 0100644 comes back as 0644.
    return ::stat(native(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The names in a folder other than these.
QStringList namesBesides(const QString &folder, const QStringList &expected)
{
    // Hidden and System keep dot files and broken links in the result.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : expected)
        names.removeAll(name);
    return names;
}
