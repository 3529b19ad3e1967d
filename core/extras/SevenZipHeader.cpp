/*
 * Decides from a 7z's headers whether the counts and sizes it claims are within bounds, and
 * returns a Refusal when they are not. check() reads the fixed start header, which gives the place
 * and length of the real header, and looks at that header's first byte. A plain header goes to
 * Reader::header(). A packed one goes to encodedHeader(), which reads the description of its
 * streams, unpacks the first folder and gives the result to a second Reader. A Reader moves
 * forward through its Source, so even a field nobody wants must be read or skipped to reach the
 * next id.
 */
#include "core/extras/SevenZipHeader.h"

#include "core/extras/SevenZipBytes.h"

#include <QLocale>

#include <zlib.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace SevenZipHeader {

namespace {

using SevenZipBytes::FileSource;
using SevenZipBytes::LzmaSource;
using SevenZipBytes::Source;

// Six bytes of signature, two not looked at here, a CRC at 8 and, from 12, the 20 bytes it covers:
// 12 + 20 = 32. The offsets stored in a pack count from the end of these bytes.
constexpr qint64 StartHeaderSize = 32;
// A folder's coders and streams: 7-Zip itself writes at most 4 coders.
constexpr quint64 MaxCoders = 64;

// Ids that introduce sections and fields. Optional parts are recognised by testing the id just
// read, so the parsing below keeps the next id in hand as it moves on.
enum Id : quint8 {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0a,
    kFolder = 0x0b,
    kCodersUnpackSize = 0x0c,
    kNumUnpackStream = 0x0d,
    kEncodedHeader = 0x17,
};

// Goes from the highest byte down to the lowest: bytes 34 12 (hex) give 0x12, then 0x1234. More
// than 8 bytes would not fit the result.
quint64 littleEndian(const uchar *p, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

QString count(quint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

// What an encoded header's streams say of its first folder, which holds the header.
struct Coder {
    QByteArray id, properties;
    // One in and one out is what a coder has when its flags carry no stream counts.
    quint64 inStreams = 1, outStreams = 1;
};
// Counts cover the whole section, but details are kept for the first folder alone; the other
// folders are parsed just to get past them.
struct StreamsInfo {
    quint64 packPosition = 0;
    quint64 packStreams = 0;
    quint64 firstPackSize = 0;
    // Tells a missing list of sizes from a first size of zero.
    bool packSizes = false;
    quint64 folders = 0;
    std::vector<Coder> coders; // of the first folder
    std::vector<std::pair<quint64, quint64>> bindPairs; // its (in, out)
    std::vector<quint64> unpackSizes; // its out streams'
};

// Reads the header as libarchive reads it, as far as its counts.
class Reader
{
public:
    // Keeps a reference, so the source must outlive the Reader.
    explicit Reader(Source &in) : m_in(in) {}

    // A plain header (kHeader ...), as far as its count of files.
    std::optional<Refusal> header()
    {
        // Sections must come in the order tested here: properties, streams, files. An id out of
        // order falls through to the files test and is refused.
        quint8 id = 0;
        if (!m_in.byte(id) || id != kHeader || !m_in.byte(id))
            return damaged();
        if (id == kArchiveProperties) {
            quint8 type = 0;
            quint64 size = 0;
            // Stops at kEnd or on a failed read, which is why type is tested again after the loop.
            while (m_in.byte(type) && type != kEnd) {
                if (!m_in.number(size) || !m_in.skip(size))
                    return damaged();
            }
            if (type != kEnd || !m_in.byte(id))
                return damaged();
        }
        // streams() consumes its own kEnd, so the next byte read is the id of the following
        // section.
        if (id == kMainStreamsInfo) {
            StreamsInfo info;
            if (std::optional<Refusal> refusal = streams(info))
                return refusal;
            if (!m_in.byte(id))
                return damaged();
        }
        // A header that ends before any files section lists nothing, which is within bounds.
        if (id == kEnd)
            return {};
        quint64 files = 0;
        if (id != kFilesInfo || !m_in.number(files))
            return damaged();
        // The count is enough: names, times and attributes after it are left unread.
        return bounded(files, "files");
    }

    // StreamsInfo: its packed streams, folders and unpacked streams, each counted.
    std::optional<Refusal> streams(StreamsInfo &info)
    {
        // Pack, unpack and substreams sections are each optional but must come in that order. On
        // success the source stands just past the closing kEnd.
        quint8 id = 0;
        if (!m_in.byte(id))
            return damaged();
        if (id == kPackInfo) {
            if (!m_in.number(info.packPosition) || !m_in.number(info.packStreams) || !m_in.byte(id))
                return damaged();
            // Checked before the loop and the digests below, so a claimed count cannot keep them
            // running beyond MaxEntries rounds.
            if (std::optional<Refusal> refusal = bounded(info.packStreams, "packed streams"))
                return refusal;
            if (id == kSize) {
                info.packSizes = true;
                for (quint64 i = 0, size = 0; i < info.packStreams; ++i) {
                    if (!m_in.number(size))
                        return damaged();
                    if (i == 0)
                        info.firstPackSize = size;
                }
                if (!m_in.byte(id))
                    return damaged();
            }
            // With CRCs present, digests() passes over them and a fresh id is read. That id must
            // be kEnd, and the last read then fetches the id of the next section.
            if ((id == kCrc && (!digests(info.packStreams) || !m_in.byte(id))) || id != kEnd || !m_in.byte(id))
                return damaged();
        }
        std::vector<quint64> outStreams; // of each folder
        std::vector<bool> crcs;          // each folder's, whether it has one
        if (id == kUnpackInfo) {
            // Starts as 1 so that nothing but a 0 read from the header passes: folders stored
            // elsewhere are not followed.
            quint8 external = 1;
            if (!m_in.byte(id) || id != kFolder || !m_in.number(info.folders) || !m_in.byte(external) || external != 0)
                return damaged();
            if (std::optional<Refusal> refusal = bounded(info.folders, "solid blocks"))
                return refusal;
            // The count is already bounded, so this sets aside at most MaxEntries elements.
            outStreams.resize(size_t(info.folders));
            for (quint64 i = 0; i < info.folders; ++i) {
                if (!folder(info, i == 0, outStreams[size_t(i)]))
                    return damaged();
            }
            if (!m_in.byte(id) || id != kCodersUnpackSize)
                return damaged();
            // Sizes come after all the folders, one for each out stream, so the stream counts
            // gathered above are needed to know how many to read.
            for (quint64 i = 0; i < info.folders; ++i) {
                for (quint64 j = 0, size = 0; j < outStreams[size_t(i)]; ++j) {
                    if (!m_in.number(size))
                        return damaged();
                    if (i == 0)
                        info.unpackSizes.push_back(size);
                }
            }
            // Stays all false when no CRCs are given; subStreams() needs to know which folders
            // have one.
            crcs.assign(size_t(info.folders), false);
            if (!m_in.byte(id) || (id == kCrc && (!digests(info.folders, &crcs) || !m_in.byte(id))) || id != kEnd
                || !m_in.byte(id))
                return damaged();
        }
        if (id == kSubStreamsInfo) {
            if (std::optional<Refusal> refusal = subStreams(info.folders, crcs))
                return refusal;
            if (!m_in.byte(id))
                return damaged();
        }
        return id == kEnd ? std::nullopt : damaged();
    }

    // Turns the source's state into a reason. Lateness comes first, since a read stopped by the
    // deadline would otherwise pass for damage; then the source's own failure, then an early end,
    // and last a layout that did not parse.
    std::optional<Refusal> damaged() const
    {
        if (m_in.late)
            return Refusal{QStringLiteral("reading its list of members took too long"), false, true};
        const QString why = !m_in.failure.isEmpty() ? m_in.failure
                            : m_in.ended        ? QStringLiteral("it ends too soon")
                                                : QStringLiteral("it is not laid out as a 7z's is");
        return Refusal{QStringLiteral("its list of members is damaged (%1)").arg(why), false};
    }

    // The bound is inclusive: 1,048,576 passes and 1,048,577 is refused.
    static std::optional<Refusal> bounded(quint64 n, const char *what)
    {
        if (n <= MaxEntries)
            return {};
        return Refusal{QStringLiteral("it lists %1 %2, more than the %3 a pack may hold")
                           .arg(count(n), QLatin1String(what), count(MaxEntries)),
                       false};
    }

private:
    // One folder: its coders, how their streams are bound, and its packed streams.
    bool folder(StreamsInfo &info, bool first, quint64 &outTotal)
    {
        // False means damaged, whatever the cause. Later folders go through the same steps as the
        // first, because their length is known only by parsing them.
        quint64 coders = 0, inTotal = 0;
        outTotal = 0;
        if (!m_in.number(coders) || coders == 0 || coders > MaxCoders)
            return false;
        for (quint64 i = 0; i < coders; ++i) {
            quint8 flags = 0;
            Coder coder;
            // The low four bits give the id's length, 0x10 says stream counts follow and 0x20 says
            // properties follow. So flags 0x23 mean a 3-byte id, one stream in and out, then a
            // size and that many bytes of properties.
            if (!m_in.byte(flags) || (flags & 0x80))
                return false;
            coder.id.resize(flags & 0x0f);
            for (char &c : coder.id) {
                quint8 b = 0;
                if (!m_in.byte(b))
                    return false;
                c = char(b);
            }
            // With at most 64 coders of at most 64 streams, the totals below stay within 4096 and
            // cannot overflow.
            if ((flags & 0x10) && (!m_in.number(coder.inStreams) || !m_in.number(coder.outStreams)
                                   || coder.inStreams > MaxCoders || coder.outStreams > MaxCoders))
                return false;
            quint64 size = 0;
            if ((flags & 0x20) && !m_in.number(size))
                return false;
            // Properties longer than 64 bytes are skipped even in the first folder, which leaves
            // them empty in its Coder.
            if (first && size <= MaxCoders) {
                coder.properties.resize(qsizetype(size));
                for (char &c : coder.properties) {
                    quint8 b = 0;
                    if (!m_in.byte(b))
                        return false;
                    c = char(b);
                }
            } else if (!m_in.skip(size)) {
                return false;
            }
            inTotal += coder.inStreams;
            outTotal += coder.outStreams;
            if (first)
                info.coders.push_back(std::move(coder));
        }
        // Keeps both subtractions below from wrapping round: outTotal - 1 needs at least one out
        // stream, and the bound pairs may not outnumber the in streams.
        if (outTotal == 0 || inTotal < outTotal - 1)
            return false;
        // Each out stream but one feeds another coder, hence one pair fewer than out streams. The
        // one left over is the folder's result, which unpackedSize() looks for.
        for (quint64 i = 0, in = 0, out = 0; i < outTotal - 1; ++i) {
            if (!m_in.number(in) || !m_in.number(out))
                return false;
            if (first)
                info.bindPairs.emplace_back(in, out);
        }
        // In streams that no pair feeds come from the pack. Coders with 7 in and 4 out streams in
        // total have 3 pairs, so 4 packed streams and 4 indexes to read; a single packed stream
        // has no index stored.
        const quint64 packed = inTotal - (outTotal - 1);
        for (quint64 i = 0, index = 0; packed > 1 && i < packed; ++i) {
            if (!m_in.number(index))
                return false;
        }
        return true;
    }

    // n CRCs, some perhaps left out; defined: which are there.
    bool digests(quint64 n, std::vector<bool> *defined = nullptr)
    {
        // A nonzero first byte means every CRC is there. Otherwise a bit for each follows, highest
        // bit first: for n = 10, bytes A0 40 (hex) mark streams 0, 2 and 9, so 3 × 4 = 12 bytes
        // are skipped. When given, defined must already hold n elements.
        quint8 all = 0, bits = 0;
        if (!m_in.byte(all))
            return false;
        quint64 present = 0;
        for (quint64 i = 0; i < n; ++i) {
            if (!all && i % 8 == 0 && !m_in.byte(bits))
                return false;
            const bool here = all || (bits & (0x80 >> (i % 8)));
            present += here ? 1 : 0;
            if (defined)
                (*defined)[size_t(i)] = here;
        }
        return m_in.skip(present * 4);
    }

    // SubStreamsInfo: how many files each folder unpacks to, their sizes and CRCs.
    std::optional<Refusal> subStreams(quint64 folders, const std::vector<bool> &crcs)
    {
        // Without an explicit count a folder unpacks to one stream.
        std::vector<quint64> perFolder(size_t(folders), 1);
        quint64 total = folders;
        quint8 id = 0;
        if (!m_in.byte(id))
            return damaged();
        if (id == kNumUnpackStream) {
            total = 0;
            for (quint64 &n : perFolder) {
                if (!m_in.number(n))
                    return damaged();
                // Sticks at the largest value instead of wrapping: 2^64 - 1 followed by 2 would
                // otherwise add up to 1 and pass the bound.
                total = n > ~quint64(0) - total ? ~quint64(0) : total + n;
            }
            if (std::optional<Refusal> refusal = bounded(total, "unpacked streams"))
                return refusal;
            if (!m_in.byte(id))
                return damaged();
        }
        if (id == kSize) {
            for (const quint64 n : perFolder) {
                // The last size in a folder is not stored, as it follows from the folder's own.
                // Three streams have two sizes here; one or none has no size.
                for (quint64 i = 1, size = 0; i < n; ++i) {
                    if (!m_in.number(size))
                        return damaged();
                }
            }
            if (!m_in.byte(id))
                return damaged();
        }
        if (id == kCrc) {
            quint64 unknown = 0; // streams whose CRC is not their folder's
            for (size_t i = 0; i < perFolder.size(); ++i) {
                // A folder with a single stream and a known CRC is not listed again. Counts 1, 3,
                // 1 with CRCs on the first two folders leave 0 + 3 + 1 = 4 digests.
                if (perFolder[i] != 1 || i >= crcs.size() || !crcs[i])
                    unknown += perFolder[i];
            }
            if (!digests(unknown) || !m_in.byte(id))
                return damaged();
        }
        return id == kEnd ? std::nullopt : damaged();
    }

    Source &m_in;
};

// The size a folder unpacks to: that of its out stream no other coder takes in.
quint64 unpackedSize(const StreamsInfo &info)
{
    // With two coders and the pair (1, 0), out stream 0 feeds in stream 1, so the size of out
    // stream 1 is returned. Zero means that no unbound stream was found.
    for (size_t n = info.unpackSizes.size(); n-- > 0;) {
        if (std::none_of(info.bindPairs.cbegin(), info.bindPairs.cend(), [n](const auto &pair) { return pair.second == n; }))
            return info.unpackSizes[n];
    }
    return 0;
}

// Expects in to stand just past the kEncodedHeader byte, where the streams section begins.
std::optional<Refusal> encodedHeader(Source &in, int fd, quint64 size, const QDeadlineTimer &deadline)
{
    Reader reader(in);
    StreamsInfo info;
    if (std::optional<Refusal> refusal = reader.streams(info))
        return refusal;
    if (info.packStreams == 0 || !info.packSizes || info.folders == 0 || info.coders.empty())
        return reader.damaged();
    // Looks through all the coders before the method is judged, so that an encrypted list is
    // reported as such and not as an unsupported method.
    for (const Coder &coder : info.coders) {
        if (coder.id == QByteArray("\x06\xf1\x07\x01", 4)) // AES
            return Refusal{QStringLiteral("its list of members is encrypted"), true};
    }
    const quint64 unpacked = unpackedSize(info);
    if (unpacked > MaxBytes)
        return Refusal{QStringLiteral("its list of members unpacks to %1 bytes, more than the %2 MiB a pack may use for it")
                           .arg(count(unpacked))
                           .arg(MaxBytes >> 20),
                       false};
    const quint64 start = StartHeaderSize + info.packPosition;
    // packPosition is tested first because a huge one could make start wrap. In a pack of 1000
    // bytes, position 900 gives start 932 and room for 68; position 990 gives start 1022, and
    // min() makes the room 0 instead of a wrapped number.
    if (info.packPosition > size || info.firstPackSize > size - std::min(size, start))
        return Refusal{QStringLiteral("it is cut short: its packed list of members lies beyond its end"), false};
    const Coder &coder = info.coders.front();
    const bool plainCoder = info.coders.size() == 1 && coder.inStreams == 1 && coder.outStreams == 1;
    FileSource packed(fd, start, info.firstPackSize, deadline);
    // A coder whose id is a single zero byte stores the header as it is, so it is read straight
    // from the file, up to the smaller of the two stated sizes.
    if (plainCoder && coder.id == QByteArray(1, '\0')) {
        FileSource copied(fd, start, std::min(info.firstPackSize, unpacked), deadline);
        return Reader(copied).header();
    }
    const bool lzma = coder.id == QByteArray("\x03\x01\x01", 3), lzma2 = coder.id == QByteArray("\x21", 1);
    // A chain of coders is refused as well, even if its first is LZMA; the message names that
    // first one.
    if (!plainCoder || !(lzma || lzma2))
        return Refusal{QStringLiteral("its list of members is packed with a method not read here (%1)")
                           .arg(QString::fromLatin1(coder.id.toHex())),
                       false};
    LzmaSource unpacking(packed, unpacked);
    if (!unpacking.start(lzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, coder.properties))
        return Refusal{QStringLiteral("its list of members is damaged (the settings it is packed with)"), false};
    // header() insists on kHeader, so a packed header inside a packed header is refused as
    // damaged, not unpacked in turn.
    return Reader(unpacking).header();
}

} // namespace

// The descriptor stays open and belongs to the caller.
std::optional<Refusal> check(int fd, qint64 fileSize, const QDeadlineTimer &deadline)
{
    uchar start[StartHeaderSize];
    ssize_t got = 0;
    // Reads at an explicit offset, so the descriptor's own position does not move. A signal that
    // interrupts the read is no error.
    do
        got = ::pread(fd, start, sizeof start, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return Refusal{QString::fromLocal8Bit(std::strerror(errno)), false};
    // A file shorter than the start header fails here too, before bytes that were not filled in
    // are used.
    if (got < StartHeaderSize || std::memcmp(start, "7z\xbc\xaf\x27\x1c", 6) != 0)
        return Refusal{QStringLiteral("it does not begin as a 7z pack does"), false};
    // Must pass before the offset and length below are used, since both lie in the 20 bytes it
    // covers.
    if (quint32(crc32(0, start + 12, 20)) != quint32(littleEndian(start + 8, 4)))
        return Refusal{QStringLiteral("its start header is damaged (its CRC does not match)"), false};
    const quint64 offset = littleEndian(start + 12, 8), length = littleEndian(start + 20, 8);
    const quint64 size = quint64(fileSize);
    if (length == 0)
        return {}; // an empty pack
    if (length > MaxBytes)
        return Refusal{QStringLiteral("its list of members takes %1 bytes, more than the %2 MiB a pack may use for it")
                           .arg(count(length))
                           .arg(MaxBytes >> 20),
                       false};
    // Ordered like the test in encodedHeader(): an offset beyond the file is refused before a sum
    // that could have wrapped matters.
    if (offset > size || length > size - std::min(size, StartHeaderSize + offset))
        return Refusal{QStringLiteral("it is cut short: its list of members lies beyond its end"), false};
    // This source gives up its first byte to choose the path. encodedHeader() carries on from
    // there, while a plain header needs a new source, as header() expects to read that byte
    // itself.
    FileSource header(fd, StartHeaderSize + offset, length, deadline);
    quint8 id = 0;
    if (!header.byte(id))
        return Reader(header).damaged();
    if (id == kEncodedHeader)
        return encodedHeader(header, fd, size, deadline);
    // Read again from its first byte.
    FileSource plain(fd, StartHeaderSize + offset, length, deadline);
    return Reader(plain).header();
}

} // namespace SevenZipHeader
