#include "core/settings/PlayHistory.h"

#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

namespace {

const QByteArray FavouritesHeader = "# Quarnel favourites 1";
const QByteArray PlayedHeader = "# Quarnel games played 1";
constexpr qint64 FileLimit = qint64(8) << 20;

// The lines of one of our files, or why it is damaged: the first bad line's
// number and what is wrong with it. Lines that can be read are kept either way.
struct Lines {
    QStringList lines;
    int badLine = 0;
    QString problem;

    void fail(int line, const QString &what)
    {
        if (badLine == 0) {
            badLine = line;
            problem = what;
        }
    }
};

Lines splitLines(const QByteArray &bytes, const QByteArray &header)
{
    Lines result;
    QList<QByteArray> raw = bytes.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray line = raw[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0) {
            if (line != header)
                result.fail(1, QStringLiteral("it does not begin with \"%1\"").arg(QString::fromLatin1(header)));
            else
                continue;
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(line);
        if (decoder.hasError()) {
            result.fail(i + 1, QStringLiteral("it is not UTF-8 text"));
            continue;
        }
        result.lines << text;
    }
    return result;
}

// A name the emulator could know: no white space around or inside it.
bool plausibleName(const QString &name)
{
    return !name.isEmpty() && std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); });
}

// Renames a damaged file aside, never over an earlier damaged copy.
QString keepAside(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged%1").arg(n);
    return QFile::rename(path, aside) ? aside : QString();
}

} // namespace

PlayHistory::PlayHistory(const QString &folder, Reporter report) : m_folder(folder), m_report(std::move(report))
{
    readFavourites();
    readPlayed();
}

QString PlayHistory::favouritesFile() const
{
    return m_folder + QStringLiteral("/favourites.txt");
}

QString PlayHistory::playedFile() const
{
    return m_folder + QStringLiteral("/played.txt");
}

namespace {

// Reads one of our files. Returns false when there is nothing to read (no file
// yet, or one that cannot be read, which has been reported).
bool readOwnFile(const QString &path, const QByteArray &header, const QString &what, Lines &lines,
                 bool &blocked, const PlayHistory::Reporter &report)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    const SafeFile::Read read = SafeFile::readRegular(path, FileLimit);
    if (!read.ok()) {
        blocked = true;
        report(QStringLiteral("Your %1 file %2 cannot be read: %3. Your %1 start empty and are "
                                       "not saved until the file is mended or removed.")
                            .arg(what, path, read.problem));
        return false;
    }
    lines = splitLines(read.bytes, header);
    return true;
}

void reportDamage(const QString &path, const QString &what, const Lines &lines, int kept,
                  const PlayHistory::Reporter &report)
{
    const QString aside = keepAside(path);
    report(QStringLiteral("Your %1 file %2 is damaged (line %3: %4). %5 %6 entries could still be "
                                   "read and are kept.")
                        .arg(what, path)
                        .arg(lines.badLine)
                        .arg(lines.problem,
                             aside.isEmpty() ? QStringLiteral("It could not be moved aside.")
                                             : QStringLiteral("It was kept as %1.").arg(aside))
                        .arg(kept));
}

} // namespace

void PlayHistory::readFavourites()
{
    Lines lines;
    if (!readOwnFile(favouritesFile(), FavouritesHeader, QStringLiteral("favourites"), lines,
                     m_favouritesState.blocked, m_report))
        return;
    for (int i = 0; i < lines.lines.size(); ++i) {
        const QString &name = lines.lines[i];
        if (plausibleName(name))
            m_favourites.insert(name);
        else
            lines.fail(i + 2, QStringLiteral("\"%1\" is not a game name").arg(name));
    }
    if (lines.badLine) {
        reportDamage(favouritesFile(), QStringLiteral("favourites"), lines, int(m_favourites.size()), m_report);
        writeFavourites();
    }
}

void PlayHistory::readPlayed()
{
    Lines lines;
    if (!readOwnFile(playedFile(), PlayedHeader, QStringLiteral("recently played"), lines, m_playedState.blocked, m_report))
        return;
    for (int i = 0; i < lines.lines.size(); ++i) {
        const QStringList fields = lines.lines[i].split(u'\t');
        Play play;
        bool countOk = false;
        if (fields.size() == 3) {
            play.name = fields[0];
            play.last = QDateTime::fromString(fields[1], Qt::ISODateWithMs);
            play.count = fields[2].toInt(&countOk);
        }
        if (fields.size() != 3 || !plausibleName(play.name) || !play.last.isValid() || !countOk
            || play.count < 1) {
            lines.fail(i + 2, QStringLiteral("expected a name, a time and a count separated by tabs"));
            continue;
        }
        play.last = play.last.toUTC();
        m_plays.insert(play.name, play);
    }
    if (lines.badLine) {
        reportDamage(playedFile(), QStringLiteral("recently played"), lines, int(m_plays.size()), m_report);
        writePlayed();
    }
}

void PlayHistory::setFavourite(const QString &name, bool favourite)
{
    if (name.isEmpty() || isFavourite(name) == favourite)
        return;
    if (favourite)
        m_favourites.insert(name);
    else
        m_favourites.remove(name);
    writeFavourites();
}

void PlayHistory::recordPlay(const QString &name, const QDateTime &when)
{
    if (name.isEmpty())
        return;
    Play &play = m_plays[name];
    play.name = name;
    play.last = when.toUTC();
    ++play.count;
    writePlayed();
}

QList<PlayHistory::Play> PlayHistory::recent(int limit) const
{
    QList<Play> plays = m_plays.values();
    std::sort(plays.begin(), plays.end(), [](const Play &a, const Play &b) {
        return a.last != b.last ? a.last > b.last : a.name < b.name;
    });
    if (plays.size() > limit)
        plays.resize(limit);
    return plays;
}

void PlayHistory::writeFavourites()
{
    QStringList names(m_favourites.cbegin(), m_favourites.cend());
    names.sort();
    QByteArray bytes = FavouritesHeader + '\n';
    for (const QString &name : std::as_const(names))
        bytes += name.toUtf8() + '\n';
    write(favouritesFile(), bytes, m_favouritesState);
}

void PlayHistory::writePlayed()
{
    // Every game ever played is kept, so that its count survives leaving the recent list.
    QList<Play> plays = recent(int(m_plays.size()));
    QByteArray bytes = PlayedHeader + '\n';
    for (const Play &play : std::as_const(plays)) {
        bytes += play.name.toUtf8() + '\t' + play.last.toString(Qt::ISODateWithMs).toUtf8() + '\t'
                 + QByteArray::number(play.count) + '\n';
    }
    write(playedFile(), bytes, m_playedState);
}

void PlayHistory::write(const QString &path, const QByteArray &bytes, FileState &state)
{
    if (state.blocked)
        return;
    QString problem;
    if (Platform::configDir() == m_folder && Platform::ensureConfigDir(&problem))
        problem = SafeFile::replace(path, bytes);
    else if (problem.isEmpty())
        problem = QStringLiteral("the config folder has changed");
    if (problem.isEmpty()) {
        state.reported = false;
        return;
    }
    if (!state.reported)
        m_report(QStringLiteral("%1 could not be saved: %2. The change is kept until you quit.")
                            .arg(path, problem));
    state.reported = true;
}
