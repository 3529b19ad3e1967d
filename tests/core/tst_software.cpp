// Software lists: the hash file reader, its cache, each machine's lists as a
// refresh keeps them, the arguments a start passes, and the software history.
#include "Fixtures.h"

#include "core/catalogue/ListXmlReader.h"
#include "core/emulator/CommandLine.h"
#include "core/emulator/RefreshJob.h"
#include "core/software/ListSoftwareJob.h"
#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareHistory.h"
#include "core/software/SoftwareListReader.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Five entries, of which the reader keeps three: the last two have names with shell characters and
// are counted as refused. Many tests rest on this text, down to its tabs and line breaks. The raw
// string needs its own delimiter because $(reboot) is followed by a quote, which would end a plain
// raw literal there.
const QByteArray NesList = R"xml(<?xml version="1.0"?>
<!DOCTYPE softwarelist SYSTEM "softwarelist.dtd">
<softwarelist name="nes" description="Nintendo Entertainment System cartridges">
	<software name="smb">
		<description>Super Mario Bros. (Europe, rev. A)</description>
		<year>1987</year>
		<publisher>Nintendo</publisher>
		<part name="cart" interface="nes_cart">
			<dataarea name="prg" size="32768"><rom name="smb.prg" size="32768" crc="00000000"/></dataarea>
		</part>
	</software>
	<software name="smb1" cloneof="smb" supported="partial">
		<description>Super Mario Bros. (World)</description>
		<year>1985</year>
		<publisher>Nintendo</publisher>
		<part name="cart" interface="nes_cart"/>
	</software>
	<software name="zelda2" supported="no">
		<description>Zelda II &amp; more</description>
		<year>1988</year>
		<publisher>Nintendo</publisher>
		<part name="cart" interface="nes_cart"/>
	</software>
	<software name="a;touch x">
		<description>Shell words</description>
	</software>
	<software name="$(reboot)">
		<description>More shell words</description>
	</software>
</softwarelist>
)xml";

// Feeds the bytes in pieces of chunk, which must be above zero or the loop never advances. A
// failed parse gives an empty list rather than an error, so callers notice it at their first
// comparison of a name or a count.
SoftwareList readAll(const QByteArray &bytes, int chunk)
{
    SoftwareListReader reader;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        // The last piece is usually shorter: 20 bytes in chunks of 7 go in as 7, 7 and 6. The
        // template argument is spelled out because chunk is an int and the sizes are qsizetype.
        if (!reader.feed(bytes.constData() + at, std::min<qsizetype>(chunk, bytes.size() - at)))
            break;
    }
    // This also covers a feed that returned false, since the loop only stops there and leaves the
    // verdict to finish().
    if (!reader.finish())
        return {};
    std::vector<SoftwareList> lists = reader.takeLists();
    return lists.empty() ? SoftwareList() : std::move(lists.front());
}

} // namespace

// QTest runs each private slot as a test of its own, and a slot ending in _data supplies the rows
// for the one it is named after. The tests that touch the disk each make their own ScratchHome and
// share no state, so they can run alone or in any order. QVERIFY and QCOMPARE return from the slot
// when they fail, so later lines may rely on what earlier ones checked.
class TestSoftware : public QObject
{
    Q_OBJECT

private slots:
    void readsAList_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("a byte at a time") << 1;
        QTest::newRow("odd chunks") << 7;
        // One mebibyte is far more than the list holds, so this row is a single feed.
        QTest::newRow("whole") << (1 << 20);
    }
    // The result must not depend on where the input is cut. Pieces of one byte split every tag,
    // attribute and entity across feeds.
    void readsAList()
    {
        QFETCH(int, chunk);
        const SoftwareList list = readAll(NesList, chunk);
        QCOMPARE(list.name, QStringLiteral("nes"));
        QCOMPARE(list.description, QStringLiteral("Nintendo Entertainment System cartridges"));
        // The cast is there because QCOMPARE wants both sides of one type, and size() is not an
        // int.
        QCOMPARE(int(list.software.size()), 3);
        const Software &smb = list.software[0];
        QCOMPARE(smb.name, QStringLiteral("smb"));
        QCOMPARE(smb.description, QStringLiteral("Super Mario Bros. (Europe, rev. A)"));
        QCOMPARE(smb.year, QStringLiteral("1987"));
        QCOMPARE(smb.publisher, QStringLiteral("Nintendo"));
        // A part is kept as name=interface. The start argument tests write several parts in the
        // same form, with spaces between them.
        QCOMPARE(smb.parts, QStringLiteral("cart=nes_cart"));
        // The entry has no supported attribute at all, so a missing one has to count as Yes.
        QCOMPARE(smb.supported, Software::Supported::Yes);
        QCOMPARE(list.software[1].cloneOf, QStringLiteral("smb"));
        QCOMPARE(list.software[1].supported, Software::Supported::Partial);
        // The file has &amp;amp; here. In the row with one byte at a time the text arrives in
        // several pieces, and they have to be joined without losing any.
        QCOMPARE(list.software[2].description, QStringLiteral("Zelda II & more"));
        QCOMPARE(list.software[2].supported, Software::Supported::No);
        // Names the shell would act on never reach a command line.
        QCOMPARE(list.refused, 2);
        // Refused names are kept in file order. The extra parentheses keep the preprocessor from
        // taking the commas inside the braces as macro arguments.
        QCOMPARE(list.refusedNames, (QStringList{QStringLiteral("a;touch x"), QStringLiteral("$(reboot)")}));
    }

    void plainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("letters") << "smb" << true;
        QTest::newRow("digits and underscore") << "c64_cart2" << true;
        QTest::newRow("capitals") << "AB_12" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("quote") << "a'b" << false;
        QTest::newRow("semicolon") << "a;b" << false;
        QTest::newRow("dollar") << "$x" << false;
        // A leading dash would make the emulator take the name for an option.
        QTest::newRow("dash first") << "-listxml" << false;
        // A colon separates list, software and part in arguments such as nes:smb:flop1, so it
        // cannot be part of a name.
        QTest::newRow("colon") << "nes:smb" << false;
        QTest::newRow("slash") << "../x" << false;
        QTest::newRow("non-ASCII letter") << QStringLiteral("caf\u00e9") << false;
        // These two rows pin the limit: 32 characters is the longest name accepted and 33 is
        // refused.
        QTest::newRow("32 characters") << QString(32, u'a') << true;
        QTest::newRow("33 characters") << QString(33, u'a') << false;
    }
    void plainNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(SoftwareNames::isPlain(name), plain);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("cut off") << NesList.left(NesList.size() / 2) << "ends early";
        // The replaced text must match NesList exactly, line break and tab included. If the list
        // is laid out differently nothing is replaced, the file stays good and this row fails. The
        // new end tag does not match the open software element.
        QTest::newRow("damaged") << QByteArray(NesList).replace("</software>\n\t<software name=\"smb1\"", "</softwar>") << "not well-formed";
        QTest::newRow("not XML") << QByteArray("PK\x03\x04 this is a zip\n") << "not well-formed";
        QTest::newRow("empty") << QByteArray() << "ends early";
        // This one is sound XML, so the parser has no complaint. It must still be refused, for
        // want of a softwarelist element.
        QTest::newRow("another root") << QByteArray("<mame><machine name=\"x\"/></mame>") << "no software list";
    }
    // Goes through readFile() rather than feed(), so the wording checked is what a caller gets.
    // Only a fragment of the message is compared, which leaves the rest free to change, but these
    // fragments have to stay.
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        ScratchHome box;
        writeFile(box.path("nes.xml"), bytes);
        const SoftwareListReader::FileResult read = SoftwareListReader::readFile(box.path("nes.xml"));
        QVERIFY(!read.list);
        QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));
    }

    void refusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("huge") << "huge";
    }
    // The kind "missing" matches no branch, so nothing is made at the path. Opening a FIFO for
    // reading normally blocks until a writer comes, and none does here, so a reader that opened it
    // that way would hang the test instead of failing it.
    void refusesWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        ScratchHome box;
        const QString path = box.path("nes.xml");
        if (kind == "folder")
            QDir().mkpath(path);
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(native(path).constData(), 0600), 0);
        else if (kind == "huge") {
            writeFile(path, NesList);
            // One byte over the limit is the smallest size that has to be refused. The start of
            // the file is still a good list, so reading only the beginning is not enough to pass.
            QVERIFY(QFile(path).resize(SoftwareListReader::MaxFileBytes + 1)); // sparse
        }
        const SoftwareListReader::FileResult read = SoftwareListReader::readFile(path);
        QVERIFY(!read.list);
        QVERIFY(!read.problem.isEmpty());
    }

    void loadsFromTheCacheWhileTheFileIsUnchanged()
    {
        ScratchHome box;
        const QString hash = box.path("hash");
        QDir().mkpath(hash);
        writeFile(hash + "/nes.xml", NesList);

        // The hash folders come first, then the list's name, which is looked for as nes.xml inside
        // them. Nothing is cached yet, so this load must read the file and leave a cache behind.
        SoftwareCatalogue::ListLoad first = SoftwareCatalogue::loadList({hash}, "nes");
        QCOMPARE(first.source, SoftwareCatalogue::ListLoad::Source::File);
        QVERIFY(first.list);
        QVERIFY(QFileInfo::exists(SoftwareCatalogue::listCachePathFor(hash + "/nes.xml")));

        SoftwareCatalogue::ListLoad second = SoftwareCatalogue::loadList({hash}, "nes");
        QCOMPARE(second.source, SoftwareCatalogue::ListLoad::Source::Cache);
        QVERIFY(second.list);
        // The fields below are compared after a trip through the cache. The refused names must
        // make that trip too, or a cached list would report fewer problems than a fresh one.
        QCOMPARE(int(second.list->software.size()), 3);
        QCOMPARE(second.list->software[0].description, first.list->software[0].description);
        QCOMPARE(second.list->software[2].supported, Software::Supported::No);
        QCOMPARE(second.list->refused, 2);
        QCOMPARE(second.list->refusedNames, first.list->refusedNames);

        // Another size: read again.
        writeFile(hash + "/nes.xml", QByteArray(NesList).replace("Zelda II", "Zelda 2"));
        SoftwareCatalogue::ListLoad third = SoftwareCatalogue::loadList({hash}, "nes");
        QCOMPARE(third.source, SoftwareCatalogue::ListLoad::Source::File);
        QCOMPARE(third.list->software[2].description, QStringLiteral("Zelda 2 & more"));

        // A damaged cache is read past, and made again.
        writeFile(SoftwareCatalogue::listCachePathFor(hash + "/nes.xml"), "QNSWL garbage");
        // The list file has not changed since the third load, so only the bad cache can send this
        // one back to the file. The load after it finds the cache again, which shows that this one
        // rewrote it.
        SoftwareCatalogue::ListLoad fourth = SoftwareCatalogue::loadList({hash}, "nes");
        QCOMPARE(fourth.source, SoftwareCatalogue::ListLoad::Source::File);
        QCOMPARE(SoftwareCatalogue::loadList({hash}, "nes").source, SoftwareCatalogue::ListLoad::Source::Cache);
    }

    // Keeps three failures apart: a folder without the list, no folder at all, and a name that is
    // not acceptable. They differ in source, so a caller can tell them apart without reading the
    // message.
    void missingListsAndFolders()
    {
        ScratchHome box;
        const QString hash = box.path("hash");
        QDir().mkpath(hash);
        const SoftwareCatalogue::ListLoad absent = SoftwareCatalogue::loadList({hash}, "a2600");
        QCOMPARE(absent.source, SoftwareCatalogue::ListLoad::Source::Missing);
        QVERIFY(absent.problem.contains("a2600"));
        const SoftwareCatalogue::ListLoad noFolder = SoftwareCatalogue::loadList({box.path("nowhere")}, "nes");
        QCOMPARE(noFolder.source, SoftwareCatalogue::ListLoad::Source::NoFolder);
        // The name would lead out of the hash folder. It gives Unreadable and not Missing, so it
        // is not treated as a list that merely isn't there.
        const SoftwareCatalogue::ListLoad odd = SoftwareCatalogue::loadList({hash}, "../nes");
        QCOMPARE(odd.source, SoftwareCatalogue::ListLoad::Source::Unreadable);
        // A later folder of the hashpath holds it.
        QDir().mkpath(box.path("more"));
        writeFile(box.path("more/nes.xml"), NesList);
        // The first folder exists but has no nes.xml, so the search has to go on to the second
        // instead of stopping with Missing.
        QVERIFY(SoftwareCatalogue::loadList({hash, box.path("more")}, "nes").list);
    }

    // Every shorter prefix of a good cache, from no bytes to all but the last, must be refused. A
    // change to the format has to keep this: a last field that could be dropped unnoticed would
    // fail at the final step.
    void cacheSurvivesAnyCut()
    {
        const SoftwareList list = readAll(NesList, 1 << 20);
        const QByteArray bytes = SoftwareCatalogue::serializeList("/h/nes.xml", {10, 20}, list);
        QVERIFY(SoftwareCatalogue::parseList(bytes).list);
        for (qsizetype size = 0; size < bytes.size(); ++size)
            QVERIFY(!SoftwareCatalogue::parseList(bytes.left(size)).list);
    }

    // The two systems differ on purpose: one has a compatible list and the other a filter and a
    // refused list name, so each of these fields has a value other than its default in one of
    // them.
    void systemsRoundTrip()
    {
        SoftwareCatalogue::Systems systems;
        systems.program = "/usr/games/mame";
        systems.stamp = {123, 456};
        systems.hashPath = "/usr/share/games/mame/hash;hash";
        // The fields of a list are its tag, name, filter and whether it is only compatible. A
        // media slot is its name and interface.
        systems.systems.push_back({"nes", {{"cart_list", "nes", "", false}, {"famibox_list", "famibox", "", true}},
                                   {{"cart", "nes_cart"}}, {}});
        systems.systems.push_back({"a2600", {{"cart_list", "a2600", "NTSC", false}}, {{"cart", "a2600_cart"}},
                                   {"bad name"}});
        const QByteArray bytes = SoftwareCatalogue::serializeSystems(systems);
        const SoftwareCatalogue::LoadedSystems back = SoftwareCatalogue::parseSystems(bytes);
        QVERIFY(back.systems);
        QCOMPARE(back.systems->hashPath, systems.hashPath);
        QCOMPARE(back.systems->stamp, systems.stamp);
        QCOMPARE(back.systems->systems, systems.systems);
        QVERIFY(back.systems->find("nes"));
        QVERIFY(back.systems->find("a2600")->lists[0].filter == "NTSC");
        QVERIFY(!back.systems->find("pacman"));
        // The same rule as for the list cache: no shortened copy may pass as a whole one.
        for (qsizetype size = 0; size < bytes.size(); ++size)
            QVERIFY(!SoftwareCatalogue::parseSystems(bytes.left(size)).systems);
    }

    void hashPaths_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("hashPath");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("Debian") << QByteArray("rompath                   $HOME/mame/roms\nhashpath                  /usr/share/games/mame/hash\n")
                                << "/usr/share/games/mame/hash" << QStringList{"/usr/share/games/mame/hash"};
        // The value is split at the semicolon, and the relative "hash" is taken from the base
        // folder given in hashPaths(), so it becomes /emu/hash while /opt/hash stays as it is. The
        // carriage return must not end up in the last folder's name.
        QTest::newRow("relative and several") << QByteArray("hashpath hash;/opt/hash\r\n") << "hash;/opt/hash"
                                              << QStringList{"/emu/hash", "/opt/hash"};
        // The quotes stay in the hash path as written and are dropped only when it is split into
        // folders.
        QTest::newRow("quoted") << QByteArray("hashpath  \"my hash\"\n") << "\"my hash\"" << QStringList{"/emu/my hash"};
        // The option's name has to match as a whole word, so hashpathx does not count. Without a
        // hashpath there are no folders, not even the base folder.
        QTest::newRow("none") << QByteArray("hashpathx /x\nrompath roms\n") << "" << QStringList{};
    }
    void hashPaths()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, hashPath);
        QFETCH(QStringList, folders);
        QCOMPARE(SoftwareCatalogue::hashPathFromConfig(config), hashPath);
        QCOMPARE(SoftwareCatalogue::hashFolders(hashPath, "/emu"), folders);
    }

    void startArguments_data()
    {
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QStringList>("arguments");
        // With a single part and a single slot that takes it, the bare software name is enough and
        // no slot is named.
        QTest::newRow("one part, one slot") << "cart=nes_cart" << "cart=nes_cart" << QStringList{"smb"};
        QTest::newRow("no part") << "" << "cart=nes_cart" << QStringList{"smb"};
        // A slot may take several interfaces, separated by commas. The part's floppy_5_25 is among
        // those of flop, so that slot is named and cart is passed over.
        QTest::newRow("one part, several slots") << "flop=floppy_5_25" << "cart=c64_cart flop=floppy_5_25,floppy_3_5"
                                                 << QStringList{"-flop", "nes:smb"};
        // Each part uses up a slot. Both slots take floppy_3_5, so flop1 goes to the first part
        // and flop2 to the second. With several parts the part's name is added to tell them apart.
        QTest::newRow("several parts") << "flop1=floppy_3_5 flop2=floppy_3_5" << "flop1=floppy_3_5 flop2=floppy_3_5"
                                       << QStringList{"-flop1", "nes:smb:flop1", "-flop2", "nes:smb:flop2"};
        // The second part finds no free slot and is left out. The first still carries its part
        // name, as the software has more than one.
        QTest::newRow("more parts than slots") << "flop1=floppy_3_5 flop2=floppy_3_5" << "flop1=floppy_3_5"
                                               << QStringList{"-flop1", "nes:smb:flop1"};
        // With no matching interface it falls back to the bare name.
        QTest::newRow("no slot takes it") << "cass=cass" << "cart=nes_cart flop=floppy" << QStringList{"smb"};
    }
    void startArguments()
    {
        QFETCH(QString, parts);
        QFETCH(QString, media);
        QFETCH(QStringList, arguments);
        SystemSoftware system{"nes", {{"cart_list", "nes", "", false}}, {}, {}};
        // Turns "flop=floppy_5_25,floppy_3_5" into the slot flop with everything after the first
        // equals sign as its interfaces, commas and all.
        for (const QString &slot : media.split(u' ', Qt::SkipEmptyParts))
            system.media.append({slot.section(u'=', 0, 0), slot.section(u'=', 1)});
        Software software;
        software.name = "smb";
        software.parts = parts;
        QCOMPARE(SoftwareStart::arguments(system, "nes", software), arguments);
    }

    // The software's words come right after the system and before the options. The program's path
    // has a space and must come out quoted, while nes:smb needs no quotes.
    void softwareWordsFollowTheSystem()
    {
        CommandLine::CurrentLaunch launch;
        launch.program = "/my emu/mame";
        launch.name = "nes";
        launch.software = QStringList{"-cart", "nes:smb"};
        launch.romPath = "/roms";
        QCOMPARE(CommandLine::currentLaunchCommand(launch),
                 QStringLiteral("'/my emu/mame' nes -cart nes:smb -rompath /roms"));
        // Without software the words vanish altogether: no empty argument and no doubled space may
        // remain.
        launch.software.clear();
        QCOMPARE(CommandLine::currentLaunchCommand(launch), QStringLiteral("'/my emu/mame' nes -rompath /roms"));
    }

    // Both machines count as machines, but only the one with software lists gets an entry, so
    // pacman is absent from the result.
    void listXmlKeepsEachMachinesLists()
    {
        const QByteArray xml = R"(<mame build="0.251">
<machine name="nes" sourcefile="nes.cpp">
  <description>Nintendo Entertainment System / Famicom (NTSC)</description>
  <device type="cartridge" tag="nes_slot" mandatory="1" interface="nes_cart">
    <instance name="cartridge" briefname="cart"/>
    <extension name="nes"/>
  </device>
  <softwarelist tag="cart_list" name="nes" status="original"/>
  <softwarelist tag="famibox_list" name="famibox" status="compatible" filter="NTSC"/>
  <softwarelist tag="odd" name="a;b" status="original"/>
</machine>
<machine name="pacman"><description>Pac-Man</description></machine>
</mame>)";
        ListXmlReader reader;
        QVERIFY(reader.feed(xml.constData(), xml.size()));
        QVERIFY(reader.finish());
        QCOMPARE(reader.machineCount(), 2);
        const std::vector<SystemSoftware> software = reader.takeSoftware();
        QCOMPARE(int(software.size()), 1);
        QCOMPARE(software[0].machine, QStringLiteral("nes"));
        // A status of "compatible" sets the flag and "original" leaves it off. The list named a;b
        // is kept out of these and noted with the refused ones, without costing the machine its
        // other lists.
        QCOMPARE(software[0].lists,
                 (QList<SoftwareListUse>{{"cart_list", "nes", "", false}, {"famibox_list", "famibox", "NTSC", true}}));
        // The slot takes the instance's briefname, cart, and not its full name, cartridge. It is
        // the word that later becomes the -cart option.
        QCOMPARE(software[0].media, (QList<MediaSlot>{{"cart", "nes_cart"}}));
        QCOMPARE(software[0].refusedLists, QStringList{"a;b"});
    }

    void refreshKeepsListsAndHashPath()
    {
        ScratchHome box;
        const QString emu = box.path("emu");
        QDir().mkpath(emu);
        installCurrentStandin(emu, {{"nes", "1985", "Nintendo", "Nintendo Entertainment System"}, {"pacman", "1980", "Namco", "Pac-Man"}},
                              {{"nes", "softlist=nes+famibox:compatible,slot=cart:nes_cart,norom"}});
        RefreshJob job(emu + "/mame");
        // The spy has to exist before start(), or a signal sent early would be missed.
        QSignalSpy finished(&job, &RefreshJob::finished);
        job.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(job.outcome(), RefreshJob::Outcome::Done);
        const SoftwareCatalogue::LoadedSystems loaded = SoftwareCatalogue::loadSystems(emu + "/mame");
        QVERIFY2(loaded.systems, qPrintable(loaded.problem));
        QCOMPARE(loaded.systems->hashPath, emu + "/hash");
        // The stamp kept is that of the program itself, which ties the stored systems to this very
        // emulator file.
        QCOMPARE(loaded.systems->stamp, CatalogueStore::stampOf(emu + "/mame"));
        const SystemSoftware *nes = loaded.systems->find("nes");
        QVERIFY(nes);
        QCOMPARE(nes->lists.size(), 2);
        QVERIFY(nes->lists[1].compatible);
        QCOMPARE(nes->media, (QList<MediaSlot>{{"cart", "nes_cart"}}));
        QVERIFY(!loaded.systems->find("pacman"));
    }

    void emulatorListsSoftwareWhenTheFolderCannotBeRead()
    {
        ScratchHome box;
        const QString emu = box.path("emu");
        QDir().mkpath(emu);
        installCurrentStandin(emu, {{"nes", "1985", "Nintendo", "Nintendo Entertainment System"}},
                              {{"nes", "softlist=nes,slot=cart:nes_cart"}});
        QDir().mkpath(emu + "/hash");
        writeFile(emu + "/hash/nes.xml", NesList);
        ListSoftwareJob job(emu + "/mame", "nes");
        QSignalSpy finished(&job, &ListSoftwareJob::finished);
        job.start();
        // The signal may already have come during start(), and wait() would then sit out its time
        // for a second one. The count is therefore looked at first.
        QVERIFY(finished.count() == 1 || finished.wait(20000));
        QVERIFY2(job.problem().isEmpty(), qPrintable(job.problem()));
        QCOMPARE(int(job.lists().size()), 1);
        QCOMPARE(job.lists()[0].name, QStringLiteral("nes"));
        QCOMPARE(int(job.lists()[0].software.size()), 3);

        ListSoftwareJob unknown(emu + "/mame", "pacman");
        QSignalSpy ended(&unknown, &ListSoftwareJob::finished);
        unknown.start();
        QVERIFY(ended.count() == 1 || ended.wait(20000));
        QVERIFY(!unknown.problem().isEmpty());
    }

    void historyKeepsSystemAndSoftware()
    {
        ScratchHome box;
        QDir().mkpath(box.configDir());
        QStringList reported;
        const auto report = [&](const QString &text) { reported << text; };
        // A fixed time in UTC, so the comparison after reloading does not depend on the machine's
        // clock or time zone.
        const QDateTime when(QDate(2026, 2, 3), QTime(4, 5), Qt::UTC);
        {
            SoftwareHistory history(box.configDir(), report);
            // The file keeps its fields apart with tabs, so a tab in a title could shift the
            // fields after it. The second play gives a title without one, and the latest title is
            // the one expected below.
            history.recordPlay({"nes", "nes", "smb", "Super Mario Bros.\t(tab)", {}, 0}, when);
            history.recordPlay({"nes", "nes", "smb", "Super Mario Bros.", {}, 0}, when.addSecs(60));
            history.setFavourite({"nes", "nes", "smb", "Super Mario Bros.", {}, 0}, true);
        }
        SoftwareHistory again(box.configDir(), report);
        // The file just written must load without a complaint.
        QCOMPARE(reported, QStringList());
        const QList<SoftwareHistory::Entry> recent = again.recent();
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent[0].system, QStringLiteral("nes"));
        QCOMPARE(recent[0].title, QStringLiteral("Super Mario Bros."));
        QCOMPARE(recent[0].count, 2);
        QCOMPARE(recent[0].last, when.addSecs(60));
        QVERIFY(again.isFavourite(SoftwareHistory::keyOf("nes", "nes", "smb")));
        // The games' own files are not touched.
        QVERIFY(!QFileInfo::exists(box.configDir() + "/played.txt"));
        QVERIFY(!QFileInfo::exists(box.configDir() + "/favourites.txt"));
    }

    // Two Quarnels on one config folder: each change is made to the file as it
    // is on disk then, so neither loses what the other marked or started.
    void twoQuarnelsKeepEachOthersSoftware()
    {
        ScratchHome box;
        QStringList reported;
        const auto report = [&](const QString &text) { reported << text; };
        const QDateTime noon(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        const SoftwareHistory::Entry smb{"nes", "nes", "smb", "Super Mario Bros.", {}, 0};
        const SoftwareHistory::Entry zelda{"nes", "nes", "zelda", "The Legend of Zelda", {}, 0};
        const SoftwareHistory::Entry tetris{"gameboy", "gameboy", "tetris", "Tetris", {}, 0};
        SoftwareHistory a(box.configDir(), report);
        SoftwareHistory b(box.configDir(), report);

        a.setFavourite(smb, true);
        b.setFavourite(zelda, true);
        QVERIFY(b.isFavourite(smb.key())); // b wrote the file as it was: a's mark shows in b
        // Object a still saw its own mark on smb last. Had it written back what it remembers, its
        // next change would bring smb back and lose zelda.
        b.setFavourite(smb, false);
        a.setFavourite(tetris, true);

        a.recordPlay(smb, noon);
        b.recordPlay(zelda, noon.addSecs(60));
        a.recordPlay(tetris, noon.addSecs(120));
        b.recordPlay({"nes", "nes", "smb", "Super Mario Bros. (renamed)", {}, 0}, noon.addSecs(180));
        // Object a never recorded zelda itself. It learned of that play when it recorded tetris
        // after b had written.
        QCOMPARE(a.play(zelda.key()).count, 1);

        const SoftwareHistory later(box.configDir(), report);
        QCOMPARE(reported, QStringList());
        QStringList favourites = later.favourites().keys();
        // Sorted so the comparison does not depend on the order in which the keys come back.
        favourites.sort();
        QCOMPARE(favourites, (QStringList{tetris.key(), zelda.key()}));
        QCOMPARE(later.favourites().value(zelda.key()).title, zelda.title);
        QCOMPARE(later.recent().size(), 3);
        // One play came from each object, at noon and 180 seconds later. The key leaves the title
        // out, so the renamed entry adds to the same count, and the newest play supplies both time
        // and title.
        QCOMPARE(later.play(smb.key()).count, 2);
        QCOMPARE(later.play(smb.key()).last, noon.addSecs(180));
        QCOMPARE(later.play(smb.key()).title, QStringLiteral("Super Mario Bros. (renamed)"));
        QCOMPARE(later.play(zelda.key()).count, 1);
        QCOMPARE(later.play(tetris.key()).count, 1);
        QCOMPARE(later.recent().first().software, QStringLiteral("smb"));
    }

    void damagedHistoryIsKeptAside()
    {
        ScratchHome box;
        QDir().mkpath(box.configDir());
        writeFile(box.configDir() + "/software-played.txt",
                  "# Quarnel software played 1\nnes\tnes\tsmb\tSMB\t2026-01-01T00:00:00.000Z\t3\n"
                  "nes\tnes\tx;rm\tBad\t2026-01-01T00:00:00.000Z\t1\ngarbage\n");
        QStringList reported;
        SoftwareHistory history(box.configDir(), [&](const QString &text) { reported << text; });
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains("line 3"), qPrintable(reported[0]));
        QVERIFY(QFileInfo::exists(box.configDir() + "/software-played.txt.damaged"));
        QCOMPARE(history.recent().size(), 1);
        QCOMPARE(history.recent()[0].count, 3);
    }
};

// Makes a main() with a QCoreApplication, so the tests need no display but still have the event
// loop that the jobs and signal spies rely on. The moc file is included after it because the class
// with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSoftware)
#include "tst_software.moc"
