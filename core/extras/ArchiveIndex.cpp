#include "core/extras/ArchiveIndex.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

namespace {

// Anything beyond this many members is not a picture pack (the emulator
// knows some 45,000 machines); the index stays bounded.
constexpr qint64 MaxMembers = 1 << 20;

QString zipProblem(zip_error_t *error)
{
    const QString text = QString::fromLocal8Bit(zip_error_strerror(error));
    zip_error_fini(error);
    return text;
}

} // namespace

ArchiveIndex::ArchiveIndex(Kind kind, QString path) : m_kind(kind), m_path(std::move(path)) {}

ArchiveIndex::~ArchiveIndex()
{
    if (m_zip)
        zip_discard(m_zip);
}

std::unique_ptr<ArchiveIndex> ArchiveIndex::open(const QString &path, QString *problem)
{
    const QFileInfo info(path);
    // A FIFO or a device would be read without end; only regular files are archives here.
    if (!info.isFile()) {
        *problem = QStringLiteral("%1 is not a regular file").arg(path);
        return nullptr;
    }
    if (path.endsWith(QStringLiteral(".7z"), Qt::CaseInsensitive)) {
        std::unique_ptr<ArchiveIndex> index(new ArchiveIndex(Kind::SevenZip, path));
        archive *a = archive_read_new();
        archive_read_support_format_7zip(a);
        if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
            *problem = QString::fromLocal8Bit(archive_error_string(a));
            archive_read_free(a);
            return nullptr;
        }
        archive_entry *entry = nullptr;
        qint64 position = 0;
        int status = ARCHIVE_OK;
        while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK && position < MaxMembers) {
            const char *utf8 = archive_entry_pathname_utf8(entry);
            const QString name = QString::fromUtf8(utf8 ? utf8 : "");
            if (archive_entry_filetype(entry) == AE_IFREG && !name.isEmpty() && !name.endsWith(u'/'))
                index->m_members.insert(name.toCaseFolded(), Member{position, archive_entry_size(entry), name});
            ++position;
        }
        if (status != ARCHIVE_EOF && status != ARCHIVE_OK) {
            *problem = QString::fromLocal8Bit(archive_error_string(a));
            archive_read_free(a);
            return nullptr;
        }
        archive_read_free(a);
        return index;
    }

    int code = 0;
    zip *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        *problem = zipProblem(&error);
        return nullptr;
    }
    std::unique_ptr<ArchiveIndex> index(new ArchiveIndex(Kind::Zip, path));
    index->takeZip(archive);
    return index;
}

std::unique_ptr<ArchiveIndex> ArchiveIndex::openZip(const QByteArray &bytes, QString *problem)
{
    std::unique_ptr<ArchiveIndex> index(new ArchiveIndex(Kind::Zip, QStringLiteral("(memory)")));
    index->m_zipBytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(index->m_zipBytes.constData(),
                                                    zip_uint64_t(index->m_zipBytes.size()), 0, &error);
    if (!source) {
        *problem = zipProblem(&error);
        return nullptr;
    }
    zip *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        *problem = zipProblem(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    index->takeZip(archive);
    return index;
}

void ArchiveIndex::takeZip(zip *archive)
{
    m_zip = archive;
    // One pass over the central directory, which libzip has already read.
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries && i < MaxMembers; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        const QString name = QString::fromUtf8(stat.name);
        if (!name.endsWith(u'/'))
            m_members.insert(name.toCaseFolded(), Member{i, qint64(stat.size), name});
    }
}

bool ArchiveIndex::contains(const QString &member) const
{
    return m_members.contains(member.toCaseFolded());
}

QByteArray ArchiveIndex::read(const QString &member, qint64 limit, QString *problem) const
{
    const auto it = m_members.constFind(member.toCaseFolded());
    if (it == m_members.cend()) {
        *problem = QStringLiteral("%1 holds no %2").arg(m_path, member);
        return {};
    }
    if (it->size > limit || it->size < 0) {
        *problem = QStringLiteral("%1 in %2 is larger than %3 bytes").arg(it->name, m_path).arg(limit);
        return {};
    }
    if (m_kind == Kind::SevenZip)
        return readSevenZip(*it, limit, problem);

    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(it->index), 0);
    if (!file) {
        *problem = QString::fromLocal8Bit(zip_strerror(m_zip));
        return {};
    }
    // The stated size is only a claim: reading stops at the limit either way.
    QByteArray bytes(it->size, Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, bytes.data(), zip_uint64_t(bytes.size()));
    char extra = 0;
    const bool longer = got == it->size && zip_fread(file, &extra, 1) > 0;
    const QString error = got < 0 ? QString::fromLocal8Bit(zip_file_strerror(file)) : QString();
    zip_fclose(file);
    if (got != it->size || longer) {
        *problem = error.isEmpty() ? QStringLiteral("%1 in %2 is damaged").arg(it->name, m_path) : error;
        return {};
    }
    return bytes;
}

QByteArray ArchiveIndex::readSevenZip(const Member &member, qint64 limit, QString *problem) const
{
    archive *a = archive_read_new();
    archive_read_support_format_7zip(a);
    QByteArray bytes;
    if (archive_read_open_filename(a, QFile::encodeName(m_path).constData(), 1 << 16) != ARCHIVE_OK) {
        *problem = QString::fromLocal8Bit(archive_error_string(a));
        archive_read_free(a);
        return {};
    }
    archive_entry *entry = nullptr;
    for (qint64 position = 0; archive_read_next_header(a, &entry) == ARCHIVE_OK; ++position) {
        if (position != member.index)
            continue;
        bytes.resize(qsizetype(member.size));
        const la_ssize_t got = archive_read_data(a, bytes.data(), size_t(bytes.size()));
        if (got != member.size || member.size > limit) {
            *problem = QStringLiteral("%1 in %2 is damaged").arg(member.name, m_path);
            bytes.clear();
        }
        break;
    }
    archive_read_free(a);
    if (bytes.isEmpty() && problem->isEmpty())
        *problem = QStringLiteral("%1 in %2 could not be read").arg(member.name, m_path);
    return bytes;
}
