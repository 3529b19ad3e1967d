/*
 * Turns a text file into a searchable index and later fetches single texts from it by offset.
 * open() stamps the file with its size and time, then takes a cached index whose header matches
 * that stamp, or maps the file and indexes it anew; keep() stores a new index behind the same
 * header. read() looks up the spots in the index and reads just those bytes, once the open file is
 * seen to bear the stamp still, since the offsets mean nothing in a changed file.
 */
#include "core/extras/TextPack.h"

#include "core/catalogue/CatalogueStore.h"
#include "core/extras/HistoryScanner.h"
#include "core/files/SafeFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exactly eight characters with no NUL behind them, so sizeof gives the bytes to write.
constexpr char CacheMagic[8] = {'Q', 'N', 'T', 'X', 'P', 'A', 'C', 'K'};

std::optional<TextPack::Stamp> stampOf(const struct stat &info)
{
    // An empty result equals no stamp, so the comparison in read() refuses whatever is not a
    // regular file.
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    // Whole seconds and the rest become one number: 2 s and 5 ns give 2000000005.
    return TextPack::Stamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The magic, four 8-byte numbers and the path: a path of 10 bytes makes 8 + 32 + 10 = 50 bytes.
// The full path is in it because the cache file's name holds just part of a hash, which two paths
// could share.
QByteArray header(const QString &path, TextPack::Stamp stamp, bool xml)
{
    QByteArray bytes(CacheMagic, sizeof CacheMagic);
    const QByteArray name = path.toUtf8();
    for (const qint64 value : {stamp.size, stamp.modified, qint64(xml), qint64(name.size())}) {
        const qint64 le = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char *>(&le), 8);
    }
    return bytes + name;
}

} // namespace

QString TextPack::cachePath(const QString &path)
{
    const QByteArray key = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return CatalogueStore::cacheDir() + QStringLiteral("/texts-") + QString::fromLatin1(key) + QStringLiteral(".bin");
}

std::optional<TextPack> TextPack::open(const QString &path, bool xml, QString *problem,
                                       const std::function<bool()> &stopped)
{
    struct stat info {};
    std::optional<Stamp> stamp;
    // Stamped before the content is read: if the file changes in between, the index carries the
    // old stamp and read() refuses it.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        stamp = stampOf(info);
    if (!stamp) {
        *problem = QStringLiteral("%1 cannot be read: it is not a file").arg(path);
        return std::nullopt;
    }
    TextPack pack;
    pack.m_path = path;
    pack.m_stamp = *stamp;
    pack.m_xml = xml;
    const QByteArray expected = header(path, *stamp, xml);
    const QString cache = cachePath(path);
    if (QFile::exists(cache)) {
        const SafeFile::Read kept = SafeFile::readRegular(cache, Limit);
        // The header is compared as a whole, so another size, time, format or path rejects the
        // cache. That, or an index that does not deserialize, leads on to indexing the file.
        if (kept.ok() && kept.bytes.startsWith(expected)) {
            if (auto index = MachineTexts::deserialize(QByteArrayView(kept.bytes).sliced(expected.size()))) {
                pack.m_index = std::move(*index);
                pack.m_fromCache = true;
                return pack;
            }
        }
    }
    const SafeFile::Mapped file = SafeFile::mapRegular(path, Limit);
    if (!file.ok()) {
        *problem = QStringLiteral("%1 cannot be read: %2").arg(path, file.problem);
        return std::nullopt;
    }
    if (xml) {
        QString why;
        auto index = MachineTexts::fromHistoryXml(file.file->bytes(), &why, stopped);
        if (!index) {
            *problem = QStringLiteral("%1 is not readable XML (%2)").arg(path, why);
            return std::nullopt;
        }
        pack.m_index = std::move(*index);
    } else {
        pack.m_index = MachineTexts::fromDat(file.file->bytes(), stopped);
    }
    // The fromDat branch checks no failure, so a stop during it is caught here, before a partial
    // index gets out.
    if (stopped && stopped()) {
        *problem = QStringLiteral("%1: %2").arg(path, QString::fromLatin1(HistoryScanner::StoppedProblem));
        return std::nullopt;
    }
    // Downloads and unzips rewrite in place: an index of such a file is not kept.
    if (file.file->damaged()) {
        *problem = QStringLiteral("%1 cannot be read: %2").arg(path, SafeFile::changedWhileRead());
        return std::nullopt;
    }
    return pack;
}

void TextPack::keep() const
{
    QString ignored;
    if (!m_fromCache && CatalogueStore::ensureCacheDir(&ignored))
        SafeFile::replace(cachePath(m_path), header(m_path, m_stamp, m_xml) + m_index.serialize());
}

QStringList TextPack::read(const QString &key, QByteArrayView section, QString *problem) const
{
    const QList<MachineTexts::Spot> spots = m_index.find(key, section);
    if (spots.isEmpty())
        return {};
    // Never blocks: a FIFO put in the file's place is refused by its stamp.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *problem = QStringLiteral("%1 cannot be read: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat info {};
    // Asked of the descriptor, not the path, so the file checked is the one read below even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || stampOf(info) != m_stamp) {
        ::close(fd);
        *problem = QStringLiteral("%1 changed since it was read: choose the extras folder again to read it anew")
                       .arg(m_path);
        return {};
    }
    QStringList texts;
    for (const MachineTexts::Spot &spot : spots) {
        QByteArray bytes(std::min<qint64>(spot.length, MachineTexts::MaxText), Qt::Uninitialized);
        const ssize_t got = ::pread(fd, bytes.data(), size_t(bytes.size()), off_t(spot.offset));
        if (got < 0)
            continue;
        // pread may give fewer bytes than asked for; the uninitialized rest must not reach
        // decode().
        bytes.truncate(got);
        const QString text = m_index.decode(bytes);
        if (!text.isEmpty())
            texts << text;
    }
    ::close(fd);
    return texts;
}
