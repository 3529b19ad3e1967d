// The kept verdicts file: magic, format, the fingerprint and the setup print
// (20 bytes each), the verdict count, then each verdict with the files that
// are not good.
#include "core/audit/KeptVerdicts.h"

#include "core/catalogue/CatalogueStore.h"
#include "core/files/BinaryReader.h"
#include "core/files/BinaryWriter.h"
#include "core/files/SafeFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KeptVerdicts {

namespace {

constexpr char Magic[8] = {'Q', 'N', 'V', 'E', 'R', '\x01', '\r', '\n'};
// Raised whenever the audit would judge the same files otherwise: verdicts
// kept by an earlier Quarnel are then made again.
constexpr quint32 FormatVersion = 4;
// The length of a SHA-1. serialize pads or cuts both prints to it, which keeps every offset in the
// header fixed.
constexpr qsizetype FingerprintBytes = 20;
constexpr qint64 MaxFileBytes = qint64(256) << 20;
constexpr quint32 MaxText = 4096;
// Writer and reader share this limit: a longer list is cut when written, and a larger count is
// refused when read.
constexpr quint32 MaxList = 1 << 16;

void addStat(QCryptographicHash &hash, const char *name, const struct stat *st, int error)
{
    // The closing NUL is hashed too, so that a name cannot run into the numbers after it.
    hash.addData(QByteArrayView(name, qsizetype(std::strlen(name)) + 1));
    // Without a stat the five fields are zero and the error alone tells the entry. Times are in
    // nanoseconds, so 2 s and 5 ns give 2000000005 and two changes within one second still differ.
    const qint64 numbers[] = {error,
                              st ? qint64(st->st_mode) : 0,
                              st ? qint64(st->st_size) : 0,
                              st ? qint64(st->st_ino) : 0,
                              st ? qint64(st->st_mtim.tv_sec) * 1000000000 + st->st_mtim.tv_nsec : 0,
                              st ? qint64(st->st_ctim.tv_sec) * 1000000000 + st->st_ctim.tv_nsec : 0};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(numbers), sizeof numbers));
}

// Each entry of the folder, in name order, and (depth 0) the same of every
// folder in it. False when the folder cannot be listed.
bool addFolder(QCryptographicHash &hash, int folder, int depth)
{
    // fdopendir takes over the descriptor: closedir closes it at the end, and only a failure
    // leaves it to be closed here. Callers must not close the folder they pass in.
    DIR *listing = fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    // readdir promises no order, so without the sort an unchanged folder could give another print.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        struct stat st {};
        // Followed, as the audit follows links; a broken one or a loop is told by its error.
        const int error = fstatat(dirfd(listing), name.c_str(), &st, 0) == 0 ? 0 : errno;
        addStat(hash, name.c_str(), error ? nullptr : &st, error);
        // Depth 1 is the last level listed: a folder found there adds its own stat but not its
        // entries.
        if (error || depth > 0 || !S_ISDIR(st.st_mode))
            continue;
        // Opened relative to the listing, so no path has to be built. O_DIRECTORY makes this fail
        // if the entry has stopped being a folder since its stat.
        const int inner = openat(dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        // One that cannot be opened is told as such.
        if (inner < 0 || !addFolder(hash, inner, depth + 1))
            hash.addData(QByteArrayView("\0unlisted", 9));
    }
    closedir(listing);
    return true;
}

QByteArray readHash(BinaryReader &in)
{
    // One length byte, then the hash. A length above 64, or past the end of the bytes, marks the
    // reader as failed, and parse then drops the whole file.
    const quint8 n = in.byte();
    if (n > 64 || !in.has(n))
        return (in.ok = false, QByteArray());
    // The position moves first and the slice reaches back: from 100 with n = 20 it becomes 120,
    // and bytes 100 to 119 are copied out, so the hash does not depend on the file's buffer.
    in.at += n;
    return in.bytes.sliced(in.at - n, n).toByteArray();
}

QStringList readTexts(BinaryReader &in)
{
    const quint32 n = in.u32();
    // Each text takes at least its length.
    if (n > MaxList || !in.has(qint64(n) * 4))
        return (in.ok = false, QStringList());
    QStringList values;
    if (n == 0)
        return values;
    values.reserve(n);
    // Stops at the first text that fails; the partial list is returned, and parse refuses it by
    // in.ok.
    for (quint32 i = 0; i < n && in.ok; ++i)
        values.append(in.text(MaxText));
    return values;
}

void writeHash(BinaryWriter &out, const QByteArray &hash)
{
    // Cut to the 64 bytes readHash accepts, which also fits the single length byte.
    const QByteArray kept = hash.left(64);
    out.byte(quint8(kept.size()));
    out.raw(kept.constData(), kept.size());
}

void writeTexts(BinaryWriter &out, const QStringList &texts)
{
    // The count written is the cut one, so it agrees with the texts that follow.
    const qsizetype n = std::min<qsizetype>(texts.size(), MaxList);
    out.u32(quint32(n));
    for (qsizetype i = 0; i < n; ++i)
        out.text(texts[i].left(MaxText));
}

// The list's needs as they are on disk.
bool addList(QCryptographicHash &hash, const Sources &sources)
{
    struct stat st {};
    // Without the needs file there is no print at all, rather than one that tells of an error.
    if (::stat(QFile::encodeName(sources.needsFile).constData(), &st) != 0)
        return false;
    addStat(hash, "", &st, 0);
    return true;
}

// The list and the folders' names; with their listings too, when asked.
std::optional<QByteArray> print(const Sources &sources, bool listings)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!addList(hash, sources))
        return std::nullopt;
    // The marker opens each group, so a folder moved from the ROM folders to the sample folders
    // changes the print. The order of the folders counts as well.
    for (const QStringList *folders : {&sources.romFolders, &sources.sampleFolders}) {
        hash.addData(QByteArrayView("\0folders", 8));
        for (const QString &path : *folders) {
            const QByteArray name = QFile::encodeName(path);
            // Takes in the NUL that QByteArray keeps after its data; without it the folders "ab",
            // "c" and "a", "bc" would hash alike.
            hash.addData(QByteArrayView(name.constData(), name.size() + 1));
            if (!listings)
                continue;
            // One that is missing or cannot be listed is told by its error: it
            // is a change when it comes.
            const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
            // errno is taken at once, before another call can change it.
            const int error = folder < 0 ? errno : 0;
            // addFolder closes the descriptor either way. It returns no error code, so EACCES
            // stands for a folder that opened but could not be listed.
            if (folder < 0 || !addFolder(hash, folder, 0))
                addStat(hash, "\x01unlisted", nullptr, error ? error : EACCES);
        }
    }
    return hash.result();
}

} // namespace

std::optional<QByteArray> setupPrint(const Sources &sources)
{
    return print(sources, false);
}

std::optional<QByteArray> fingerprint(const Sources &sources)
{
    return print(sources, true);
}

QString pathBeside(const QString &archiveCacheFile)
{
    QString path = archiveCacheFile;
    // "x.bin" becomes "x-verdicts.bin"; a name with another ending just gets the suffix.
    if (path.endsWith(QLatin1String(".bin")))
        path.chop(4);
    return path + QStringLiteral("-verdicts.bin");
}

QByteArray serialize(const QByteArray &fingerprint, const QByteArray &setupPrint,
                     const std::vector<SetVerdict> &verdicts)
{
    BinaryWriter out;
    out.raw(Magic, sizeof Magic);
    out.u32(FormatVersion);
    // The last argument cuts a longer print, so exactly 20 bytes are there to write whatever came
    // in.
    out.raw(fingerprint.leftJustified(FingerprintBytes, '\0', true).constData(), FingerprintBytes);
    out.raw(setupPrint.leftJustified(FingerprintBytes, '\0', true).constData(), FingerprintBytes);
    out.u32(quint32(verdicts.size()));
    for (const SetVerdict &verdict : verdicts) {
        out.text(verdict.name.left(MaxText));
        out.text(verdict.parent.left(MaxText));
        out.byte(verdict.isDevice ? 1 : 0);
        // Summary and status are stored as the enumerators' numbers: reordering either enum
        // changes what a kept file means, so FormatVersion must then be raised.
        out.byte(quint8(verdict.summary));
        // The same limit ends the loop below, so the count matches the files written.
        out.u32(quint32(std::min<size_t>(verdict.files.size(), MaxList)));
        for (size_t i = 0; i < verdict.files.size() && i < MaxList; ++i) {
            const FileVerdict &file = verdict.files[i];
            out.text(file.name.left(MaxText));
            // Three flags in one byte: a disk that is a known bad dump gives 1 | 4 = 5. parse
            // takes the same bits apart.
            out.byte(quint8((file.isDisk ? 1 : 0) | (file.hasCrc ? 2 : 0) | (file.badDump ? 4 : 0)));
            out.byte(quint8(file.status));
            out.i64(file.expectedSize);
            out.u32(file.expectedCrc);
            writeHash(out, file.expectedSha1);
            out.i64(file.foundSize);
            out.u32(file.foundCrc);
            writeHash(out, file.foundSha1);
            out.text(file.where.left(MaxText));
            out.text(file.device.left(MaxText));
        }
        for (const QStringList *texts : {&verdict.searched, &verdict.neededSets, &verdict.problems, &verdict.missingSamples})
            writeTexts(out, *texts);
    }
    return std::move(out.bytes());
}

std::optional<std::vector<SetVerdict>> parse(QByteArrayView bytes, const QByteArray &print, Match match,
                                             const Known &known)
{
    // 8 + 4 + 40 + 4 = 56 bytes: magic, format, both prints and the verdict count.
    constexpr qsizetype Header = sizeof Magic + 4 + 2 * FingerprintBytes + 4;
    // The fingerprint starts at byte 12 and the setup print at 32.
    const qsizetype printAt = sizeof Magic + 4 + (match == Match::Fingerprint ? 0 : FingerprintBytes);
    // The size is tested first, since the comparisons after it read inside the header. A print
    // that is not 20 bytes long never matches.
    if (bytes.size() < Header || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0
        || qFromLittleEndian<quint32>(bytes.data() + sizeof Magic) != FormatVersion
        || bytes.sliced(printAt, FingerprintBytes) != print)
        return std::nullopt;
    // Starts at byte 52, on the verdict count; the verdicts follow it.
    BinaryReader in{bytes, Header - 4};
    const quint32 count = in.u32();
    // Each verdict takes at least 30 bytes: a count past what is left is damage.
    if (!in.has(qint64(count) * 30))
        return std::nullopt;
    // Grown as they are read, never to the stated count at once: a count
    // that fits the file can still be far past any list.
    std::vector<SetVerdict> verdicts;
    verdicts.reserve(std::min<quint32>(count, 1 << 16)); // the whole list, some 45,000
    // Each name's bytes where they lie in the file.
    std::unordered_set<std::string_view> named;
    named.reserve(verdicts.capacity());
    for (quint32 i = 0; i < count; ++i) {
        SetVerdict &verdict = verdicts.emplace_back();
        // Kept so that the name's stored bytes can serve as its key in the set. The views point
        // into the caller's bytes, which must stay in place while parse runs.
        const qsizetype nameAt = in.at;
        verdict.name = in.text(MaxText);
        // in.ok comes first, so known is never asked about a name that failed to read. An empty
        // known skips that question, but a name seen before is refused all the same.
        if (!in.ok || (known && !known(verdict.name))
            || !named.emplace(bytes.data() + nameAt, size_t(in.at - nameAt)).second)
            return std::nullopt;
        verdict.parent = in.text(MaxText);
        verdict.isDevice = in.byte() != 0;
        const quint8 summary = in.byte();
        const quint32 files = in.u32();
        // All three are tested before the cast and the resize, so a damaged count cannot ask for a
        // huge list. 40 bytes is a file with nothing in its texts and hashes: 12 for three text
        // lengths, 2 for hash lengths, 2 for flags and status, 24 for sizes and CRCs.
        if (summary > quint8(SetVerdict::Summary::NeedsNothing) || files > MaxList || !in.has(qint64(files) * 40))
            return std::nullopt;
        verdict.summary = SetVerdict::Summary(summary);
        verdict.files.resize(files);
        for (FileVerdict &file : verdict.files) {
            file.name = in.text(MaxText);
            const quint8 flags = in.byte();
            const quint8 status = in.byte();
            if (status > quint8(FileVerdict::Status::NotFoundOptional))
                return std::nullopt;
            file.isDisk = flags & 1;
            file.hasCrc = flags & 2;
            file.badDump = flags & 4;
            file.status = FileVerdict::Status(status);
            file.expectedSize = in.i64();
            file.expectedCrc = in.u32();
            file.expectedSha1 = readHash(in);
            file.foundSize = in.i64();
            file.foundCrc = in.u32();
            file.foundSha1 = readHash(in);
            file.where = in.text(MaxText);
            file.device = in.text(MaxText);
        }
        // The order must be the one serialize writes, as nothing in the file names the lists.
        for (QStringList *texts : {&verdict.searched, &verdict.neededSets, &verdict.problems, &verdict.missingSamples})
            *texts = readTexts(in);
        // The reads above are not tested one by one; a failure among them is caught here, before
        // the next verdict.
        if (!in.ok)
            return std::nullopt;
    }
    // Bytes left over mean the file is not what serialize wrote, so none of it is taken.
    if (in.at != bytes.size())
        return std::nullopt;
    return verdicts;
}

QString save(const QString &path, const QByteArray &fingerprint, const QByteArray &setupPrint,
             const std::vector<SetVerdict> &verdicts)
{
    QString problem;
    // The folder has to be there before the file can be replaced in it.
    if (!CatalogueStore::ensureCacheDir(&problem))
        return problem;
    return SafeFile::replace(path, serialize(fingerprint, setupPrint, verdicts), 0600);
}

std::optional<std::vector<SetVerdict>> load(const QString &path, const QByteArray &print, Match match,
                                            const Known &known)
{
    const SafeFile::Read file = SafeFile::readRegular(path, MaxFileBytes);
    // A file that cannot be read is treated like one that does not match: the caller gets nothing,
    // without a reason.
    if (!file.ok())
        return std::nullopt;
    return parse(file.bytes, print, match, known);
}

} // namespace KeptVerdicts
