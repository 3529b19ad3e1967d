#include "core/catalogue/CatalogueParser.h"

#include "core/RuntimeError.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <memory>

namespace CatalogueParser {

namespace {

// The lines of a text file: CR LF, LF or a lone CR end a line; empty lines at
// the end of the file are no lines. Read one at a time, so that a list of
// thousands of games is never held as a second, decoded copy.
class Lines
{
public:
    explicit Lines(QByteArrayView bytes) : m_bytes(bytes)
    {
        // A whole file that is valid UTF-8 is read as such; otherwise each line
        // is decoded on its own, so one Latin-1 title does not garble the rest.
        static constexpr char bom[] = "\xEF\xBB\xBF";
        m_utf8 = bytes.isValidUtf8();
        m_ascii = QtPrivate::isAscii(QLatin1StringView(bytes));
        if (m_utf8 && bytes.startsWith(QByteArrayView(bom, 3)))
            m_pos = 3;
        qsizetype end = bytes.size();
        while (end > m_pos && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
            --end;
        m_end = end;
        m_count = 0;
        for (qsizetype at = m_pos; at < m_end; ++m_count)
            at = nextLine(at, nullptr);
    }

    qsizetype count() const { return m_count; }

    // The next line, decoded, valid until the next call; call at most
    // count() times.
    QStringView next()
    {
        QByteArrayView line;
        m_pos = nextLine(m_pos, &line);
        if (!m_utf8) {
            m_line = Platform::decodeText(line);
            return m_line;
        }
        // Into one buffer for every line. A mark at the start of a later line
        // is a character, as it is anywhere but at the start of the file.
        if (m_line.size() < line.size())
            m_line.resize(line.size());
        if (m_ascii) {
            std::copy(line.begin(), line.end(), m_line.data());
            return QStringView(m_line.constData(), line.size());
        }
        const QChar *end = m_decoder.appendToBuffer(m_line.data(), line);
        return QStringView(m_line.constData(), end - m_line.constData());
    }

private:
    // Where the line from at ends, and where the next one starts.
    qsizetype nextLine(qsizetype at, QByteArrayView *line) const
    {
        const char *start = m_bytes.data() + at;
        const size_t left = size_t(m_end - at);
        const char *lf = static_cast<const char *>(std::memchr(start, '\n', left));
        const char *cr = static_cast<const char *>(std::memchr(start, '\r', lf ? size_t(lf - start) : left));
        const char *end = cr ? cr : lf ? lf : m_bytes.data() + m_end;
        qsizetype i = end - m_bytes.data();
        if (line)
            *line = m_bytes.sliced(at, i - at);
        if (i < m_bytes.size() && m_bytes[i] == '\r' && i + 1 < m_bytes.size() && m_bytes[i + 1] == '\n')
            ++i;
        return i + 1;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    qsizetype m_count = 0;
    bool m_utf8 = true;
    bool m_ascii = true;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    QString m_line;
};

Result fail(int number, const QString &path, const QString &what)
{
    return Result{std::nullopt, Failure{number, path, what}};
}

// Mapped, not read: the lists are only looked through once.
std::shared_ptr<const SafeFile::MappedFile> mapFile(const QString &path, Result *failure)
{
    SafeFile::Mapped file = SafeFile::mapRegular(path, SafeFile::ListLimit);
    if (!file.ok()) {
        *failure = fail(file.number, path, file.problem);
        return nullptr;
    }
    return std::move(file.file);
}

} // namespace

namespace {

template <int Width>
void assign(FixedText<Width> &field, QStringView text, TextBlock *block)
{
    if (block)
        field.assign(text, *block);
    else
        field = text;
}

} // namespace

void parseDetailLine(QStringView line, GameRecord &record, TextBlock *block)
{
    assign(record.Year, line.left(4), block);
    assign(record.Manufacturer, line.size() > 5 ? line.sliced(5).left(30) : QStringView(), block);
}

void parseGameLine(QStringView line, GameRecord &record, int *quotePos, TextBlock *block)
{
    assign(record.Name, line.left(8), block);
    // The title ends at the first double quote of its 120-character field.
    // Without one the field is kept as it is: the text from column 12.
    QStringView field = line.size() > 11 ? line.sliced(11).left(120) : QStringView();
    const qsizetype quote = field.indexOf(u'"');
    if (quote >= 0)
        field = field.left(quote);
    assign(record.Description, field, block);
    if (quotePos)
        *quotePos = static_cast<int>(quote + 1);
}

Result parse(QByteArrayView details, QByteArrayView games, const QString &detailsPath,
             const QString &gamesPath)
{
    Lines detailLines(details);
    if (detailLines.count() == 0)
        return fail(RuntimeError::InputPastEndOfFile, detailsPath, QStringLiteral("it lists no games"));
    Lines gameLines(games);
    if (gameLines.count() < 2)
        return fail(RuntimeError::InputPastEndOfFile, gamesPath, QStringLiteral("it lists no games"));

    Catalogue catalogue;
    catalogue.gameCount = static_cast<int>(gameLines.count() - 1);
    catalogue.detailCount = static_cast<int>(detailLines.count());
    catalogue.table = GameTable(catalogue.gameCount);

    // Every kept text is part of one line, and a line has no more characters
    // than bytes: the block holds them all, each with its NUL.
    TextBlock block(details.size() + games.size() + 4 * qsizetype(catalogue.gameCount));
    const int withDetails = std::min(catalogue.gameCount, catalogue.detailCount);
    for (int i = 1; i <= withDetails; ++i)
        parseDetailLine(detailLines.next(), catalogue.table.at(i), &block);

    gameLines.next(); // the header
    for (int i = 1; i <= catalogue.gameCount; ++i) {
        const QStringView line = gameLines.next();
        parseGameLine(line, catalogue.table.at(i), &catalogue.lastQuotePos, &block);
        if (i == catalogue.gameCount)
            catalogue.lastLine = line.toString();
    }
    return Result{std::move(catalogue), std::nullopt};
}

Result load(const QString &mameDir)
{
    const QString detailsPath = mameDir + QStringLiteral("/gamedet.txt");
    const QString gamesPath = mameDir + QStringLiteral("/games.txt");
    Result failure;
    const auto details = mapFile(detailsPath, &failure);
    if (!details)
        return failure;
    const auto games = mapFile(gamesPath, &failure);
    if (!games)
        return failure;
    Result result = parse(details->bytes(), games->bytes(), detailsPath, gamesPath);
    // Cut short in place while read: what was read is not the list.
    for (const auto &[file, path] : {std::pair{details.get(), detailsPath}, std::pair{games.get(), gamesPath}}) {
        if (file->damaged())
            return fail(RuntimeError::PathFileAccessError, path, SafeFile::changedWhileRead());
    }
    return result;
}

} // namespace CatalogueParser
