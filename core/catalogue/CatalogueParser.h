#pragma once

#include "core/catalogue/GameTable.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// Turns the emulator's two list files into a game table.
//
// gamedet.txt: no header; line k: year in columns 1-4, maker from column 6 (30
// characters). games.txt: one header line; line k + 1: name in columns 1-8,
// title from column 12 up to the first double quote.
namespace CatalogueParser {

struct Catalogue {
    GameTable table;
    int gameCount = 0;    // game lines in games.txt after its header
    int detailCount = 0;  // lines in gamedet.txt
    QString lastLine;     // the last games.txt line read
    int lastQuotePos = 0; // 1-based position of its closing quote, 0 when none
};

struct Failure {
    int number;       // RuntimeError number
    QString path;     // the file concerned
    QString what;     // what is wrong with it
};

struct Result {
    std::optional<Catalogue> catalogue;
    std::optional<Failure> failure;
};

// Pure parsing of the two files' bytes. Either file without a single line is a
// failure (input past end of file); the paths only name the files in it.
Result parse(QByteArrayView details, QByteArrayView games,
             const QString &detailsPath = QStringLiteral("gamedet.txt"),
             const QString &gamesPath = QStringLiteral("games.txt"));

// Reads both files from the emulator folder, then parses them.
Result load(const QString &mameDir);

// One games.txt game line into Name and Description, as the loader does it;
// with a block, the texts are kept in it.
void parseGameLine(QStringView line, GameRecord &record, int *quotePos = nullptr, TextBlock *block = nullptr);
// One gamedet.txt line into Year and Manufacturer.
void parseDetailLine(QStringView line, GameRecord &record, TextBlock *block = nullptr);

} // namespace CatalogueParser
