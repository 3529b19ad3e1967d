// Search results best first, title order, and the coin slots the ranking
// needs from the list XML and the store.
#include "Fixtures.h"

#include "core/catalogue/CatalogueStore.h"
#include "core/catalogue/GameFilter.h"
#include "core/catalogue/GameTable.h"
#include "core/catalogue/ListXmlReader.h"
#include "core/catalogue/SearchRank.h"

#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

// Checks the order in which a search and the column sorts show machines, how far a typed word may
// differ from a title's word, and how coin slots pass from the list XML into the store and back.
// Each ranking test describes its machines as Machine rows. currentTable turns them into a table
// by way of a stored catalogue, while oldTable fills a table directly with fewer fields. The
// search helper builds a fresh index for each query and returns short names, so an expectation is
// a plain list of names. Table entries count from 1 but lists and catalogues from 0, and the tests
// convert wherever the two meet.
struct Machine {
    QString name, title, cloneOf;
    // The rows below fill these fields by position, so their order matters. A row that stops after
    // cloneOf, such as galaga's, is a finished Namco game of 1981 with one coin slot and a screen.
    int coins = 1;
    QString year = QStringLiteral("1981"), maker = QStringLiteral("Namco");
    bool screen = true;
    bool preliminary = false;
};

// Titles as Debian's emulator gives them.
const QList<Machine> Arcade{
    {"sf", "Street Fighter (US, set 1)", "", 1, "1987", "Capcom"},
    {"sfj", "Street Fighter (Japan)", "sf", 1, "1987", "Capcom"},
    {"sf2", "Street Fighter II: The World Warrior (World 910522)", "", 2, "1991", "Capcom"},
    {"sf2ua", "Street Fighter II: The World Warrior (USA 910206)", "sf2", 2, "1991", "Capcom"},
    {"sf2j", "Street Fighter II: The World Warrior (Japan 911210)", "sf2", 2, "1991", "Capcom"},
    {"sf2ce", "Street Fighter II': Champion Edition (World 920513)", "", 2, "1992", "Capcom"},
    {"ssf2", "Super Street Fighter II: The New Challengers (World 931005)", "", 2, "1993", "Capcom"},
    {"sfiii", "Street Fighter III: New Generation (Europe 970204)", "", 2, "1997", "Capcom"},
    {"snes", "Super Nintendo Entertainment System / Super Famicom (NTSC)", "", 0, "1990", "Nintendo"},
    {"galaga", "Galaga (Namco rev. B)", ""},
    {"galagao", "Galaga (Namco)", "galaga"},
    {"galagamw", "Galaga (Midway set 1)", "galaga", 1, "1981", "Namco (Midway license)"},
    {"galagamk", "Galaga (Midway set 2)", "galaga", 1, "1981", "Namco (Midway license)"},
    {"gallag", "Gallag", "galaga", 1, "1982", "bootleg"},
    {"gaplus", "Gaplus (GP2 rev. B)", "", 1, "1984"},
    {"galaga88", "Galaga '88", "", 1, "1987"},
    {"galaxian", "Galaxian (Namco set 1)", "", 1, "1979"},
    {"superg", "Super Galaxians ('Galaxian (Namco set 1)' hack)", "galaxian", 1, "1979", "hack"},
    {"puckman", "Puck Man (Japan set 1)", "", 1, "1980"},
    {"pacman", "Pac-Man (Midway)", "puckman", 1, "1980", "Namco (Midway license)"},
    {"mspacman", "Ms. Pac-Man", "", 1, "1981", "Midway / General Computer Corporation"},
    {"pacmania", "Pac-Mania", "", 1, "1987"},
    {"pacland", "Pac-Land (World)", "", 1, "1984"},
    {"88games", "'88 Games", "", 2, "1988", "Konami"},
};

// Today's emulator's catalogue of these machines, served as a load serves it.
GameTable currentTable(const QList<Machine> &machines)
{
    CatalogueStore::Catalogue catalogue;
    catalogue.program = QStringLiteral("/usr/games/mame");
    for (const Machine &m : machines) {
        MachineInfo info;
        info.name = m.name;
        info.description = m.title;
        info.cloneOf = m.cloneOf;
        info.year = m.year;
        info.manufacturer = m.maker;
        // The cast keeps only the low eight bits, so a test machine's coins must lie between 0 and
        // 255.
        info.coins = quint8(m.coins);
        info.noScreen = !m.screen;
        info.status = m.preliminary ? MachineInfo::Status::Preliminary : MachineInfo::Status::Good;
        catalogue.machines.push_back(info);
    }
    // Going through the stored bytes means that a field lost in storage also shows up as a wrong
    // order in the search tests.
    CatalogueStore::Loaded loaded = CatalogueStore::deserialize(CatalogueStore::serialize(catalogue));
    // QVERIFY returns from its function without a value, which a function returning a table cannot
    // do, so a catalogue that does not load ends the program here.
    if (!loaded.catalogue)
        qFatal("%s", qPrintable(loaded.problem));
    return GameTable(loaded.catalogue->machines);
}

// The same as an old list: titles, names, years and makers only.
GameTable oldTable(const QList<Machine> &machines)
{
    GameTable table(int(machines.size()));
    for (int i = 0; i < machines.size(); ++i) {
        // Index 0 of the list becomes entry 1. The parent, coin slots, screen and status are not
        // passed on, so tests on this table see neither families nor arcade games as such.
        GameRecord &record = table.at(i + 1);
        record.Name = machines[i].name;
        record.Description = machines[i].title;
        record.Year = machines[i].year;
        record.Manufacturer = machines[i].maker;
    }
    return table;
}

// Keeps the entries in the order given, so comparing the result checks the ranking and not just
// which machines were found.
QStringList names(const GameTable &table, std::span<const int> entries)
{
    QStringList shown;
    for (const int entry : entries)
        shown << table.gameName(entry);
    return shown;
}

// Ranks the whole table for one query. Ratings and categories are keyed by short name and may be
// left out, which gives the order by match and list data alone.
QStringList search(const GameTable &table, const QString &query, const QHash<QString, int> &ratings = {},
                   const QHash<QString, QString> &categories = {})
{
    GameFilter::Index index(table);
    // The ranking draws on both, so they have to be in the index before ranked is called.
    index.setRatings(ratings, categories);
    std::vector<int> all(size_t(table.count()));
    // Every machine is a candidate: the 24 of Arcade give entries 1 to 24.
    std::iota(all.begin(), all.end(), 1);
    return names(table, index.ranked(SearchRank::parse(query), all));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. A renamed test therefore needs its _data slot
// renamed with it.
class TestSearchRank : public QObject
{
    Q_OBJECT

private slots:
    void resultsComeBestFirst_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The title without its bracket, then titles starting with it (each
        // family together, the larger first, its parent first), then those
        // with its words.
        QTest::newRow("street fighter")
            << "street fighter"
            << QStringList{"sf", "sfj", "sf2", "sf2j", "sf2ua", "sf2ce", "sfiii", "ssf2"};
        // No title starts with these words in this order, so sf loses the lead its exact title
        // gave it above. Size decides instead: the three of sf2, the two of sf, then the single
        // machines by title.
        QTest::newRow("words in another order start words")
            << "fighter street"
            << QStringList{"sf2", "sf2j", "sf2ua", "sf", "sfj", "sf2ce", "sfiii", "ssf2"};
        // After the parent, the clones go by title: Midway set 1, Midway set 2, Namco. The single
        // galaga88 also starts with the word but is the smaller family. gallag is in the family
        // too, yet stays out because it does not match.
        QTest::newRow("galaga: the parent first")
            << "galaga" << QStringList{"galaga", "galagamw", "galagamk", "galagao", "galaga88"};
        // A clone brings its parent along.
        QTest::newRow("pacman") << "pacman" << QStringList{"pacman", "puckman", "pacmania", "mspacman"};
        // A space, a hyphen, capitals, outer spaces and a final exclamation mark must all leave
        // the result of the plain word as it is.
        QTest::newRow("pac man") << "pac man" << QStringList{"pacman", "puckman", "pacmania", "mspacman"};
        QTest::newRow("Pac-Man") << "Pac-Man" << QStringList{"pacman", "puckman", "pacmania", "mspacman"};
        QTest::newRow("PAC-MAN!") << "  PAC-MAN! " << QStringList{"pacman", "puckman", "pacmania", "mspacman"};
        // The clone the search names first, then its parent, then the others.
        QTest::newRow("a clone named, its parent also matching")
            << "galagao" << QStringList{"galagao", "galaga", "galagamw", "galagamk", "galaga88"};
        // Seven letters against the eight of galaxian. Its clone superg has the word later in its
        // title and follows its parent.
        QTest::newRow("galaxan: one letter missing") << "galaxan" << QStringList{"galaxian", "superg"};
        QTest::newRow("galxaian: two swapped") << "galxaian" << QStringList{"galaxian", "superg"};
        QTest::newRow("exact before near") << "galaxian" << QStringList{"galaxian", "superg"};
        // The apostrophe in front of '88 Games does not count, so that title starts with the
        // search, while Galaga '88 only has it as a later word.
        QTest::newRow("leading punctuation") << "88" << QStringList{"88games", "galaga88"};
        // The words may match different fields of one machine: neither of these is in the title,
        // and both must match, so Capcom's games of other years stay out.
        QTest::newRow("maker and year") << "capcom 1987" << QStringList{"sf", "sfj"};
        // Letters from the middle of a word still match, and ii is also found within III. sf and
        // sfj have no ii and drop out.
        QTest::newRow("inside a word") << "ighter ii" << QStringList{"sf2", "sf2j", "sf2ua", "sf2ce", "sfiii", "ssf2"};
        // pacx is one letter away from the start of pacmania, but a search word this short has to
        // match as typed.
        QTest::newRow("four letters: no slips") << "pacx" << QStringList{};
        QTest::newRow("nothing") << "zzzzzz" << QStringList{};
        // Nothing is left to search for once the punctuation is gone, and that finds no machine
        // rather than all of them.
        QTest::newRow("punctuation only") << "!!" << QStringList{};
    }
    void resultsComeBestFirst()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(search(currentTable(Arcade), query), expected);
    }

    // A machine that shows nothing on a screen (a fruit machine) comes after
    // those that do, finished or not and however well it matches; only the
    // machine the search names goes before it.
    void screenlessMachinesComeLast_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("noScreen");
        QTest::addColumn<QStringList>("preliminary");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("with screens: the better match first")
            << "fruit machine" << QStringList{} << QStringList{} << QStringList{"fruitmc", "fruitmcd"};
        QTest::newRow("screenless and finished, after a worse match")
            << "fruit machine" << QStringList{"fruitmc"} << QStringList{} << QStringList{"fruitmcd", "fruitmc"};
        QTest::newRow("screenless and preliminary, after a worse match")
            << "fruit machine" << QStringList{"fruitmc"} << QStringList{"fruitmc"} << QStringList{"fruitmcd", "fruitmc"};
        QTest::newRow("preliminary only: the better match first")
            << "fruit machine" << QStringList{} << QStringList{"fruitmc"} << QStringList{"fruitmc", "fruitmcd"};
        // frui starts all five titles but is no machine's short name, so none is put first. The
        // family of two would lead by size, but having no screen puts it behind the three single
        // machines.
        QTest::newRow("a screenless family after smaller ones")
            << "frui" << QStringList{"fruit", "fruita"} << QStringList{}
            << QStringList{"fruitmc", "fruitmcd", "fruitfrk", "fruit", "fruita"};
        // The search is the short name itself, which outweighs the lack of a screen.
        QTest::newRow("named, it comes first") << "fruitmc" << QStringList{"fruitmc"} << QStringList{}
                                               << QStringList{"fruitmc", "fruitmcd"};
    }
    void screenlessMachinesComeLast()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, noScreen);
        QFETCH(QStringList, preliminary);
        QFETCH(QStringList, expected);
        QList<Machine> machines{
            {"fruit", "Fruit (set 1)", ""},
            {"fruita", "Fruit (set 2)", "fruit"},
            {"fruitfrk", "Fruity Frank", ""},
            {"fruitmc", "Fruit Machine", ""},
            {"fruitmcd", "Fruit Machine Deluxe", ""},
        };
        // The rows name machines instead of holding whole lists, so each row starts from the same
        // five and changes only the flags it is about.
        for (Machine &m : machines) {
            m.screen = !noScreen.contains(m.name);
            m.preliminary = preliminary.contains(m.name);
        }
        QCOMPARE(search(currentTable(machines), query), expected);
    }

    // Players' ratings decide between families of one class of match (the
    // title is the search or starts with it; its words start with it; ...)
    // before the level and the size; a family is rated as its best member, a
    // rated one before any other.
    void ratedFamiliesComeFirst_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariantMap>("ratings");
        QTest::addColumn<QStringList>("expected");
        const QStringList galagas{"galaga", "galagamw", "galagamk", "galagao", "galaga88"};
        QTest::newRow("none: the larger family") << "galaga" << QVariantMap{} << galagas;
        // Neither family is named by galag, so 90 beats 50 although galaga88 is alone. gallag and
        // galaxian come in as slips, one letter dropped and one letter wrong, so five letters are
        // enough for a slip where four are not.
        QTest::newRow("the smaller rated higher")
            << "galag" << QVariantMap{{"galaga", 50}, {"galaga88", 90}}
            << QStringList{"galaga88", "galaga", "galagamw", "galagamk", "galagao", "gallag", "galaxian", "superg"};
        // The family counts as 95, its best member, and so passes the 90 of galaga88. The rating
        // moves the family as a whole: gallag itself stays last within it.
        QTest::newRow("a clone rates its family")
            << "galag" << QVariantMap{{"gallag", 95}, {"galaga88", 90}}
            << QStringList{"galaga", "galagamw", "galagamk", "galagao", "gallag", "galaga88", "galaxian", "superg"};
        // Even a rating of 10 lifts sfiii above sf, whose title is exactly the search, because a
        // title that starts with the search is in the same class as one that equals it.
        QTest::newRow("rated before unrated")
            << "street fighter" << QVariantMap{{"sfiii", 10}}
            << QStringList{"sfiii", "sf", "sfj", "sf2", "sf2j", "sf2ua", "sf2ce", "ssf2"};
        // The title of ssf2 starts with Super, which puts it in a lower class, and not even 100
        // carries it over the unrated families above.
        QTest::newRow("not above a better match")
            << "street fighter" << QVariantMap{{"ssf2", 100}}
            << QStringList{"sf", "sfj", "sf2", "sf2j", "sf2ua", "sf2ce", "sfiii", "ssf2"};
        // Neither a name that is not in the table nor an empty one may change the order.
        QTest::newRow("unknown names are no harm")
            << "galaga" << QVariantMap{{"nosuchgame", 100}, {"", 100}} << galagas;
    }
    void ratedFamiliesComeFirst()
    {
        QFETCH(QString, query);
        QFETCH(QVariantMap, ratings);
        QFETCH(QStringList, expected);
        // QFETCH is a macro and would split a type with a comma in it, such as QHash<QString,
        // int>, into two arguments. The rows carry a QVariantMap instead, which is turned into the
        // hash here.
        QHash<QString, int> byName;
        for (auto it = ratings.cbegin(); it != ratings.cend(); ++it)
            byName.insert(it.key(), it.value().toInt());
        QCOMPARE(search(currentTable(Arcade), query, byName), expected);
    }

    // catver.ini's category says what a machine is when the list does not:
    // a pinball whose list shows a screen and coin slots goes after the
    // arcade game, though its title is the search itself.
    void catverSaysWhatAMachineIs_data()
    {
        QTest::addColumn<QVariantMap>("categories");
        QTest::addColumn<QStringList>("expected");
        // Without its bracket the pinball's title equals the search, with 2 standing for II. The
        // other two share a longer title, and (LCD) would sort before (World 910522), so it is the
        // lack of coin slots that puts sf2lcd behind sf2.
        QTest::newRow("no catver.ini") << QVariantMap{} << QStringList{"sf2pin", "sf2", "sf2lcd"};
        // The category takes the pinball from first to last, behind even the machine without coin
        // slots.
        QTest::newRow("pinball") << QVariantMap{{"sf2pin", "Electromechanical / Pinball"}} << QStringList{"sf2", "sf2lcd", "sf2pin"};
        QTest::newRow("handheld") << QVariantMap{{"sf2pin", "Pinball"}, {"sf2lcd", "Handheld / Electronic Game"}}
                                  << QStringList{"sf2", "sf2lcd", "sf2pin"};
        // A category alone does not move a machine back: this one leaves the order as it is
        // without the file.
        QTest::newRow("any other category") << QVariantMap{{"sf2pin", "Fighter / Versus"}} << QStringList{"sf2pin", "sf2", "sf2lcd"};
    }
    void catverSaysWhatAMachineIs()
    {
        QFETCH(QVariantMap, categories);
        QFETCH(QStringList, expected);
        const QList<Machine> machines{
            {"sf2", "Street Fighter II: The World Warrior (World 910522)", "", 2, "1991", "Capcom"},
            {"sf2pin", "Street Fighter II (pinball, set 1)", "", 4, "1993", "Gottlieb"},
            {"sf2lcd", "Street Fighter II: The World Warrior (LCD)", "", 0, "1992", "Tiger"},
        };
        QHash<QString, QString> byName;
        for (auto it = categories.cbegin(); it != categories.cend(); ++it)
            byName.insert(it.key(), it.value().toString());
        QCOMPARE(search(currentTable(machines), "street fighter 2", {}, byName), expected);
    }

    // The machine the search names first; then, within a level, arcade games
    // before others, families (larger first, a bootleg after the originals),
    // then by title; an old list, without families or coin slots, by title,
    // bootlegs last.
    void tiesGoByParentCoinsAndTitle_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // pengob has no coin slots but stays with its family of three, after the originals. The
        // single pengoa follows because it takes coins, and pengohh is last because it does not.
        QTest::newRow("today's emulator") << true << "pengo" << QStringList{"pengo", "pengo2", "pengob", "pengoa", "pengohh"};
        // Only the title tells that pengob is a bootleg here. By title alone it would stand
        // between (Arcade Classics) and (handheld).
        QTest::newRow("old lists") << false << "pengo" << QStringList{"pengo", "pengoa", "pengohh", "pengo2", "pengob"};
        QTest::newRow("today's emulator, none named")
            << true << "peng" << QStringList{"pengo", "pengo2", "pengob", "pengoa", "pengohh"};
        // With no machine named, pengo falls back to its place by title, (set 1), after
        // (handheld).
        QTest::newRow("old lists, none named")
            << false << "peng" << QStringList{"pengoa", "pengohh", "pengo", "pengo2", "pengob"};
    }
    void tiesGoByParentCoinsAndTitle()
    {
        QFETCH(bool, current);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const QList<Machine> pengos{
            {"pengo", "Pengo (set 1)", ""},
            {"pengohh", "Pengo (handheld)", "", 0},
            {"pengo2", "Pengo (set 2)", "pengo"},
            {"pengob", "Pengo (bootleg)", "pengo", 0},
            {"pengoa", "Pengo (Arcade Classics)", ""},
        };
        QCOMPARE(search(current ? currentTable(pengos) : oldTable(pengos), query), expected);
    }

    void oldListsRankTheSameWay()
    {
        // No parents known: the machine named, then the same title, by title.
        QCOMPARE(search(oldTable(Arcade), "galaga"),
                 (QStringList{"galaga", "galagamw", "galagamk", "galagao", "galaga88"}));
        // Four letters allow no slip, so gallag stays out. Without families, galaga88 leads by
        // title, since its apostrophe sorts before the opening bracket of the others.
        QCOMPARE(search(oldTable(Arcade), "gala"),
                 (QStringList{"galaga88", "galagamw", "galagamk", "galaga", "galagao", "galaxian", "superg"}));
        // puckman is absent because its title does not match and the old list does not tell that
        // it is the parent of pacman.
        QCOMPARE(search(oldTable(Arcade), "pac man"), (QStringList{"pacman", "pacmania", "mspacman"}));
    }

    // Each row pairs a search word with one word of a title. One slip is allowed, and the search
    // word may also be just the start of the title's word.
    void isNear_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("titleWord");
        QTest::addColumn<bool>("near");
        QTest::newRow("same") << "galaxian" << "galaxian" << true;
        QTest::newRow("a start") << "galax" << "galaxian" << true;
        QTest::newRow("one missing") << "galaxan" << "galaxian" << true;
        QTest::newRow("one too many") << "galaxxian" << "galaxian" << true;
        QTest::newRow("one wrong") << "galaxoan" << "galaxian" << true;
        QTest::newRow("first letter wrong") << "xalaxian" << "galaxian" << true;
        // Two neighbouring letters that changed places count as one slip, although two positions
        // differ.
        QTest::newRow("two swapped") << "glaaxian" << "galaxian" << true;
        QTest::newRow("one extra at the end") << "galaxianz" << "galaxian" << true;
        // Both allowances together: with the dropped a put back, galxia becomes galaxia, which
        // starts galaxians.
        QTest::newRow("a start, one missing") << "galxia" << "galaxians" << true;
        QTest::newRow("two wrong") << "galoxoan" << "galaxian" << false;
        QTest::newRow("two missing") << "glxian" << "galaxian" << false;
        QTest::newRow("two too many") << "galaxianzz" << "galaxian" << false;
        QTest::newRow("title word too short") << "galaxian" << "gal" << false;
        // There is no letter to compare with, which must give false and not a match with the start
        // of nothing.
        QTest::newRow("empty title word") << "galaxian" << "" << false;
    }
    void isNear()
    {
        QFETCH(QString, word);
        QFETCH(QString, titleWord);
        QFETCH(bool, near);
        // The view points into the string's own characters, so the string has to outlive it. Here
        // both are locals that last until the comparison is done.
        auto view = [](const QString &s) {
            return std::u16string_view(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
        };
        QCOMPARE(SearchRank::isNear(view(word), view(titleWord)), near);
    }

    void titleOrderIgnoresCaseAndLeadingPunctuation()
    {
        // Only punctuation at the front is skipped. Within a title it counts, so Pac & Pal goes
        // before pac-man, as a space sorts before a hyphen. A title of dots alone has nothing left
        // and comes first.
        const QList<Machine> machines{
            {"zaxxon", "Zaxxon", ""},      {"ace", "ace", ""},      {"pretty", "\"Pretty Soldier\"", ""},
            {"88games", "'88 Games", ""}, {"1942", "1942", ""},     {"mspacman", "Ms. Pac-Man", ""},
            {"pacman", "pac-man", ""},    {"pacpal", "Pac & Pal", ""}, {"dots", "...", ""},
            {"ace2", "Ace", ""},
        };
        const QStringList expected{"dots", "1942", "88games", "ace", "ace2", "mspacman",
                                   "pacpal", "pacman", "pretty", "zaxxon"};
        for (const bool current : {true, false}) {
            const GameTable table = current ? currentTable(machines) : oldTable(machines);
            const GameFilter::Index index(table);
            QCOMPARE(names(table, index.titleOrder()), expected);
            // A title header click sorts the same way.
            const std::vector<int> &ranks = index.ranks(0);
            for (int place = 0; place < int(expected.size()); ++place)
                QCOMPARE(ranks[size_t(index.titleOrder()[size_t(place)])], place);
        }
        QVERIFY(GameFilter::Index(GameTable()).titleOrder().empty());
    }

    // The emulator lists machines by short name; a column sort must not show
    // that order among the games of one year or one maker.
    void columnSortsKeepTitleOrderAmongEqualValues_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        const QStringList of1987{"galaga88", "pacmania", "sfj", "sf"};
        // The maker has to be exactly Namco, so the Midway licensed pacman, galagamw and galagamk
        // are not in this list.
        const QStringList ofNamco{"galaga88", "galaga", "galagao", "galaxian", "gaplus", "pacland", "pacmania", "puckman"};
        QTest::newRow("one year, today's emulator") << true << 1 << "1987" << of1987;
        QTest::newRow("one year, old lists") << false << 1 << "1987" << of1987;
        QTest::newRow("one maker, today's emulator") << true << 2 << "Namco" << ofNamco;
        QTest::newRow("one maker, old lists") << false << 2 << "Namco" << ofNamco;
    }
    void columnSortsKeepTitleOrderAmongEqualValues()
    {
        QFETCH(bool, current);
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        const GameTable table = current ? currentTable(Arcade) : oldTable(Arcade);
        const GameFilter::Index index(table);
        const std::vector<int> &ranks = index.ranks(column);
        std::vector<int> sorted(size_t(table.count()));
        std::iota(sorted.begin(), sorted.end(), 1);
        // std::sort may reorder equal elements, so the title order among machines of one year or
        // maker has to be in the ranks themselves, with a different rank for each machine.
        std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
        QStringList shown;
        for (const int entry : sorted) {
            // The sorted numbers are table entries from 1, while Arcade counts from 0.
            const Machine &m = Arcade[entry - 1];
            if ((column == 1 ? m.year : m.maker) == value)
                shown << m.name;
        }
        QCOMPARE(shown, expected);
    }

    void coinSlotsAreReadAndStored_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("coins");
        QTest::newRow("arcade") << QByteArray("<input players=\"2\" coins=\"2\"/>") << 2;
        QTest::newRow("no coins attribute") << QByteArray("<input players=\"1\"/>") << 0;
        QTest::newRow("no input") << QByteArray() << 0;
        // The stored count is a single byte, so a larger number stops at 255 instead of wrapping
        // round.
        QTest::newRow("too many") << QByteArray("<input coins=\"99999\"/>") << 255;
        // Text that is no number and a number below zero both read as no coin slots, and the
        // machine is kept.
        QTest::newRow("not a number") << QByteArray("<input coins=\"two\"/>") << 0;
        QTest::newRow("negative") << QByteArray("<input coins=\"-1\"/>") << 0;
    }
    void coinSlotsAreReadAndStored()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, coins);
        const QByteArray xml = "<mame><machine name=\"m\"><description>M</description>" + input
                               + "<driver status=\"good\"/></machine></mame>";
        ListXmlReader reader;
        // finish is called only after feed has accepted the bytes, and the machines are taken only
        // after both have succeeded.
        QVERIFY(reader.feed(xml.constData(), xml.size()) && reader.finish());
        CatalogueStore::Catalogue catalogue;
        catalogue.program = QStringLiteral("/usr/games/mame");
        catalogue.machines = reader.takeMachines();
        QCOMPARE(catalogue.machines.size(), size_t(1));
        QCOMPARE(int(catalogue.machines[0].coins), coins);
        const CatalogueStore::Loaded loaded = CatalogueStore::deserialize(CatalogueStore::serialize(catalogue));
        QVERIFY(loaded.catalogue);
        // The same count is checked at each form it passes through: the loaded machines, the
        // catalogue rebuilt from them, and the game table, where machine 0 is entry 1.
        QCOMPARE(loaded.catalogue->machines.coins(0), coins);
        QCOMPARE(int(loaded.catalogue->toCatalogue().machines[0].coins), coins);
        QCOMPARE(GameTable(loaded.catalogue->machines).coins(1), coins);
    }

    // A list stored before coin slots were kept is read as it was: no machine
    // has any until the next Update Game List.
    void listStoredWithoutCoinSlotsIsRead()
    {
        CatalogueStore::Catalogue catalogue;
        catalogue.program = QStringLiteral("/usr/games/mame");
        MachineInfo galaga;
        galaga.name = QStringLiteral("galaga");
        galaga.description = QStringLiteral("Galaga (Namco rev. B)");
        catalogue.machines.push_back(galaga);
        // The layout before the emulator's folders and the title order were
        // kept: the same without their four empty texts after the options,
        // and without the order at the end.
        const auto olderLayout = [&](int coins, char format) {
            catalogue.machines[0].coins = quint8(coins);
            QByteArray bytes = CatalogueStore::serialize(catalogue);
            // The program's path has 15 characters of two bytes each, so the four texts start at 8
            // + 4 + 4 + 30 + 16 + 4 + 4 = 70. The sum has to follow any change to what serialize
            // writes before them.
            const qsizetype paths = 8 + 4 + 4 + catalogue.program.size() * 2 + 16 + 4 + 4;
            // Cutting is only right for format 5 with these 16 bytes all zero. For anything else
            // the result is empty, so a new layout makes the test fail instead of cutting out the
            // wrong bytes.
            if (bytes.mid(8, 4) != QByteArray("\x05\0\0\0", 4) || bytes.mid(paths, 16) != QByteArray(16, '\0'))
                return QByteArray();
            bytes.remove(paths, 16);
            // With one machine this takes 8 bytes off the end.
            bytes.chop(4 + 4 * qsizetype(catalogue.machines.size()));
            bytes[8] = format;
            return bytes;
        };
        CatalogueStore::Loaded loaded = CatalogueStore::deserialize(olderLayout(2, 4));
        QVERIFY2(loaded.catalogue, qPrintable(loaded.problem));
        QCOMPARE(loaded.catalogue->machines.coins(0), 2);
        QVERIFY(loaded.catalogue->paths.isEmpty());
        QByteArray bytes = olderLayout(0, 3);
        loaded = CatalogueStore::deserialize(bytes);
        QVERIFY2(loaded.catalogue, qPrintable(loaded.problem));
        QCOMPARE(loaded.catalogue->machines.description(0), u"Galaga (Namco rev. B)");
        QCOMPARE(loaded.catalogue->machines.coins(0), 0);
        // One past the 5 that serialize writes: a format this reader does not know must give no
        // catalogue.
        bytes[8] = 6;
        QVERIFY(!CatalogueStore::deserialize(bytes).catalogue);
    }
};

// Runs with a QCoreApplication, so the tests need no display. The include after it brings in the
// code moc makes for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSearchRank)
#include "tst_searchrank.moc"
