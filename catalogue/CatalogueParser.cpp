#include "catalogue/CatalogueParser.h"

#include "app/RuntimeError.h"
#include "app/Platform.h"
#include "app/SafeFile.h"

#include <QStringDecoder>

#include <vector>

namespace CatalogueParser {

namespace {

// The lines of a text file: CR LF, LF or a lone CR end a line; empty lines at the
// end of the file are no lines.
template <typename View>
std::vector<View> splitLines(View text)
{
    std::vector<View> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.push_back(text.sliced(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.push_back(text.sliced(start));
    while (!lines.empty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// A decoded file and views of its lines. A file that is valid UTF-8 is decoded
// in one go; otherwise each line is decoded on its own, so one Latin-1 title
// does not garble the rest.
struct TextLines {
    QString whole;
    std::vector<QString> owned;
    std::vector<QStringView> lines;
};

void decodeLines(QByteArrayView bytes, TextLines *out)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out->whole = utf8.decode(bytes);
    if (!utf8.hasError()) {
        out->lines = splitLines(QStringView(out->whole));
        return;
    }
    out->whole.clear();
    const std::vector<QByteArrayView> raw = splitLines(bytes);
    out->owned.reserve(raw.size());
    for (QByteArrayView line : raw)
        out->owned.push_back(Platform::decodeText(line));
    out->lines.assign(out->owned.begin(), out->owned.end());
}

Result fail(int number, const QString &path, const QString &what)
{
    return Result{std::nullopt, Failure{number, path, what}};
}

std::optional<QByteArray> readFile(const QString &path, Result *failure)
{
    SafeFile::Read file = SafeFile::readRegular(path, SafeFile::ListLimit);
    if (!file.ok()) {
        *failure = fail(file.number, path, file.problem);
        return std::nullopt;
    }
    return std::move(file.bytes);
}

} // namespace

void parseDetailLine(QStringView line, GameRecord &record)
{
    record.Year = line.left(4);
    record.Manufacturer = line.size() > 5 ? line.sliced(5).left(30) : QStringView();
}

void parseGameLine(QStringView line, GameRecord &record, int *quotePos)
{
    record.Name = line.left(8);
    // The title ends at the first double quote of its 120-character field.
    // Without one the field is kept as it is: the text from column 12.
    QStringView field = line.size() > 11 ? line.sliced(11).left(120) : QStringView();
    const qsizetype quote = field.indexOf(u'"');
    if (quote >= 0)
        field = field.left(quote);
    record.Description = field;
    if (quotePos)
        *quotePos = static_cast<int>(quote + 1);
}

Result parse(QByteArrayView details, QByteArrayView games, const QString &detailsPath,
             const QString &gamesPath)
{
    TextLines detailText;
    decodeLines(details, &detailText);
    const std::vector<QStringView> &detailLines = detailText.lines;
    if (detailLines.empty())
        return fail(RuntimeError::InputPastEndOfFile, detailsPath, QStringLiteral("it lists no games"));
    TextLines gameText;
    decodeLines(games, &gameText);
    const std::vector<QStringView> &gameLines = gameText.lines;
    if (gameLines.size() < 2)
        return fail(RuntimeError::InputPastEndOfFile, gamesPath, QStringLiteral("it lists no games"));

    Catalogue catalogue;
    catalogue.gameCount = static_cast<int>(gameLines.size() - 1);
    catalogue.detailCount = static_cast<int>(detailLines.size());
    catalogue.table = GameTable(catalogue.gameCount);

    const int withDetails = std::min(catalogue.gameCount, catalogue.detailCount);
    for (int i = 1; i <= withDetails; ++i)
        parseDetailLine(detailLines[static_cast<size_t>(i - 1)], catalogue.table.at(i));

    for (int i = 1; i <= catalogue.gameCount; ++i) {
        const QStringView line = gameLines[static_cast<size_t>(i)];
        parseGameLine(line, catalogue.table.at(i), &catalogue.lastQuotePos);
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
    const std::optional<QByteArray> details = readFile(detailsPath, &failure);
    if (!details)
        return failure;
    const std::optional<QByteArray> games = readFile(gamesPath, &failure);
    if (!games)
        return failure;
    return parse(*details, *games, detailsPath, gamesPath);
}

} // namespace CatalogueParser
