#include "core/software/SoftwareHistory.h"

#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "core/software/SoftwareList.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArray FavouritesHeader = "# Quarnel software favourites 1";
const QByteArray PlayedHeader = "# Quarnel software played 1";
constexpr qint64 FileLimit = qint64(8) << 20;

QString keepAside(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged%1").arg(n);
    return QFile::rename(path, aside) ? aside : QString();
}

// A title is one line of one field.
QString oneField(QString text)
{
    text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

} // namespace

SoftwareHistory::SoftwareHistory(const QString &folder, Reporter report) : m_folder(folder), m_report(std::move(report))
{
    read(favouritesFile(), FavouritesHeader, QStringLiteral("software favourites"), false, m_favouritesState);
    read(playedFile(), PlayedHeader, QStringLiteral("software played"), true, m_playedState);
}

QString SoftwareHistory::favouritesFile() const
{
    return m_folder + QStringLiteral("/software-favourites.txt");
}

QString SoftwareHistory::playedFile() const
{
    return m_folder + QStringLiteral("/software-played.txt");
}

void SoftwareHistory::read(const QString &path, const QByteArray &header, const QString &what, bool plays,
                           FileState &state)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    const SafeFile::Read file = SafeFile::readRegular(path, FileLimit);
    if (!file.ok()) {
        state.blocked = true;
        m_report(QStringLiteral("Your %1 file %2 cannot be read: %3. It starts empty and is not saved until "
                                "the file is mended or removed.")
                     .arg(what, path, file.problem));
        return;
    }
    int badLine = 0;
    QString problem;
    const auto fail = [&](int line, const QString &why) {
        if (badLine == 0) {
            badLine = line;
            problem = why;
        }
    };
    QList<QByteArray> lines = file.bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QHash<QString, Entry> &into = plays ? m_plays : m_favourites;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0) {
            if (line != header)
                fail(1, QStringLiteral("it does not begin with \"%1\"").arg(QString::fromLatin1(header)));
            else
                continue;
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(line);
        if (decoder.hasError()) {
            fail(i + 1, QStringLiteral("it is not UTF-8 text"));
            continue;
        }
        const QStringList fields = text.split(u'\t');
        Entry entry;
        bool ok = fields.size() == (plays ? 6 : 4);
        if (ok) {
            entry.system = fields[0];
            entry.list = fields[1];
            entry.software = fields[2];
            entry.title = fields[3];
            ok = SoftwareNames::isPlain(entry.system) && SoftwareNames::isPlain(entry.list)
                 && SoftwareNames::isPlain(entry.software);
        }
        if (ok && plays) {
            entry.last = QDateTime::fromString(fields[4], Qt::ISODateWithMs);
            entry.count = fields[5].toInt(&ok);
            ok = ok && entry.last.isValid() && entry.count >= 1;
            entry.last = entry.last.toUTC();
        }
        if (!ok) {
            fail(i + 1, plays ? QStringLiteral("expected a system, a list, a software, a title, a time and a count "
                                               "separated by tabs")
                              : QStringLiteral("expected a system, a list, a software and a title separated by tabs"));
            continue;
        }
        into.insert(entry.key(), entry);
    }
    if (badLine) {
        const QString aside = keepAside(path);
        m_report(QStringLiteral("Your %1 file %2 is damaged (line %3: %4). %5 %6 entries could still be read "
                                "and are kept.")
                     .arg(what, path)
                     .arg(badLine)
                     .arg(problem, aside.isEmpty() ? QStringLiteral("It could not be moved aside.")
                                                   : QStringLiteral("It was kept as %1.").arg(aside))
                     .arg(into.size()));
        plays ? writePlayed() : writeFavourites();
    }
}

void SoftwareHistory::setFavourite(const Entry &entry, bool favourite)
{
    if (entry.software.isEmpty() || isFavourite(entry.key()) == favourite)
        return;
    if (favourite) {
        Entry kept = entry;
        kept.last = {};
        kept.count = 0;
        m_favourites.insert(entry.key(), kept);
    } else {
        m_favourites.remove(entry.key());
    }
    writeFavourites();
}

void SoftwareHistory::recordPlay(const Entry &entry, const QDateTime &when)
{
    if (entry.software.isEmpty())
        return;
    Entry &play = m_plays[entry.key()];
    const int count = play.count;
    play = entry;
    play.last = when.toUTC();
    play.count = count + 1;
    writePlayed();
}

QList<SoftwareHistory::Entry> SoftwareHistory::recent(int limit) const
{
    QList<Entry> plays = m_plays.values();
    std::sort(plays.begin(), plays.end(), [](const Entry &a, const Entry &b) {
        return a.last != b.last ? a.last > b.last : a.key() < b.key();
    });
    if (plays.size() > limit)
        plays.resize(limit);
    return plays;
}

void SoftwareHistory::writeFavourites()
{
    QList<Entry> entries = m_favourites.values();
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key() < b.key(); });
    QByteArray bytes = FavouritesHeader + '\n';
    for (const Entry &e : std::as_const(entries))
        bytes += (e.system + u'\t' + e.list + u'\t' + e.software + u'\t' + oneField(e.title)).toUtf8() + '\n';
    write(favouritesFile(), bytes, m_favouritesState);
}

void SoftwareHistory::writePlayed()
{
    const QList<Entry> plays = recent(int(m_plays.size()));
    QByteArray bytes = PlayedHeader + '\n';
    for (const Entry &e : plays) {
        bytes += (e.system + u'\t' + e.list + u'\t' + e.software + u'\t' + oneField(e.title) + u'\t'
                  + e.last.toString(Qt::ISODateWithMs) + u'\t' + QString::number(e.count))
                     .toUtf8()
                 + '\n';
    }
    write(playedFile(), bytes, m_playedState);
}

void SoftwareHistory::write(const QString &path, const QByteArray &bytes, FileState &state)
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
        m_report(QStringLiteral("%1 could not be saved: %2. The change is kept until you quit.").arg(path, problem));
    state.reported = true;
}
