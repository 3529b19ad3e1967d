// The old lists' game table and the parser of the emulator's two list files.
#include "Fixtures.h"

#include "core/RuntimeError.h"
#include "core/catalogue/CatalogueParser.h"
#include "core/catalogue/GameTable.h"

#include <QTest>

namespace {

// Checks how text lands in fixed-width record fields, how the game table is indexed and how the
// bytes of the two lists become a catalogue. The tests go from a single assignment over one parsed
// line to a whole parse. fixedWidth() is therefore tested first and then used to build the
// expected values of the later tests. The slots share no state: a slot whose name has a _data
// partner runs once per row of it and fetches the row's columns by name.
QString spaces(int n)
{
    return QString(n, u' ');
}

} // namespace

class TestCatalogueParser : public QObject
{
    Q_OBJECT

private slots:
    // Text that is too short gets spaces at its end, text that is too long is cut, and unpadded()
    // drops trailing spaces only. In the last row the cut at 8 leaves "ab" and six spaces, so the
    // unpadded text is "ab", although the input had more letters behind the gap.
    void fixedWidthAssignment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("unpadded");
        QTest::newRow("abc into Year") << "abc" << 4 << "abc " << "abc";
        QTest::newRow("40 characters into Manufacturer") << QString(40, u'm') << 30 << QString(30, u'm')
                                                         << QString(30, u'm');
        QTest::newRow("empty Description") << "" << 120 << spaces(120) << "";
        QTest::newRow("exact width") << "pacman12" << 8 << "pacman12" << "pacman12";
        QTest::newRow("own spaces kept") << " a b " << 8 << " a b    " << " a b";
        QTest::newRow("cut inside spaces") << "ab      cd" << 8 << "ab      " << "ab";
    }
    void fixedWidthAssignment()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, stored);
        QFETCH(QString, unpadded);
        QCOMPARE(fixedWidth(text, width), stored);
        // A record's field keeps only the text and pads it when read.
        GameRecord r;
        // The lambda is generic so that one body serves the fields of different widths. A failing
        // QCOMPARE in it returns from the lambda only, which does no harm because nothing follows
        // the call.
        auto check = [&](auto &field) {
            field = text;
            QCOMPARE(field.text(), stored);
            QCOMPARE(QString(field), stored);
            QCOMPARE(field.unpadded(), unpadded);
        };
        // The row's width picks the field, so a row with a new width needs a case here. Without
        // the default such a row would pass with no field checked.
        switch (width) {
        case 4: check(r.Year); break;
        case 8: check(r.Name); break;
        case 30: check(r.Manufacturer); break;
        case 120: check(r.Description); break;
        default: QFAIL("no field of that width");
        }
    }

    void recordFieldsAlwaysHaveTheirWidth()
    {
        // Name is left unassigned: a field that was never written must also read as blanks of its
        // full width.
        GameRecord r;
        r.Year = QStringLiteral("abc");
        r.Manufacturer = QString(40, u'x');
        QCOMPARE(r.Year.text().size(), 4);
        QCOMPARE(r.Manufacturer.text().size(), 30);
        QCOMPARE(r.Name.text(), spaces(8));
        QCOMPARE(r.Description.text().size(), 120);
    }

    void tableIndexRange()
    {
        // Indices run up to the count itself, so 3098 is the last valid one and 3099 is the first
        // one too high.
        GameTable table(3098);
        table.at(3098).Name = QStringLiteral("last");
        QCOMPARE(table.at(3098).Name.text(), QStringLiteral("last    "));
        QVERIFY(table.count() == 3098);
        for (int bad : {-1, 3099}) {
            try {
                table.at(bad);
                // QFAIL records the failure and returns. It is reached only if at() let the bad
                // index through, because the expected RuntimeError jumps past it.
                QFAIL("no error");
            } catch (const RuntimeError &e) {
                QCOMPARE(e.number(), 9);
            }
        }
    }

    // quotePos counts from 1, starting behind the opening quote, and is 0 where no closing quote
    // was found in the field. The name is taken from the first eight columns, and the title's
    // opening quote stands in the eleventh.
    void gameLineParsing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("quotePos");
        // Pac-Man has seven characters, so its closing quote is the eighth character after the
        // opening one.
        QTest::newRow("well formed") << "pacman    \"Pac-Man\"" << "pacman  " << "Pac-Man" << 8;
        QTest::newRow("empty title") << "blank     \"\"" << "blank   " << "" << 1;
        // The first quote after the opening one ends the title, so the rest of the line is
        // dropped: "The " is four characters long and the quote is found at 5.
        QTest::newRow("title with its own quote") << "q         \"The \"Best\" Game\"" << "q       "
                                                  << "The " << 5;
        // The ninth character of the name is lost, but the title is still found, because its place
        // depends on the column and not on where the name ends.
        QTest::newRow("nine-character name") << "longname9 \"X\"" << "longname" << "X" << 2;
        // The longest title that can still be closed: 119 characters and the quote fill the 120 of
        // the field. With one character more the quote falls outside it, as the next row shows.
        QTest::newRow("119 characters") << "n         \"" + QString(119, u't') + "\"" << "n       "
                                        << QString(119, u't') << 120;
        // Without a closing quote in the field, the field itself is the title.
        QTest::newRow("120 characters") << "n         \"" + QString(120, u't') + "\"" << "n       "
                                        << QString(120, u't') << 0;
        QTest::newRow("no closing quote") << "n         \"Open title   " << "n       " << "Open title" << 0;
        // A line that ends before the title column is no error. What is missing reads as blanks.
        QTest::newRow("short line") << "short" << "short   " << "" << 0;
        QTest::newRow("empty line") << "" << "        " << "" << 0;
    }
    void gameLineParsing()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, quotePos);
        GameRecord r;
        // Starts at a value that no row expects, so a parser that leaves the position unset fails
        // even in the rows that expect 0.
        int pos = -1;
        CatalogueParser::parseGameLine(line, r, &pos);
        QCOMPARE(r.Name.text(), name);
        // Both sides are padded to 120, so blanks at the end of a title make no difference here.
        QCOMPARE(r.Description.text(), fixedWidth(title, 120));
        QCOMPARE(pos, quotePos);
    }

    void detailLineParsing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("maker");
        // The maker begins in the sixth column and is at most 30 characters wide. The title
        // further right must not leak into it.
        QTest::newRow("emulator layout") << "1980 Namco                                Pac-Man" << "1980"
                                         << "Namco";
        QTest::newRow("long maker cut at 30") << "1982 " + QString(40, u'M') << "1982" << QString(30, u'M');
        // A line that ends inside the year gives what is there, padded to "19  ", and a blank
        // maker.
        QTest::newRow("year only") << "19" << "19" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void detailLineParsing()
    {
        QFETCH(QString, line);
        QFETCH(QString, year);
        QFETCH(QString, maker);
        GameRecord r;
        CatalogueParser::parseDetailLine(line, r);
        QCOMPARE(r.Year.text(), fixedWidth(year, 4));
        QCOMPARE(r.Manufacturer.text(), fixedWidth(maker, 30));
    }

    void parseCountsGamesFromGamesTxt_data()
    {
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<QByteArray>("games");
        QTest::addColumn<int>("gameCount");
        QTest::addColumn<int>("detailCount");
        const QList<FixtureGame> three = generatedGames(3);
        QTest::newRow("CR LF") << gamedetTxt(three) << gamesTxt(three) << 3 << 3;
        QTest::newRow("LF") << gamedetTxt(three, "\n") << gamesTxt(three, "\n") << 3 << 3;
        QTest::newRow("lone CR") << gamedetTxt(three, "\r") << gamesTxt(three, "\r") << 3 << 3;
        QTest::newRow("final empty lines are no games")
            << gamedetTxt(three) + "\r\n" << gamesTxt(three) + "\r\n\r\n" << 3 << 3;
        // One detail line for three games: the table still has three records, and the last two
        // lack details.
        QTest::newRow("fewer detail lines") << gamedetTxt(three.mid(0, 1)) << gamesTxt(three) << 3 << 1;
        // Two detail lines too many: they are counted in detailCount, but the table does not grow
        // past the three games.
        QTest::newRow("more detail lines") << gamedetTxt(generatedGames(5)) << gamesTxt(three) << 3 << 5;
    }
    void parseCountsGamesFromGamesTxt()
    {
        QFETCH(QByteArray, details);
        QFETCH(QByteArray, games);
        QFETCH(int, gameCount);
        QFETCH(int, detailCount);
        const CatalogueParser::Result r = CatalogueParser::parse(details, games);
        // This check comes first because the lines below dereference the catalogue, which is not
        // set when parsing fails.
        QVERIFY(r.catalogue);
        QCOMPARE(r.catalogue->gameCount, gameCount);
        QCOMPARE(r.catalogue->detailCount, detailCount);
        QCOMPARE(r.catalogue->table.count(), gameCount);
        // The last game in the list must be the table's last record. A header taken for a game, or
        // a lost line, would shift it.
        QCOMPARE(r.catalogue->table.at(gameCount).Name.text(), QStringLiteral("g0000003"));
        // Games without a detail line keep an empty year and maker.
        if (detailCount < gameCount)
            QCOMPARE(r.catalogue->table.at(gameCount).Year.text(), spaces(4));
    }

    void parseDecodesLatin1AndUtf8()
    {
        // The first title has a lone 0xE9, which is Latin-1 and not valid UTF-8, while the second
        // is proper UTF-8. As both stand in one file, a decoder that settled on one encoding for
        // the whole file would spoil one of them.
        const QByteArray games = "Name:     Description:\r\n"
                                 "caf       \"Caf\xe9 Racer\"\r\n"
                                 "ete       \"\xc3\x89t\xc3\xa9\"\r\n";
        const QByteArray details = "1980 M\xfcller\r\n1981 Ok\r\n";
        const CatalogueParser::Result r = CatalogueParser::parse(details, games);
        QVERIFY(r.catalogue);
        QCOMPARE(r.catalogue->table.at(1).Description.text(), fixedWidth(QStringLiteral("Café Racer"), 120));
        QCOMPARE(r.catalogue->table.at(2).Description.text(), fixedWidth(QStringLiteral("Été"), 120));
        QCOMPARE(r.catalogue->table.at(1).Manufacturer.text(), fixedWidth(QStringLiteral("Müller"), 30));
    }

    void listTextsShareOneBlockAndStayApart()
    {
        // The parsed fields share one block: they must outlive the parse,
        // end in NULs for C interfaces, and change apart from each other.
        QString name, title, nextName;
        {
            // The bytes and the result live only in this inner block, so the three texts are used
            // below after both are gone.
            const QByteArray games = "Name:     Description:\r\n"
                                     "pacman    \"Pac-Man\"\r\n"
                                     "dkong     \"Donkey Kong\"\r\n";
            CatalogueParser::Result r = CatalogueParser::parse("1980 Namco\r\n1981 Nintendo\r\n", games);
            QVERIFY(r.catalogue);
            name = r.catalogue->table.at(1).Name.unpadded();
            title = r.catalogue->table.at(1).Description.unpadded();
            nextName = r.catalogue->table.at(2).Name.unpadded();
        }
        // The index size() is one past the last character, where a C interface looks for the end
        // of the text.
        for (const QString *text : {&name, &title, &nextName})
            QCOMPARE(text->utf16()[text->size()], ushort(0));
        // Growing one text and overwriting a character of another must leave their neighbours
        // alone. nextName is never changed, so it shows whether a write ran over.
        name.append(QStringLiteral("-changed"));
        title[0] = u'#';
        QCOMPARE(name, QStringLiteral("pacman-changed"));
        QCOMPARE(title, QStringLiteral("#ac-Man"));
        QCOMPARE(nextName, QStringLiteral("dkong"));

        // A block sized for less gives the rest texts of their own.
        TextBlock small(4);
        QCOMPARE(small.add(u"abc"), QStringLiteral("abc"));
        // Five characters cannot fit a block made for four, yet add() must still return the whole
        // text.
        QCOMPARE(small.add(u"defgh"), QStringLiteral("defgh"));
        // QString compares null and empty as equal, so this accepts either.
        QCOMPARE(small.add(u""), QString());
    }

    void byteOrderMarkIsSkippedOnlyAtTheStart()
    {
        // Skipped where a UTF-8 file begins; anywhere else it is a character.
        const QByteArray details = "\xEF\xBB\xBF" "1980 Namco\r\n1981 Ok\r\n";
        // The literals are split after the mark because a hex escape takes in the hex digits that
        // follow it: without the gap, \xBF would run on into 1980. Here one mark opens the file
        // and another opens the second game's line.
        const QByteArray games = "\xEF\xBB\xBF" "Name:     Description:\r\n"
                                 "pacman    \"Pac-Man\"\r\n"
                                 "\xEF\xBB\xBF" "odd       \"Odd\"\r\n";
        const CatalogueParser::Result r = CatalogueParser::parse(details, games);
        QVERIFY(r.catalogue);
        QCOMPARE(r.catalogue->gameCount, 2);
        QCOMPARE(r.catalogue->table.at(1).Year.text(), QStringLiteral("1980"));
        QCOMPARE(r.catalogue->table.at(1).Name.text(), QStringLiteral("pacman  "));
        // The mark counts as one of the eight characters: mark, "odd" and four spaces.
        QCOMPARE(r.catalogue->table.at(2).Name.text(), QChar(0xFEFF) + QStringLiteral("odd    "));
    }

    void parseFailsOnFilesWithoutGames_data()
    {
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<QByteArray>("games");
        QTest::addColumn<QString>("file");
        QTest::newRow("empty gamedet.txt") << QByteArray() << gamesTxt(generatedGames(1)) << "gamedet.txt";
        // The header line never counts as a game, so a file with nothing else is as good as empty.
        QTest::newRow("header only") << gamedetTxt(generatedGames(1)) << QByteArray("Name: Description:\r\n")
                                     << "games.txt";
        QTest::newRow("empty games.txt") << gamedetTxt(generatedGames(1)) << QByteArray("\r\n\r\n") << "games.txt";
    }
    void parseFailsOnFilesWithoutGames()
    {
        QFETCH(QByteArray, details);
        QFETCH(QByteArray, games);
        QFETCH(QString, file);
        const CatalogueParser::Result r = CatalogueParser::parse(details, games);
        QVERIFY(!r.catalogue);
        // The failure is read only once the catalogue is known to be missing. Its path is the bare
        // file name, since parse() is given bytes and no folder.
        QCOMPARE(r.failure->number, 62);
        QCOMPARE(r.failure->path, file);
    }
};

// Makes a main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogueParser)
#include "tst_catalogueparser.moc"
