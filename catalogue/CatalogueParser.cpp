#include "catalogue/CatalogueParser.h"

#include "app/Module1.h"
#include "app/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace CatalogueParser {

namespace {

// The lines of a text file: CR LF, LF or a lone CR end a line; empty lines at the
// end of the file are no lines.
std::vector<QByteArrayView> splitLines(QByteArrayView bytes)
{
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.push_back(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.push_back(bytes.sliced(start));
    while (!lines.empty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

Result fail(int number, const QString &path, const QString &what)
{
    return Result{std::nullopt, Failure{number, path, what}};
}

std::optional<QByteArray> readFile(const QString &path, Result *failure)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!info.dir().exists())
            *failure = fail(RuntimeError::PathNotFound, path, QStringLiteral("its folder does not exist"));
        else
            *failure = fail(RuntimeError::FileNotFound, path, QStringLiteral("the file does not exist"));
        return std::nullopt;
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        *failure = fail(RuntimeError::PathFileAccessError, path,
                        info.isDir() ? QStringLiteral("it is a folder") : file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

void parseDetailLine(const QString &line, GameRecord &record)
{
    record.Year = line.left(4);
    record.Manufacturer = line.mid(5, 30);
}

void parseGameLine(const QString &line, GameRecord &record, int *quotePos)
{
    record.Name = line.left(8);
    record.Description = line.mid(11);
    // The title ends at the first double quote of its field. Without one the
    // field is kept as it is: the title from column 12, at most 120 characters.
    const QString &field = record.Description;
    const qsizetype quote = field.indexOf(u'"');
    if (quote >= 0)
        record.Description = field.left(quote);
    if (quotePos)
        *quotePos = static_cast<int>(quote + 1);
}

Result parse(QByteArrayView details, QByteArrayView games, const QString &detailsPath,
             const QString &gamesPath)
{
    const std::vector<QByteArrayView> detailLines = splitLines(details);
    if (detailLines.empty())
        return fail(RuntimeError::InputPastEndOfFile, detailsPath, QStringLiteral("it lists no games"));
    const std::vector<QByteArrayView> gameLines = splitLines(games);
    if (gameLines.size() < 2)
        return fail(RuntimeError::InputPastEndOfFile, gamesPath, QStringLiteral("it lists no games"));

    Catalogue catalogue;
    catalogue.gameCount = static_cast<int>(gameLines.size() - 1);
    catalogue.detailCount = static_cast<int>(detailLines.size());
    catalogue.table = GameTable(catalogue.gameCount);

    const int withDetails = std::min(catalogue.gameCount, catalogue.detailCount);
    for (int i = 1; i <= withDetails; ++i)
        parseDetailLine(Platform::decodeText(detailLines[static_cast<size_t>(i - 1)]), catalogue.table.at(i));

    for (int i = 1; i <= catalogue.gameCount; ++i) {
        const QString line = Platform::decodeText(gameLines[static_cast<size_t>(i)]);
        parseGameLine(line, catalogue.table.at(i), &catalogue.lastQuotePos);
        if (i == catalogue.gameCount)
            catalogue.lastLine = line;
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
