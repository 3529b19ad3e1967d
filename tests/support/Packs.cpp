/*
 * Makes archives, loose file sets and disk image headers for tests, along with contents whose
 * checksums are known or chosen. writeSet picks the container from the path and hands the members
 * to makeZip, makeSevenZip or writeFile. The byte makers depend only on their arguments, so
 * repeated runs get the same contents.
 */
#include "Packs.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>
#include <zlib.h>

#include "Fixtures.h"

QByteArray makeZip(const QString &path, const Members &members)
{
    int error = 0;
    zip *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto &[name, bytes] : members) {
        // The final 0 leaves the buffer with the caller: libzip reads it in zip_close, so members
        // must stay alive until then.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    return readFile(path);
}

void makeSevenZip(const QString &path, const Members &members, qint64 zeroBytes)
{
    archive *a = archive_write_new();
    archive_write_set_format_7zip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    const auto add = [a](const QString &name, qint64 size, const auto &writeData) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_size(entry, size);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(a, entry);
        writeData();
        archive_entry_free(entry);
    };
    if (zeroBytes > 0) {
        add(QStringLiteral("zeros.bin"), zeroBytes, [&] {
            const QByteArray zeros(1 << 20, '\0');
            for (qint64 left = zeroBytes; left > 0; left -= zeros.size())
                archive_write_data(a, zeros.constData(), size_t(std::min<qint64>(left, zeros.size())));
        });
    }
    for (const auto &[name, bytes] : members)
        add(name, bytes.size(), [&] { archive_write_data(a, bytes.constData(), size_t(bytes.size())); });
    archive_write_close(a);
    archive_write_free(a);
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 7;
    for (char &c : bytes) {
        // Unsigned wraparound is part of the generator, and the fixed seed repeats the sequence.
        // Bits 16 to 23 are taken because the lowest bits of such a generator cycle quickly.
        state = state * 1103515245u + 12345u;
        c = char(state >> 16);
    }
    return bytes;
}

QString fixture(const QString &name)
{
    return QStringLiteral(QUARNEL_FIXTURES) + u'/' + name;
}

QByteArray forged(qsizetype size, quint32 crc)
{
    quint32 table[256];
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    QByteArray data(size, '\0');
    // Steering the CRC takes four bytes, so shorter data stays all zeros whatever crc asks.
    if (size < 4)
        return data;
    // Back from the wanted register through four table steps (each table
    // entry has its own top byte), then forward from the register after the
    // zeros to the bytes that take those steps.
    quint32 reg = crc ^ 0xFFFFFFFFu;
    // steps[0] is the index for the last byte. Each step back leaves one more low byte unknown,
    // but the lookup compares only the top byte, which is still known on the fourth.
    quint32 steps[4];
    for (quint32 &step : steps) {
        quint32 i = 0;
        while ((table[i] >> 24) != (reg >> 24))
            ++i;
        step = i;
        reg = (reg ^ table[i]) << 8;
    }
    quint32 state = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size - 4; ++i)
        state = (state >> 8) ^ table[state & 0xFF];
    for (int k = 3; k >= 0; --k) {
        // The CRC uses (state ^ byte) & 0xFF as its table index, so this byte forces index
        // steps[k]; k = 3 fills the first of the four places.
        data[size - 4 + (3 - k)] = char((state ^ steps[k]) & 0xFF);
        state = (state >> 8) ^ table[steps[k]];
    }
    return data;
}

void writeSet(const QString &path, const Members &members)
{
    if (path.endsWith(u'/')) {
        QDir().mkpath(path);
        for (const auto &[name, bytes] : members)
            writeFile(path + name, bytes);
    } else if (path.endsWith(QLatin1String(".7z"))) {
        makeSevenZip(path, members);
    } else {
        makeZip(path, members);
    }
}

QByteArray romBytes(const QString &name, int size)
{
    QByteArray bytes;
    // The name must not be empty, as each round grows by its length: "ab" at size 5 grows to
    // ababab and is cut to ababa.
    while (bytes.size() < size)
        bytes += name.toUtf8();
    return bytes.left(size);
}

QString crcOf(const QByteArray &bytes)
{
    return QStringLiteral("%1").arg(::crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())),
                                    8, 16, QLatin1Char('0'));
}

QByteArray chd(const QByteArray &sha1)
{
    // Version 5, uncompressed: one hunk of 4096 bytes (units of 512), its
    // map entry right behind the header. The hunk itself is never read.
    QByteArray file(124 + 4, '\0');
    // Numbers are big-endian: 0x10 as the second-lowest byte of its field means 0x1000, or 4096.
    file.replace(0, 8, "MComprHD");
    file[11] = 124;
    file[15] = 5;
    file[38] = 0x10; // logical bytes 4096
    file[47] = 124;  // map offset
    file[58] = 0x10; // hunk bytes 4096
    file[62] = 0x02; // unit bytes 512
    // sha1 must be 20 raw bytes, not hex digits; another length would resize the file.
    file.replace(84, 20, sha1);
    return file;
}

