// The core pieces for today's emulator: the list XML reader, the catalogue
// store, the dialect answers and the current launch line.
#include "Fixtures.h"

#include "core/emulator/CommandLine.h"
#include "core/RuntimeError.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/emulator/EmulatorDialect.h"
#include "core/catalogue/GameFilter.h"
#include "core/catalogue/ListXmlReader.h"
#include "core/catalogue/MachineDetails.h"
#include "core/emulator/EmulatorConfig.h"

#include <QTest>
#include <QtEndian>

namespace {

// The reader tests index the result by position: neogeo 0, puckman 1, pacman 2, pong 3, while z80
// and slotbox carry runnable="no" and drop out. Other tests lean on details too: the word "pong"
// first occurring in that machine's opening tag, the single "Atari", the eight closing bytes
// `</mame>` with its line end, and the titles that sort to {1, 3, 4, 2}. Add machines at the end,
// or adjust those tests as well.
const QByteArray sample =
    "<?xml version=\"1.0\"?>\n"
    "<mame build=\"0.251 (unknown)\" debug=\"no\" mameconfig=\"10\">\n"
    "\t<machine name=\"neogeo\" sourcefile=\"neogeo/neogeo.cpp\" isbios=\"yes\">\n"
    "\t\t<description>Neo-Geo MV-6F</description>\n\t\t<year>1990</year>\n"
    "\t\t<manufacturer>SNK</manufacturer>\n\t\t<rom name=\"sp-s2.sp1\" size=\"131072\"/>\n"
    "\t\t<driver status=\"good\"/>\n\t</machine>\n"
    "\t<machine name=\"puckman\" sourcefile=\"pacman/pacman.cpp\">\n"
    "\t\t<description>Puck Man (Japan set 1)</description>\n\t\t<year>1980</year>\n"
    "\t\t<manufacturer>Namco</manufacturer>\n\t\t<rom name=\"pm1_prg1.6e\" size=\"2048\"/>\n"
    "\t\t<display type=\"raster\" rotate=\"90\"/>\n"
    "\t\t<driver status=\"good\"/>\n\t</machine>\n"
    "\t<machine name=\"pacman\" sourcefile=\"pacman/pacman.cpp\" cloneof=\"puckman\" romof=\"puckman\">\n"
    "\t\t<description>Pac-Man (Midway) &amp; &lt;friends&gt;</description>\n\t\t<year>1980</year>\n"
    "\t\t<manufacturer>Namco (Midway license)</manufacturer>\n\t\t<rom name=\"pacman.6e\" size=\"4096\"/>\n"
    "\t\t<driver status=\"imperfect\"/>\n\t</machine>\n"
    "\t<machine name=\"pong\" sourcefile=\"atari/pong.cpp\">\n"
    "\t\t<description>Pong (Rev E) [TTL]</description>\n\t\t<year>1972</year>\n"
    "\t\t<manufacturer>Atari</manufacturer>\n\t\t<driver status=\"good\"/>\n\t</machine>\n"
    "\t<machine name=\"z80\" sourcefile=\"devices/cpu/z80.cpp\" isdevice=\"yes\" runnable=\"no\">\n"
    "\t\t<description>Zilog Z80</description>\n\t</machine>\n"
    "\t<machine name=\"slotbox\" sourcefile=\"x.cpp\" runnable=\"no\">\n"
    "\t\t<description>A box</description>\n\t</machine>\n"
    "</mame>\n";

// A stored catalogue made by hand in today's layout, to hold what the writer
// never writes.
struct CraftedStore {
    QString program = QStringLiteral("/usr/games/mame");
    QString version = QStringLiteral("0.251");
    QStringList options{QStringLiteral("rompath")};
    // Lets the announced count differ from the strings that follow it, so that a reader trusting
    // the number can be tested without writing that many options.
    qint64 optionCount = -1; // -1: as many as there are
    // Records name their texts by position here. Text 0 is the empty one, so a reference of 0
    // stands for a field without a value.
    QStringList texts{QString(), QStringLiteral("pong"), QStringLiteral("Pong")};
    // The first six references are name, description, year, manufacturer, clone parent and ROM
    // parent. {1, 2, 0, ...} is thus a machine "pong" titled "Pong" with everything else empty.
    QList<QList<quint32>> records{{1, 2, 0, 0, 0, 0, 0, 0}};

    // Writes header, sizes, offset table, records and characters, in that order. Nothing is
    // checked on the way, since the struct exists to carry values that a load must refuse. Each
    // member can be spoiled alone because counts and offsets are worked out afresh from the lists
    // at each call.
    QByteArray bytes() const
    {
        // The length is given because the bytes are a binary mark: five letters, \x01, carriage
        // return and line feed make eight.
        QByteArray out("QNCAT\x01\r\n", 8);
        auto u32 = [&out](quint32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
        // The length goes first and counts UTF-16 units, not bytes: "pong" is written as the
        // number 4 and then eight bytes.
        auto text = [&](const QString &t) {
            u32(quint32(t.size()));
            out.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        };
        // The layout number. deserialize() takes this layout as good, which
        // hostileStoreIsRefused_data() checks on an untouched struct before it spoils any copy.
        u32(3);
        text(program);
        // The program's size and time, left at zero: deserialize() is handed bytes alone and has
        // no program file to compare them with.
        out.append(QByteArray(16, '\0'));
        text(version);
        u32(quint32(optionCount < 0 ? options.size() : optionCount));
        for (const QString &option : options)
            text(option);
        // Each text is followed by a two-byte zero, so it takes one unit more than its length. The
        // default texts "", "pong" and "Pong" make 1 + 5 + 5 = 11.
        quint32 chars = 0;
        for (const QString &t : texts)
            chars += quint32(t.size()) + 1;
        // Number of texts, characters in total and number of records stand together ahead of the
        // tables, so a load can hold them against each other before it reads any table. The rows
        // expecting "impossible sizes" aim at these three.
        u32(quint32(texts.size()));
        u32(chars);
        u32(quint32(records.size()));
        // Offsets count UTF-16 units from the start of the character block and must step exactly
        // as the sum above did: the default texts begin at 0, 1 and 6.
        quint32 offset = 0;
        for (const QString &t : texts) {
            u32(offset);
            offset += quint32(t.size()) + 1;
        }
        for (const QList<quint32> &refs : records) {
            for (quint32 ref : refs)
                u32(ref);
            // The four bytes that close a record hold its status, ROM check and flags, all zero
            // here. With eight references of four bytes a record is 36 bytes long.
            out.append(QByteArray(4, '\0'));
        }
        // The characters come last, in the order of the offset table. The closing zero must be
        // written for the empty text too, or each later offset would be one unit too high.
        for (const QString &t : texts) {
            out.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
            out.append(QByteArray(2, '\0'));
        }
        return out;
    }
};

// Feeds the document in one piece and hands over the machines once finish() has accepted it. A
// failure gives an empty list, the same as a document without machines, so the caller passes in
// the reader and can ask it for error() or build() afterwards.
std::vector<MachineInfo> readWhole(const QByteArray &xml, ListXmlReader &reader)
{
    if (!reader.feed(xml.constData(), xml.size()) || !reader.finish())
        return {};
    return reader.takeMachines();
}

} // namespace

// Each private slot is a test; one whose name ends in _data fills a table, and QTest runs its
// namesake once per row. The class has no fields, so tests pass nothing to each other. Those that
// write a store or details file first make a ScratchHome and take their program path from it, and
// a new test that saves must do the same.
class TestListXml : public QObject
{
    Q_OBJECT

private slots:
    void readsRunnableMachinesOnly()
    {
        // The reader outlives the call because its error and build text are asked for after the
        // machines have been taken out of it.
        ListXmlReader reader;
        const std::vector<MachineInfo> machines = readWhole(sample, reader);
        QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
        QCOMPARE(reader.build(), QStringLiteral("0.251 (unknown)"));
        // Six machine elements went in. The two marked runnable="no" are gone, and neogeo stays
        // although it is a BIOS, marked as such.
        QCOMPARE(machines.size(), size_t(4));
        QCOMPARE(machines[0].name, QStringLiteral("neogeo"));
        QVERIFY(machines[0].isBios);
        const MachineInfo &pacman = machines[2];
        // The document spells this with &amp; &lt; and &gt;, so the comparison also shows that
        // entities are decoded within a text and that the pieces around them are joined without
        // loss.
        QCOMPARE(pacman.description, QStringLiteral("Pac-Man (Midway) & <friends>"));
        QCOMPARE(pacman.year, QStringLiteral("1980"));
        QCOMPARE(pacman.manufacturer, QStringLiteral("Namco (Midway license)"));
        QCOMPARE(pacman.cloneOf, QStringLiteral("puckman"));
        QCOMPARE(pacman.romOf, QStringLiteral("puckman"));
        QCOMPARE(pacman.sourceFile, QStringLiteral("pacman/pacman.cpp"));
        // Taken from the status attribute of the driver element. pacman is the one machine in the
        // sample whose driver is not "good", so a reader stuck on a default would show here.
        QCOMPARE(pacman.status, MachineInfo::Status::Imperfect);
        QVERIFY(pacman.needsFiles);
        QVERIFY(!machines[3].needsFiles); // pong has no ROMs
        // A machine without a <display> shows nothing on a screen: fruit machines.
        QVERIFY(!machines[1].noScreen);
        QVERIFY(machines[3].noScreen);
    }

    void chunkingDoesNotMatter()
    {
        // Bytes arrive in whatever pieces the pipe gives, splitting names and
        // multi-byte characters.
        QByteArray xml = sample;
        // The ö takes two bytes and the dash three in UTF-8, so the small steps below are sure to
        // cut through a character. The name attribute "pong" is in lower case and stays as it was.
        xml.replace("Pong (Rev E)", "Pöng (Rev E) \xE2\x80\x94");
        ListXmlReader whole;
        const std::vector<MachineInfo> expected = readWhole(xml, whole);
        // Steps of 1 split every tag and character, 3 and 7 drift across the boundaries at
        // changing places, and 4096 is more than the whole document, which then arrives in one
        // call.
        for (int step : {1, 3, 7, 4096}) {
            ListXmlReader reader;
            for (qsizetype i = 0; i < xml.size(); i += step)
                QVERIFY(reader.feed(xml.constData() + i, std::min<qsizetype>(step, xml.size() - i)));
            // finish() comes after the last piece: until then the reader cannot tell a document
            // cut short from one whose next bytes are still on their way.
            QVERIFY(reader.finish());
            const std::vector<MachineInfo> got = reader.takeMachines();
            QCOMPARE(got.size(), expected.size());
            QCOMPARE(got[3].description, QStringLiteral("Pöng (Rev E) \u2014 [TTL]"));
        }
    }

    void badInput_data()
    {
        // A row is one document and what must come of it. With -1 for the machines the text must
        // occur in the reader's error; otherwise the error column is unused and the last number
        // must equal skippedCount().
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("machines");     // -1: the reader fails
        QTest::addColumn<QString>("errorPart");
        QTest::addColumn<int>("leftOut");      // machines whose name the emulator cannot be given

        // Cuts inside the opening tag of pong, when neogeo, puckman and pacman are already
        // complete. The reader must still fail, or a list cut short would pass for a whole one.
        QTest::newRow("cut off mid-way") << sample.left(sample.indexOf("pong")) << -1 << "ends early" << 0;
        // Takes away `</mame>` and its line end, eight bytes. Each machine is complete, so the
        // missing root end is the sole sign that the output broke off.
        QTest::newRow("cut off before the root closes") << sample.left(sample.size() - 8) << -1 << "ends early" << 0;
        QTest::newRow("empty output") << QByteArray() << -1 << "ends early" << 0;
        // The literal is split after \xfe because the "a" that follows is itself a hexadecimal
        // digit and would be read as part of the escape.
        QTest::newRow("invalid UTF-8") << QByteArray(sample).replace("Atari", "At\xff\xfe" "ari") << -1 << "malformed at line" << 0;
        QTest::newRow("not XML") << QByteArray("Error: unknown option: -listxml\n") << -1 << "malformed" << 0;
        QTest::newRow("older game element")
            << QByteArray("<mame><game name=\"robby\"><description>Robby Roto</description>"
                          "<year>1981</year><manufacturer>Bally Midway</manufacturer></game></mame>")
            << 1 << "" << 0;
        // The first machine has no description and is kept under its name. The second has a
        // description but no name, and without a name nothing could be launched, so it is left out
        // and counted.
        QTest::newRow("missing fields")
            << QByteArray("<mame><machine name=\"bare\"/><machine><description>No name</description></machine></mame>")
            << 1 << "" << 1;
        // The first name has 17 letters, a to q, and is left out rather than shortened, since a
        // shortened name would be that of another machine. The second, a to p, has exactly 16 and
        // is kept.
        QTest::newRow("name over 16 characters")
            << QByteArray("<mame><machine name=\"abcdefghijklmnopq\"><description>x</description></machine>"
                          "<machine name=\"abcdefghijklmnop\"><description>y</description></machine></mame>")
            << 1 << "" << 1;
        QTest::newRow("10,000-character description")
            << (QByteArray("<mame><machine name=\"long\"><description>") + QByteArray(10000, 'd')
                + "</description></machine></mame>")
            << 1 << "" << 0;
        // Text between tags may run past 1 MiB because it can be cut while it arrives. A single
        // tag of that length is refused instead, as the rows further down show.
        QTest::newRow("3 MiB description, cut as it comes")
            << (QByteArray("<mame><machine name=\"long\"><description>") + QByteArray(3 << 20, 'd')
                + "</description></machine></mame>")
            << 1 << "" << 0;
        // A name goes to the emulator as an argument and into Quarnel's
        // line-based files: only short, lower-case, plain names are taken.
        QTest::newRow("a name read as an option")
            << QByteArray("<mame><machine name=\"-verifyroms\"/><machine name=\"pong\"/></mame>") << 1 << "" << 1;
        // XML turns the raw line end in "x\ny" into a blank while reading the attribute, but the
        // tab and line ends written as &#9; &#13; and &#10; reach the reader as they are. Both
        // kinds are left out, as is the leading blank of " pong": five of six.
        QTest::newRow("names with blanks and line ends")
            << QByteArray("<mame><machine name=\"a b\"/><machine name=\"a&#9;b\"/><machine name=\"c&#13;&#10;d\"/>"
                          "<machine name=\"x\ny\"/><machine name=\" pong\"/><machine name=\"pong\"/></mame>")
            << 1 << "" << 5;
        // Capitals, a letter outside ASCII, a dot and a slash each cost a machine its place, four
        // in all. Digits and the underscore are allowed, so sf2_ce1 is the one kept.
        QTest::newRow("names in capitals, other letters, dots and slashes")
            << QByteArray("<mame><machine name=\"PacMan\"/><machine name=\"p\xc3\xa4\"/><machine name=\"a.b\"/>"
                          "<machine name=\"../x\"/><machine name=\"sf2_ce1\"/></mame>")
            << 1 << "" << 4;
        // Overlong fields other than the name do not cost a machine its place. badInput() then
        // checks that each text has been brought within MachineTable::MaxText.
        QTest::newRow("references and source file past what is kept")
            << QByteArray("<mame><machine name=\"a\" cloneof=\"" + QByteArray(17, 'c') + "\" romof=\""
                          + QByteArray(1000, 'r') + "\" sampleof=\"" + QByteArray(17, 's') + "\" sourcefile=\""
                          + QByteArray(5000, 'f') + "\"><year>" + QByteArray(100, '1') + "</year><manufacturer>"
                          + QByteArray(1000, 'm') + "</manufacturer></machine></mame>")
            << 1 << "" << 0;
        // An emulator that writes without end is stopped, never followed.
        QTest::newRow("an attribute without end")
            << QByteArray("<mame><machine name=\"a\" sourcefile=\"" + QByteArray(3 << 20, 'f')) << -1
            << "longer than 1 MiB" << 0;
        // Here the tag does close and another machine follows, unlike the row above: the limit is
        // on the length of the tag, not on whether its end ever comes.
        QTest::newRow("a whole tag just over 1 MiB")
            << QByteArray("<mame><machine name=\"a\" sourcefile=\"" + QByteArray((1 << 20) + 1, 'f')
                          + "\"/><machine name=\"b\"/></mame>")
            << -1 << "longer than 1 MiB" << 0;
        // Built once and used by two rows, one exactly at the limit and one a single machine over
        // it. The longest name, an m and six digits, is well under 16 characters, so none is left
        // out for its name.
        QByteArray many("<mame>");
        for (int i = 0; i < ListXmlReader::MaxMachines; ++i)
            many += "<machine name=\"m" + QByteArray::number(i) + "\"/>";
        QTest::newRow("200,000 machines") << many + "</mame>" << ListXmlReader::MaxMachines << "" << 0;
        QTest::newRow("more than 200,000 machines")
            << many + "<machine name=\"more\"/></mame>" << -1 << "more than 200,000 machines" << 0;
    }

    // Runs one document through a new reader. Failing rows end at the error text; the others go on
    // to check what every accepted list promises, whatever was in the document.
    void badInput()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, machines);
        QFETCH(QString, errorPart);
        QFETCH(int, leftOut);
        ListXmlReader reader;
        // && keeps finish() from being called once feed() has refused the bytes, so the error
        // tested below is the first one met.
        const bool ok = reader.feed(xml.constData(), xml.size()) && reader.finish();
        if (machines < 0) {
            QVERIFY(!ok);
            QVERIFY2(reader.error().contains(errorPart), qPrintable(reader.error()));
            return;
        }
        QVERIFY2(ok, qPrintable(reader.error()));
        const std::vector<MachineInfo> got = reader.takeMachines();
        // Must stand before the look at got[0]: each accepting row expects at least one machine,
        // so a list of the right size is not empty.
        QCOMPARE(int(got.size()), machines);
        QVERIFY(!got[0].description.isEmpty()); // a bare machine is titled by its name
        QVERIFY(got[0].description.size() <= ListXmlReader::MaxDescription);
        QVERIFY(got[0].name.size() <= ListXmlReader::MaxName);
        QCOMPARE(reader.skippedCount(), leftOut);
        // Every text within what the store keeps of it.
        for (const MachineInfo &m : got) {
            QVERIFY2(MachineTable::isPlainName(m.name), qPrintable(m.name));
            // The counter walks MachineTable::MaxText in step with the list of fields below, so
            // the two must keep the same order. Swapping two fields here would hold a text against
            // another field's limit.
            int field = 0;
            for (const QString *text : {&m.name, &m.description, &m.year, &m.manufacturer, &m.cloneOf, &m.romOf,
                                        &m.sourceFile, &m.sampleOf})
                QVERIFY(text->size() <= MachineTable::MaxText[field++]);
        }
    }

    void storeRoundTrip()
    {
        // Made before anything is saved, so that the store is written and read within the scratch
        // home.
        ScratchHome box;
        ListXmlReader reader;
        CatalogueStore::Catalogue catalogue;
        // The program's path has a blank in it, and the store's file is found again from this path
        // alone.
        catalogue.program = box.path("my emu/mame");
        catalogue.stamp = {1234, 5678};
        catalogue.version = QStringLiteral("0.251 (unknown)");
        catalogue.options = {QStringLiteral("rompath"), QStringLiteral("mouse")};
        catalogue.paths = {QStringLiteral("/home/me/roms;/usr/share/games/mame/roms"), QStringLiteral("/s"),
                           QStringLiteral("/home/me/.mame/snap"), QStringLiteral("%g/%i")};
        catalogue.machines = readWhole(sample, reader);
        // A value other than the default, given to puckman alone. Without it a store that lost the
        // ROM check would come back equal and pass.
        catalogue.machines[1].romCheck = MachineInfo::RomCheck::Incomplete;
        QVERIFY(CatalogueStore::save(catalogue).isEmpty());
        // In Qt's permission flags 0x0077 covers read, write and execute for group and others. The
        // result must be zero: the cache folder is for its owner alone.
        QCOMPARE(QFileInfo(CatalogueStore::cacheDir()).permissions() & 0x0077, QFileDevice::Permissions());

        const CatalogueStore::Loaded loaded = CatalogueStore::load(catalogue.program);
        QVERIFY2(loaded.catalogue, qPrintable(loaded.problem));
        const CatalogueStore::Catalogue back = loaded.catalogue->toCatalogue();
        QCOMPARE(back.stamp, catalogue.stamp);
        QCOMPARE(back.version, catalogue.version);
        QCOMPARE(back.options, catalogue.options);
        QCOMPARE(back.paths, catalogue.paths);
        // The header alone, for those that need no machine.
        const CatalogueStore::Loaded header = CatalogueStore::loadHeader(catalogue.program);
        QVERIFY2(header.catalogue, qPrintable(header.problem));
        // The header must carry the stamp and the folders by itself, while the machine count stays
        // 0 to show that the list was not loaded along with it.
        QCOMPARE(header.catalogue->stamp, catalogue.stamp);
        QCOMPARE(header.catalogue->paths, catalogue.paths);
        QCOMPARE(header.catalogue->machines.count(), 0);
        // The title order comes stored, as the list would sort it: Neo-Geo,
        // Pac-Man, Pong, Puck Man.
        const std::span<const int> order = loaded.catalogue->titleOrder.entries();
        // Entries count from 1 where the machine vector counts from 0: entry 1 is Neo-Geo, 3
        // Pac-Man, 4 Pong and 2 Puck Man.
        QCOMPARE(std::vector<int>(order.begin(), order.end()), (std::vector<int>{1, 3, 4, 2}));
        QVERIFY(loaded.catalogue->titleOrder.isInPlace());
        // Off a 4-byte boundary it is copied, to the same entries.
        QByteArray shifted(2, '\0');
        for (const int entry : order)
            shifted.append(reinterpret_cast<const char *>(&entry), 4);
        // The two bytes in front push the entries off the 4-byte boundary that reading them as int
        // in place would need. The entries must then be copied, and isInPlace() tells which way
        // was taken.
        const StoredOrder copied(nullptr, shifted.constData() + 2, order.size());
        QVERIFY(!copied.isInPlace());
        QVERIFY(std::ranges::equal(copied.entries(), order));
        GameTable table(loaded.catalogue->machines);
        table.setStoredTitleOrder(loaded.catalogue->titleOrder);
        // The index is a temporary and gone at the end of this line, yet the span is read on the
        // next. That holds because the order served is the stored one, which outlives the index.
        const std::span<const int> served = GameFilter::Index(table).titleOrder();
        QVERIFY(std::equal(served.begin(), served.end(), order.begin(), order.end()));
        // A machine twice in it is a damaged store, not a list with a row missing.
        QByteArray bytes = CatalogueStore::serialize(catalogue);
        // The title order closes the store, so the last four bytes are its last entry. Writing 1
        // there turns {1, 3, 4, 2} into {1, 3, 4, 1}: Neo-Geo twice and Puck Man nowhere, with
        // each number still in range.
        qToLittleEndian<quint32>(1, bytes.data() + bytes.size() - 4);
        QVERIFY(CatalogueStore::deserialize(bytes).problem.contains("title order is damaged"));
        // The sizes are compared first, since the loop below reads both lists by the same index.
        QCOMPARE(back.machines.size(), catalogue.machines.size());
        for (size_t i = 0; i < back.machines.size(); ++i) {
            const MachineInfo &a = back.machines[i];
            const MachineInfo &b = catalogue.machines[i];
            QCOMPARE(a.name, b.name);
            QCOMPARE(a.description, b.description);
            QCOMPARE(a.year, b.year);
            QCOMPARE(a.manufacturer, b.manufacturer);
            QCOMPARE(a.cloneOf, b.cloneOf);
            QCOMPARE(a.romOf, b.romOf);
            QCOMPARE(a.sourceFile, b.sourceFile);
            QCOMPARE(a.sampleOf, b.sampleOf);
            QCOMPARE(a.status, b.status);
            QCOMPARE(a.romCheck, b.romCheck);
            QCOMPARE(a.isBios, b.isBios);
            QCOMPARE(a.isMechanical, b.isMechanical);
            QCOMPARE(a.needsFiles, b.needsFiles);
            QCOMPARE(a.noScreen, b.noScreen);
        }
        // Another emulator's catalogue is its own file.
        QVERIFY(CatalogueStore::pathFor(catalogue.program) != CatalogueStore::pathFor(box.path("other/mame")));
        QVERIFY(!CatalogueStore::exists(box.path("other/mame")));
    }

    void loadedMachinesOutliveTheirBytesAndMarksStayApart()
    {
        ListXmlReader reader;
        CatalogueStore::Catalogue catalogue;
        catalogue.program = QStringLiteral("/usr/games/mame");
        catalogue.machines = readWhole(sample, reader);
        QVERIFY(catalogue.machines.size() >= 2);

        // The machines are served from the bytes they were read from: a copy of
        // the table keeps them alive after the bytes and the result are gone.
        MachineTable machines;
        {
            QByteArray bytes = CatalogueStore::serialize(catalogue);
            CatalogueStore::Loaded loaded = CatalogueStore::deserialize(bytes);
            QVERIFY(loaded.catalogue);
            machines = loaded.catalogue->machines;
            // A table holding bare pointers into these bytes would read 0xff from here on. One
            // that shares the QByteArray is untouched, because fill() gives this variable a buffer
            // of its own before writing.
            bytes.fill('\xff');
        }
        GameTable table(machines);
        QCOMPARE(table.count(), int(catalogue.machines.size()));
        for (int i = 0; i < machines.count(); ++i) {
            QCOMPARE(machines.name(i), catalogue.machines[size_t(i)].name);
            // The two count differently: machine i of the MachineTable is entry i + 1 of the
            // GameTable.
            QCOMPARE(table.title(i + 1), catalogue.machines[size_t(i)].description);
        }
        // A mark set in one copy does not show in another.
        table.setRomCheck(1, MachineInfo::RomCheck::Missing);
        QCOMPARE(table.romCheck(1), MachineInfo::RomCheck::Missing);
        // Entry 1 of the table is machine 0 here. The GameTable was made from this very
        // MachineTable, so the mark would show if the two shared their ROM checks.
        QCOMPARE(machines.romCheck(0), MachineInfo::RomCheck::Unchecked);
        // Today's emulator's games have no fixed-width record to change.
        QVERIFY(std::as_const(table).at(1).Name.unpadded().isEmpty());
        // The table is not const here, so this picks the at() that would hand out a record for
        // changing, and it must throw. The const one above answers with an empty record instead.
        QVERIFY_THROWS_EXCEPTION(RuntimeError, table.at(1));
        // Entries run from 1 to count(), so count() + 1 is the first number past the end.
        QVERIFY_THROWS_EXCEPTION(RuntimeError, table.gameName(table.count() + 1));
    }

    void listKeptInTheEarlierLayoutIsReadAndStoredAgain()
    {
        ScratchHome box;
        // The earlier layout: the header, the texts each behind its length,
        // then the same records.
        auto u32 = [](QByteArray &out, quint32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
        auto text = [&](QByteArray &out, const QString &t) {
            u32(out, quint32(t.size()));
            out.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        };
        const QString program = box.path("emu/mame");
        QByteArray old("QNCAT\x01\r\n", 8);
        // Layout number 2. From the texts on it differs from CraftedStore: no total of characters,
        // no offset table and no closing zeros, each text simply stands behind its length.
        u32(old, 2);
        text(old, program);
        old.append(QByteArray(16, '\0')); // size and time of the program
        text(old, QStringLiteral("0.250"));
        u32(old, 1);
        text(old, QStringLiteral("rompath"));
        // The positions matter to the records below: 1 puckman, 2 Puck Man, 3 1980, 4 Namco, 5
        // pacman, 6 Pac-Man, 7 Midway, with 0 for the empty text.
        const QStringList texts{{}, "puckman", "Puck Man", "1980", "Namco", "pacman", "Pac-Man", "Midway"};
        u32(old, quint32(texts.size()));
        for (const QString &t : texts)
            text(old, t);
        u32(old, 2);
        // {5, 6, 3, 7, 1, 1, 0, 0} reads as pacman, Pac-Man, 1980, Midway, clone of puckman, ROMs
        // of puckman. Both records share text 3 for the year.
        for (const QList<quint32> &refs : {QList<quint32>{1, 2, 3, 4, 0, 0, 0, 0}, QList<quint32>{5, 6, 3, 7, 1, 1, 0, 0}}) {
            for (quint32 ref : refs)
                u32(old, ref);
            // The closing bytes of the first record are 1, 2 and 4, which must come back as status
            // Good, ROM check Incomplete and files needed. The second has 2, 0 and 4, and its
            // files are checked as needed too.
            old.append(refs[0] == 1 ? QByteArray("\x01\x02\x04\x00", 4) : QByteArray("\x02\x00\x04\x00", 4));
        }
        // The file is written directly and not through save(), so the folder has to be made first.
        QVERIFY(CatalogueStore::ensureCacheDir(nullptr));
        const QString path = CatalogueStore::pathFor(program);
        writeFile(path, old);

        // The first round reads the earlier layout, the second the file that the first load wrote
        // in its place. Both must give the same list, so nothing may be lost in the conversion.
        for (int load = 1; load <= 2; ++load) {
            const CatalogueStore::Loaded loaded = CatalogueStore::load(program);
            QVERIFY2(loaded.catalogue, qPrintable(loaded.problem));
            const CatalogueStore::Stored &stored = *loaded.catalogue;
            QCOMPARE(stored.version, QStringLiteral("0.250"));
            QCOMPARE(stored.options, QStringList{"rompath"});
            QCOMPARE(stored.machines.count(), 2);
            QCOMPARE(stored.machines.name(0), u"puckman");
            QCOMPARE(stored.machines.description(1), u"Pac-Man");
            QCOMPARE(stored.machines.manufacturer(1), u"Midway");
            QCOMPARE(stored.machines.cloneOf(1), u"puckman");
            QCOMPARE(stored.machines.romOf(0), u"");
            QCOMPARE(stored.machines.status(0), MachineInfo::Status::Good);
            QCOMPARE(stored.machines.romCheck(0), MachineInfo::RomCheck::Incomplete);
            QVERIFY(stored.machines.needsFiles(1));
            // Stored again in today's layout at the first load.
            QCOMPARE(readFile(path).mid(8, 4), QByteArray("\x05\0\0\0", 4));
        }
    }

    void damagedStoreIsRefused()
    {
        ListXmlReader reader;
        CatalogueStore::Catalogue catalogue;
        catalogue.program = QStringLiteral("/usr/games/mame");
        catalogue.machines = readWhole(sample, reader);
        // Made once and copied for each damage. It must load unharmed first, or the refusals below
        // would prove nothing.
        const QByteArray good = CatalogueStore::serialize(catalogue);
        QVERIFY(CatalogueStore::deserialize(good).catalogue);
        // Every cut, and a flipped byte everywhere: a problem, never a crash.
        for (qsizetype cut = 0; cut < good.size(); ++cut)
            QVERIFY(!CatalogueStore::deserialize(QByteArrayView(good).first(cut)).catalogue);
        for (qsizetype at = 0; at < good.size(); ++at) {
            QByteArray bad = good;
            bad[at] = char(bad[at] ^ 0xff);
            const CatalogueStore::Loaded loaded = CatalogueStore::deserialize(bad);
            // Either outcome is allowed, since a flipped byte in a title merely gives another
            // title that nothing can tell from the right one. What may not happen is a refusal
            // without a word about why.
            QVERIFY(loaded.catalogue || !loaded.problem.isEmpty());
        }
        // One byte too many is refused as well: the sizes in the header must account for the whole
        // length, not just fit within it.
        QVERIFY(!CatalogueStore::deserialize(good + "x").catalogue);
    }

    // The writer may add a spare empty text to put the title order on a
    // 4-byte boundary; a list whose every text is distinct has no room for it
    // and must still load. Program names of each length move that boundary.
    void listsWhoseEveryTextIsDistinctLoad()
    {
        // No machine at all is a case of its own: there are no texts from any field and the title
        // order is empty, yet the store must load.
        for (int machines = 0; machines <= 2; ++machines) {
            // One character more moves all that follows by two bytes, so of the two names one
            // leaves the title order on a 4-byte boundary and the other beside it.
            for (const char *program : {"/m", "/mm"}) {
                CatalogueStore::Catalogue catalogue;
                catalogue.program = QString::fromLatin1(program);
                for (int i = 0; i < machines; ++i) {
                    MachineInfo m;
                    int field = 0;
                    // Gives machine 0 the texts t0x0 to t0x7 and machine 1 t1x0 to t1x7, so no
                    // text is shared and no field is empty. They are also short, lower-case and
                    // plain, as the name field requires.
                    for (QString *text : {&m.name, &m.description, &m.year, &m.manufacturer, &m.cloneOf, &m.romOf,
                                          &m.sourceFile, &m.sampleOf})
                        *text = QStringLiteral("t%1x%2").arg(i).arg(field++);
                    catalogue.machines.push_back(m);
                }
                const CatalogueStore::Loaded loaded = CatalogueStore::deserialize(CatalogueStore::serialize(catalogue));
                QVERIFY2(loaded.catalogue, qPrintable(QStringLiteral("%1 machines, %2: %3")
                                                          .arg(machines).arg(QLatin1String(program), loaded.problem)));
                QCOMPARE(loaded.catalogue->machines.count(), machines);
            }
        }
    }

    void overlongFieldsAreStoredWithinWhatALoadTakes()
    {
        // Three machines with a mebibyte in every field once made a store of
        // more than a gigabyte that no load would take.
        CatalogueStore::Catalogue catalogue;
        catalogue.program = QStringLiteral("/usr/games/mame");
        catalogue.version = QString(1000, u'v');
        // More options than a load accepts, and the one added after them is longer than an option
        // may be. The writer has to leave some out, since a header with either is refused when
        // read.
        for (int i = 0; i < 5000; ++i)
            catalogue.options.append(QStringLiteral("option%1").arg(i));
        catalogue.options.append(QString(100, u'o'));
        // A QString is shared until changed, so the seven fields of three machines point at one
        // buffer in memory. Written out uncut they would be 21 texts of 2 MiB each.
        const QString huge(1 << 20, u'x');
        for (const char *name : {"a", "b", "c"}) {
            MachineInfo m;
            m.name = QString::fromLatin1(name);
            m.description = m.year = m.manufacturer = m.cloneOf = m.romOf = m.sourceFile = m.sampleOf = huge;
            catalogue.machines.push_back(m);
        }
        const QByteArray bytes = CatalogueStore::serialize(catalogue);
        // The bound is far above three machines' worth of cut fields and options, and far below a
        // single uncut text, so it fails as soon as one field slips through whole.
        QVERIFY2(bytes.size() < 100 * 1024, QByteArray::number(bytes.size()));
        const CatalogueStore::Loaded loaded = CatalogueStore::deserialize(bytes);
        QVERIFY2(loaded.catalogue, qPrintable(loaded.problem));
        const MachineTable &back = loaded.catalogue->machines;
        QCOMPARE(back.count(), 3);
        // Not just short enough but the beginning of the text: a cut must keep the first
        // MaxDescription characters.
        QCOMPARE(back.description(2), QStringView(huge).left(MachineTable::MaxDescription));
        QCOMPARE(back.year(2).size(), MachineTable::MaxYear);
        QCOMPARE(back.manufacturer(2).size(), MachineTable::MaxManufacturer);
        QCOMPARE(back.cloneOf(2).size(), MachineTable::MaxName);
        QCOMPARE(back.sourceFile(2).size(), MachineTable::MaxSourceFile);
        QVERIFY(loaded.catalogue->options.size() < catalogue.options.size());
        // The list must be shortened from its far end, so the first options stay in place.
        QVERIFY(loaded.catalogue->options.startsWith(QStringLiteral("option0")));
        QVERIFY(loaded.catalogue->version.size() < catalogue.version.size());
    }

    void hostileStoreIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const CraftedStore good;
        // Each row changes one thing in a copy of this store. As the untouched one loads, a
        // refusal can be laid to that one change.
        QVERIFY(CatalogueStore::deserialize(good.bytes()).catalogue);

        CraftedStore s = good;
        s.options = QStringList(5000, QString());
        QTest::newRow("more options than any emulator has") << s.bytes() << "header is damaged";
        s = good;
        s.options.clear();
        // No option follows the announced 1,073,741,824. The count has to be refused as a number,
        // before any room is made for that many strings.
        s.optionCount = 0x40000000;
        QTest::newRow("a billion options announced") << s.bytes() << "header is damaged";
        s = good;
        s.program = QString(5000, u'p');
        QTest::newRow("a program path longer than any") << s.bytes() << "header is damaged";
        s = good;
        s.version = QString(300, u'v');
        QTest::newRow("a long version") << s.bytes() << "header is damaged";
        s = good;
        s.options = {QString(65, u'o')};
        QTest::newRow("a long option") << s.bytes() << "header is damaged";
        s = good;
        // Becomes text 3, and the next line makes it the description. It is one character longer
        // than the longest field, so it is refused in the text table before any record is looked
        // at.
        s.texts.append(QString(MachineTable::MaxDescription + 1, u'd'));
        s.records[0][1] = 3;
        QTest::newRow("a text longer than any field") << s.bytes() << "text table is damaged";
        s = good;
        // Short enough for the text table, which knows just the longest field. The year is
        // reference 2, and the fault shows once the record ties this text to that field.
        s.texts.append(QString(MachineTable::MaxYear + 1, u'1'));
        s.records[0][2] = 3;
        QTest::newRow("a year longer than its field") << s.bytes() << "damaged record";
        s = good;
        // Text 1 is the name of the one record. Names are checked on loading as well as in the XML
        // reader, because a store's bytes need not have come from the writer.
        s.texts[1] = QStringLiteral("-verifyroms");
        QTest::newRow("a name read as an option") << s.bytes() << "no valid name";
        s = good;
        s.texts[1] = QStringLiteral("c\r\nd");
        QTest::newRow("a name with a line end") << s.bytes() << "no valid name";
        s = good;
        // Makes 23 texts for one record, which can refer to eight at most.
        for (int i = 0; i < 20; ++i)
            s.texts.append(QString::number(i));
        QTest::newRow("more texts than the records can use") << s.bytes() << "impossible sizes";
        s = good;
        // One record repeated, each naming the same machine. The count alone, one over the limit,
        // is what must be refused.
        s.records = QList<QList<quint32>>(MachineTable::MaxMachines + 1, good.records[0]);
        QTest::newRow("more machines than a list holds") << s.bytes() << "impossible sizes";
    }

    void hostileStoreIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const CatalogueStore::Loaded loaded = CatalogueStore::deserialize(bytes);
        // Both are checked: no catalogue may be handed out, and the problem must be the one meant,
        // so that a row cannot pass by failing at something else.
        QVERIFY(!loaded.catalogue);
        QVERIFY2(loaded.problem.contains(problem), qPrintable(loaded.problem));
    }

    void aStoreChangedUnderTheShownListIsNotReadAgain_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("cut short in place") << true;
        QTest::newRow("copied over in place") << false;
    }

    void aStoreChangedUnderTheShownListIsNotReadAgain()
    {
        // The list is served from the loaded bytes while it is shown: a file
        // changed under it (same inode, as cp and truncate leave it) must not
        // reach it.
        QFETCH(bool, cut);
        ScratchHome box;
        ListXmlReader reader;
        CatalogueStore::Catalogue catalogue;
        catalogue.program = box.path("emu/mame");
        catalogue.machines = readWhole(sample, reader);
        QVERIFY(CatalogueStore::save(catalogue).isEmpty());
        const CatalogueStore::Loaded loaded = CatalogueStore::load(catalogue.program);
        QVERIFY2(loaded.catalogue, qPrintable(loaded.problem));

        QFile file(CatalogueStore::pathFor(catalogue.program));
        const qint64 size = file.size();
        QVERIFY(file.open(QIODevice::ReadWrite)); // not Truncate: the same file
        if (cut) {
            // Were the list read through a mapping of the file, touching a page past the new end
            // would kill the process. This row would then fail by a crash and not by a comparison.
            QVERIFY(file.resize(0));
        } else {
            // Overwrites each byte and then doubles the length, so both the old contents and the
            // old size are gone from the file while the loaded list is still in use.
            QVERIFY(file.write(QByteArray(size, '\xff')) == size);
            QVERIFY(file.resize(size * 2));
        }
        file.close();

        const MachineTable &machines = loaded.catalogue->machines;
        QCOMPARE(machines.count(), int(catalogue.machines.size()));
        for (int i = 0; i < machines.count(); ++i) {
            // info() is called after the file has changed, so texts fetched late from the file
            // would show the damage here.
            const MachineInfo got = machines.info(i);
            QCOMPARE(got.name, catalogue.machines[size_t(i)].name);
            QCOMPARE(got.description, catalogue.machines[size_t(i)].description);
            QCOMPARE(got.sourceFile, catalogue.machines[size_t(i)].sourceFile);
        }
    }

    void detailsOfEachMachine()
    {
        // One machine with much to tell and one with little. Each repeated element in sf2 is there
        // for a rule checked below: two equal Z80s, two players with different sticks, a ROM never
        // dumped, a chip without a clock and a screen without a size.
        const QByteArray xml =
            "<mame build=\"0.251\">\n"
            "<machine name=\"sf2\" sourcefile=\"capcom/cps1.cpp\">\n"
            " <description>Street Fighter II</description>\n"
            " <rom name=\"a\" size=\"131072\"/><rom name=\"b\" size=\"65536\"/>"
            " <rom name=\"c\" size=\"512\" status=\"nodump\"/>\n"
            " <disk name=\"d\" sha1=\"0\"/><sample name=\"s1\"/><sample name=\"s2\"/>\n"
            " <chip type=\"cpu\" tag=\"maincpu\" name=\"Motorola MC68000\" clock=\"10000000\"/>\n"
            " <chip type=\"cpu\" tag=\"sub\" name=\"Zilog Z80\" clock=\"3579545\"/>\n"
            " <chip type=\"cpu\" tag=\"sub2\" name=\"Zilog Z80\" clock=\"3579545\"/>\n"
            " <chip type=\"audio\" tag=\"oki\" name=\"OKI MSM6295 ADPCM\" clock=\"1000000\"/>\n"
            " <chip type=\"audio\" tag=\"mono\" name=\"Speaker\"/>\n"
            " <display tag=\"screen\" type=\"raster\" rotate=\"0\" width=\"384\" height=\"224\" refresh=\"59.637405\"/>\n"
            " <display tag=\"vec\" type=\"vector\" rotate=\"270\" refresh=\"40\"/>\n"
            " <input players=\"2\" coins=\"3\">\n"
            "  <control type=\"joy\" player=\"1\" buttons=\"6\" ways=\"8\"/>\n"
            "  <control type=\"dial\" player=\"1\"/>\n"
            "  <control type=\"joy\" player=\"2\" buttons=\"7\" ways=\"4\"/>\n"
            " </input>\n"
            " <driver status=\"imperfect\" emulation=\"good\" savestate=\"supported\"/>\n"
            " <feature type=\"sound\" status=\"imperfect\"/><feature type=\"palette\" status=\"unemulated\"/>"
            " <feature type=\"timing\" status=\"imperfect\"/>\n"
            "</machine>\n"
            "<machine name=\"pong\"><description>Pong</description>"
            "<input players=\"2\"><control type=\"paddle\" player=\"1\"/></input></machine>\n"
            "</mame>\n";
        ListXmlReader reader;
        QVERIFY(reader.feed(xml.constData(), xml.size()) && reader.finish());
        // One encoded record per machine, in the order of the document; decode() turns a record
        // back into fields.
        const std::vector<QByteArray> records = reader.takeDetails();
        QCOMPARE(records.size(), size_t(2));
        const std::optional<MachineDetails> sf2 = MachineDetails::decode(records[0]);
        QVERIFY(sf2);
        QCOMPARE(sf2->emulation, u"good");
        QCOMPARE(sf2->sound, u"imperfect");
        // The feature called "palette" lands in the colour field. "timing" has no field of its own
        // and goes to otherFaults together with its status.
        QCOMPARE(sf2->colour, u"unemulated");
        QVERIFY(sf2->graphics.isEmpty());
        QCOMPARE(sf2->otherFaults, QStringList{"timing imperfect"});
        QCOMPARE(sf2->players, 2);
        QCOMPARE(sf2->coins, 3);
        // Describes what player 1 has: an 8-way stick, a dial and 6 buttons. Player 2's 4-way
        // stick with 7 buttons leaves no trace, and the buttons come after the controls as an item
        // of their own.
        QCOMPARE(sf2->controls, (QStringList{"joystick (8-way)", "dial", "6 buttons"}));
        // Rotation 0 is called horizontal and 270 vertical. The refresh is rounded to two places,
        // 59.637405 to 59.64 and 40 to 40.00, and the size is left out where the display gives
        // none.
        QCOMPARE(sf2->screens, (QStringList{QStringLiteral("raster, horizontal, 384 × 224, 59.64 Hz"),
                                             QStringLiteral("vector, vertical, 40.00 Hz")}));
        // The two Z80s differ in their tag but agree in name and clock, so they are counted as one
        // line. 3579545 Hz becomes 3.58 MHz, while 10000000 Hz is written as 10 without decimals.
        QCOMPARE(sf2->cpus, (QStringList{"Motorola MC68000, 10 MHz", QStringLiteral("2 × Zilog Z80, 3.58 MHz")}));
        QCOMPARE(sf2->soundChips, (QStringList{"OKI MSM6295 ADPCM, 1 MHz", "Speaker"}));
        QCOMPARE(sf2->romCount, 2);
        // 131072 + 65536 = 196608. The 512 bytes of the ROM marked "nodump" are in neither the
        // count nor the sum, since nobody can have that file.
        QCOMPARE(sf2->romBytes, 196608);
        QCOMPARE(sf2->diskCount, 1);
        QCOMPARE(sf2->sampleCount, 2);
        const std::optional<MachineDetails> pong = MachineDetails::decode(records[1]);
        QVERIFY(pong);
        QCOMPARE(pong->controls, QStringList{"paddle"});
        QCOMPARE(pong->romCount, 0);
        // Encoding what was decoded must give the same details again, so no field may be missing
        // from either direction.
        QCOMPARE(MachineDetails::decode(sf2->encode()), sf2);
    }

    void detailsAreReadOneMachineAtATimeFromTheirOwnFile()
    {
        ScratchHome box;
        const QString program = box.path("emu/mame");
        const CatalogueStore::ProgramStamp stamp{10, 20};
        std::vector<QByteArray> records;
        for (int i = 0; i < 3; ++i) {
            MachineDetails details;
            // Player counts of 1, 2 and 3 make each record recognisable, so a load that returns
            // its neighbour is noticed.
            details.players = i + 1;
            details.controls = {QStringLiteral("joystick (%1-way)").arg(i)};
            records.push_back(details.encode());
        }
        QVERIFY(DetailsStore::save(program, stamp, records).isEmpty());
        for (int i = 0; i < 3; ++i) {
            const DetailsStore::Read read = DetailsStore::load(program, stamp, 3, i);
            QVERIFY2(read.details, qPrintable(read.problem));
            QCOMPARE(read.details->players, i + 1);
        }
        // Another catalogue's details, or none at all: nothing, and nothing to complain of.
        for (const auto &[otherStamp, count] : {std::pair{CatalogueStore::ProgramStamp{10, 21}, 3},
                                                std::pair{stamp, 4}}) {
            // The stamp differs by one in the first pair and the number of machines in the second.
            // Either means that the details belong to another list, which is no damage, so the
            // problem stays empty.
            const DetailsStore::Read read = DetailsStore::load(program, otherStamp, count, 0);
            QVERIFY(!read.details && read.problem.isEmpty());
        }
        QVERIFY(!DetailsStore::load(box.path("other/mame"), stamp, 3, 0).details);
        // Records are numbered from 0, so with three of them number 3 is the first past the end.
        QVERIFY(!DetailsStore::load(program, stamp, 3, 3).details);

        // A damaged file: a problem for the status line, never a crash or a read past its end.
        const QByteArray good = readFile(DetailsStore::pathFor(program));
        // Asks for the last record, the one that any cut must harm, even a cut of a single byte.
        for (qsizetype cut = 0; cut < good.size(); ++cut) {
            writeFile(DetailsStore::pathFor(program), good.first(cut));
            QVERIFY(!DetailsStore::load(program, stamp, 3, 2).details);
        }
        QByteArray bad = good;
        // The position is fixed by the layout of the details file; a change to what stands before
        // the offsets moves it, and this line with it.
        bad[36] = '\xff'; // the second record's offset
        writeFile(DetailsStore::pathFor(program), bad);
        const DetailsStore::Read read = DetailsStore::load(program, stamp, 3, 1);
        QVERIFY(!read.details);
        QVERIFY(read.problem.contains(QStringLiteral("damaged")));
        // The literal "a\x1e" "b" is split because b is a hexadecimal digit and would be taken
        // into the escape.
        for (const QByteArray &junk : {QByteArray("x"), QByteArray(17, '\x1e'), QByteArray("a\x1e" "b")})
            QVERIFY(!MachineDetails::decode(junk));
    }

    void emulatorFolders_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("folders");
        // Expected folders are built from the home folder of whoever runs the test, so no fixed
        // path is assumed.
        const QString home = QDir::homePath();
        QTest::newRow("Debian's rompath")
            << "$HOME/mame/roms;/usr/local/share/games/mame/roms;/usr/share/games/mame/roms"
            << QStringList{home + "/mame/roms", "/usr/local/share/games/mame/roms", "/usr/share/games/mame/roms"};
        QTest::newRow("tilde and braces") << "~/a;${HOME}/b;~" << QStringList{home + "/a", home + "/b", home};
        // Parts without a leading slash are taken from the base folder "/emu" that
        // emulatorFolders() passes in. The quotes around a name with a blank are removed.
        QTest::newRow("relative to the emulator") << "roms;\"my roms\"" << QStringList{"/emu/roms", "/emu/my roms"};
        // $HOMER begins with $HOME and ~user with a tilde, yet neither is the home folder. They
        // stay as written and count as relative names.
        QTest::newRow("a name only starting like HOME") << "$HOMER/x;~user/y"
                                                        << QStringList{"/emu/$HOMER/x", "/emu/~user/y"};
        QTest::newRow("empty parts") << ";;" << QStringList{};
    }

    void emulatorFolders()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, folders);
        QCOMPARE(EmulatorConfig::folders(value, "/emu"), folders);
        // Kept with the catalogue already expanded, the folders come out the same.
        QCOMPARE(EmulatorConfig::folders(EmulatorConfig::expandHome(value), "/emu"), folders);
    }

    void emulatorPathsFromItsConfig()
    {
        // homepath and romsets are near misses: both resemble rompath, so settings have to be
        // matched by their whole name. The lines with # are headings to pass over.
        const QByteArray config = "#\n# CORE SEARCH PATH OPTIONS\n#\nhomepath                  .\n"
                                  "rompath                   $HOME/mame/roms;/usr/share/games/mame/roms\n"
                                  "romsets                   x\n"
                                  "samplepath                $HOME/mame/samples\n"
                                  "snapshot_directory        $HOME/.mame/snap\n"
                                  "snapname                  %g/%i\n";
        const EmulatorConfig::Paths paths = EmulatorConfig::fromShowConfig(config);
        const QString home = QDir::homePath();
        QCOMPARE(paths.romPath, home + "/mame/roms;/usr/share/games/mame/roms");
        QCOMPARE(paths.samplePath, home + "/mame/samples");
        QCOMPARE(paths.snapshotDirectory, home + "/.mame/snap");
        QCOMPARE(paths.snapName, u"%g/%i");
        // An emulator that does not know the option answers with an error text, which must give no
        // paths at all.
        QVERIFY(EmulatorConfig::fromShowConfig("Error: unknown option\n").isEmpty());

        // A setting longer than can be kept is refused, and says so; the others stay.
        const QByteArray longPath = "/roms/" + QByteArray(EmulatorConfig::MaxPathLength, 'r');
        QStringList refused;
        // The overlong rompath is put ahead of the good configuration. One refusal must be
        // reported, and the sample path after it must still be read.
        const EmulatorConfig::Paths kept =
            EmulatorConfig::fromShowConfig("rompath " + longPath + "\n" + config, &refused);
        QCOMPARE(kept.samplePath, home + "/mame/samples");
        QCOMPARE(refused.size(), 1);
        // The message has to name the setting and the length found, six characters for "/roms/"
        // more than the limit.
        QVERIFY2(refused[0].contains("rompath") && refused[0].contains(QString::number(longPath.size())),
                 qPrintable(refused[0]));
        refused.clear();
        EmulatorConfig::fromShowConfig(config, &refused);
        QCOMPARE(refused, QStringList());
    }

    void snapshotFileOfAMachine_data()
    {
        QTest::addColumn<QString>("snapName");
        QTest::addColumn<QString>("file");
        // %g stands for the machine and %i for a number that starts at 0000, so "%g/%i" for pacman
        // is its first picture in a folder of its own.
        QTest::newRow("the emulator's default") << "%g/%i" << "pacman/0000.png";
        QTest::newRow("unset") << "" << "pacman/0000.png";
        QTest::newRow("one file per machine") << "%g" << "pacman.png";
        QTest::newRow("a prefix") << "snap_%g_%i" << "snap_pacman_0000.png";
        // Without %g the name would be the same for each machine, so no file can be said to be
        // pacman's, and the answer is empty.
        QTest::newRow("no machine name") << "%i" << "";
        QTest::newRow("a time that cannot be known") << "%g/%d_%i" << "";
        // This and the absolute path below give no file, so a setting cannot lead to a picture
        // outside the snapshot folder.
        QTest::newRow("out of the folder") << "../%g" << "";
        QTest::newRow("absolute") << "/tmp/%g" << "";
    }

    void snapshotFileOfAMachine()
    {
        QFETCH(QString, snapName);
        QFETCH(QString, file);
        QCOMPARE(EmulatorConfig::snapshotFile(snapName, "pacman"), file);
    }

    void version_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text"); // empty: no version
        QTest::addColumn<bool>("current");
        // The rows around 0.84 mark the border: 0.84 itself speaks the current dialect, 0.83 does
        // not. 1.0 does as well, so the number before the dot has to be compared first.
        QTest::newRow("-version") << QByteArray("0.251 (unknown)") << "0.251 (unknown)" << true;
        QTest::newRow("-help") << QByteArray("MAME v0.251 (mame0251)\nCopyright\n") << "0.251 (mame0251)" << true;
        QTest::newRow("first with list XML") << QByteArray("0.84") << "0.84" << true;
        QTest::newRow("older") << QByteArray("0.83 (Oct 2004)") << "0.83 (Oct 2004)" << false;
        QTest::newRow("a 1.x") << QByteArray("1.0 (x)") << "1.0 (x)" << true;
        QTest::newRow("error text") << QByteArray("Error: unknown option: -version\n") << "" << false;
        QTest::newRow("nothing") << QByteArray() << "" << false;
    }

    void version()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(bool, current);
        const auto version = EmulatorDialect::parseVersion(answer);
        QCOMPARE(version ? version->text : QString(), text);
        // && gives false for an answer without a version, and the empty optional is never read.
        QCOMPARE(version && EmulatorDialect::speaksCurrentDialect(*version), current);
    }

    void currentLaunchLine_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("rom");
        QTest::addColumn<QString>("snap");
        QTest::addColumn<QString>("expected");
        // What Debian's 0.251 lists of the options that matter here.
        const QStringList debian = EmulatorDialect::parseOptions(
            "-rompath             path to ROM sets\n-samplepath          samples\n"
            "-snapshot_directory  snaps\n-autoframeskip       afs\n-mouse               m\n"
            "-joystick            j\n-switchres           s\n#\n# CORE\n#\n");
        // Debian's list has no triplebuffer, directdraw, scanlines, switchbpp or hwstretch, so
        // those old switches vanish from the line. An empty folder adds no option either.
        QTest::newRow("0.251, no folders")
            << debian << "" << "" << "/usr/games/mame pong -autoframeskip -noswitchres -mouse -joystick";
        // A single quote cannot stand inside single quotes in a shell. The quoted part is closed,
        // the quote is added within double quotes and the quoted part is opened again.
        QTest::newRow("0.251, folders with blanks and quotes")
            << debian << "/my roms" << "/it's snaps"
            << "/usr/games/mame pong -rompath '/my roms' -snapshot_directory '/it'\"'\"'s snaps'"
               " -autoframeskip -noswitchres -mouse -joystick";
        QTest::newRow("an emulator that lists every old switch")
            << QStringList{"autoframeskip", "triplebuffer", "directdraw", "scanlines", "switchres", "switchbpp",
                           "hwstretch", "mouse", "joystick"}
            << "" << ""
            << "/usr/games/mame pong -autoframeskip -notriplebuffer -nodirectdraw -noscanlines -noswitchres "
               "-noswitchbpp -hwstretch -mouse -joystick";
        // With no known options none of the old switches is passed on, but the ROM folder still
        // is.
        QTest::newRow("no usage list") << QStringList() << "/r" << "" << "/usr/games/mame pong -rompath /r";
    }

    void currentLaunchLine()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, rom);
        QFETCH(QString, snap);
        QFETCH(QString, expected);
        CommandLine::CurrentLaunch launch;
        launch.program = QStringLiteral("/usr/games/mame");
        launch.name = QStringLiteral("pong");
        launch.romPath = rom;
        launch.snapPath = snap;
        // The same old switches for each row, some with a blank in front as they may come. They
        // have to be trimmed and given their long names: -afs is -autoframeskip, -notb is
        // -notriplebuffer, -joy is -joystick. The part after "no" is what must occur in the
        // options.
        launch.oldSwitches = {" -afs", " -notb", " -nodd", " -nosl", " -noswitchres", " -noswitchbpp", "-hws",
                              "-mouse", "-joy"};
        launch.options = options;
        QCOMPARE(CommandLine::currentLaunchCommand(launch), expected);
    }

    void errorWords()
    {
        const QByteArray err = "error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n"
                               "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n"
                               "pacman.6e NOT FOUND (tried in pacman puckman)\n"
                               "Fatal error: Required files are missing, the machine cannot be run.\n";
        // The fatal line is moved to the front although it came last, and the lines about the
        // runtime folder and the sound card are left out, as they do not say why the game failed
        // to start.
        QCOMPARE(EmulatorDialect::errorWords(err),
                 QStringLiteral("Fatal error: Required files are missing, the machine cannot be run.\n"
                                "pacman.6e NOT FOUND (tried in pacman puckman)"));
        QByteArray many;
        for (int i = 0; i < 30; ++i)
            many += "rom" + QByteArray::number(i) + " NOT FOUND\n";
        QVERIFY(EmulatorDialect::errorWords(many).endsWith(QStringLiteral("(and 18 more lines)")));
    }
};

// Runs with a core application and no window system, so these tests need no display.
QTEST_GUILESS_MAIN(TestListXml)
#include "tst_listxml.moc"
