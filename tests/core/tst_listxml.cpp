// The core pieces for today's emulator: the list XML reader, the catalogue
// store, the dialect answers and the current launch line.
#include "Fixtures.h"

#include "core/emulator/CommandLine.h"
#include "core/RuntimeError.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/emulator/EmulatorDialect.h"
#include "core/catalogue/ListXmlReader.h"

#include <QTest>

namespace {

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

std::vector<MachineInfo> readWhole(const QByteArray &xml, ListXmlReader &reader)
{
    if (!reader.feed(xml.constData(), xml.size()) || !reader.finish())
        return {};
    return reader.takeMachines();
}

} // namespace

class TestListXml : public QObject
{
    Q_OBJECT

private slots:
    void readsRunnableMachinesOnly()
    {
        ListXmlReader reader;
        const std::vector<MachineInfo> machines = readWhole(sample, reader);
        QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
        QCOMPARE(reader.build(), QStringLiteral("0.251 (unknown)"));
        QCOMPARE(machines.size(), size_t(4));
        QCOMPARE(machines[0].name, QStringLiteral("neogeo"));
        QVERIFY(machines[0].isBios);
        const MachineInfo &pacman = machines[2];
        QCOMPARE(pacman.description, QStringLiteral("Pac-Man (Midway) & <friends>"));
        QCOMPARE(pacman.year, QStringLiteral("1980"));
        QCOMPARE(pacman.manufacturer, QStringLiteral("Namco (Midway license)"));
        QCOMPARE(pacman.cloneOf, QStringLiteral("puckman"));
        QCOMPARE(pacman.romOf, QStringLiteral("puckman"));
        QCOMPARE(pacman.sourceFile, QStringLiteral("pacman/pacman.cpp"));
        QCOMPARE(pacman.status, MachineInfo::Status::Imperfect);
        QVERIFY(pacman.needsFiles);
        QVERIFY(!machines[3].needsFiles); // pong has no ROMs
    }

    void chunkingDoesNotMatter()
    {
        // Bytes arrive in whatever pieces the pipe gives, splitting names and
        // multi-byte characters.
        QByteArray xml = sample;
        xml.replace("Pong (Rev E)", "Pöng (Rev E) \xE2\x80\x94");
        ListXmlReader whole;
        const std::vector<MachineInfo> expected = readWhole(xml, whole);
        for (int step : {1, 3, 7, 4096}) {
            ListXmlReader reader;
            for (qsizetype i = 0; i < xml.size(); i += step)
                QVERIFY(reader.feed(xml.constData() + i, std::min<qsizetype>(step, xml.size() - i)));
            QVERIFY(reader.finish());
            const std::vector<MachineInfo> got = reader.takeMachines();
            QCOMPARE(got.size(), expected.size());
            QCOMPARE(got[3].description, QStringLiteral("Pöng (Rev E) \u2014 [TTL]"));
        }
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("machines");     // -1: the reader fails
        QTest::addColumn<QString>("errorPart");

        QTest::newRow("cut off mid-way") << sample.left(sample.indexOf("pong")) << -1 << "ends early";
        QTest::newRow("cut off before the root closes") << sample.left(sample.size() - 8) << -1 << "ends early";
        QTest::newRow("empty output") << QByteArray() << -1 << "ends early";
        QTest::newRow("invalid UTF-8") << QByteArray(sample).replace("Atari", "At\xff\xfe" "ari") << -1 << "malformed at line";
        QTest::newRow("not XML") << QByteArray("Error: unknown option: -listxml\n") << -1 << "malformed";
        QTest::newRow("older game element")
            << QByteArray("<mame><game name=\"robby\"><description>Robby Roto</description>"
                          "<year>1981</year><manufacturer>Bally Midway</manufacturer></game></mame>")
            << 1 << "";
        QTest::newRow("missing fields")
            << QByteArray("<mame><machine name=\"bare\"/><machine><description>No name</description></machine></mame>")
            << 1 << "";
        QTest::newRow("name over 16 characters")
            << QByteArray("<mame><machine name=\"abcdefghijklmnopq\"><description>x</description></machine>"
                          "<machine name=\"abcdefghijklmnop\"><description>y</description></machine></mame>")
            << 1 << "";
        QTest::newRow("10,000-character description")
            << (QByteArray("<mame><machine name=\"long\"><description>") + QByteArray(10000, 'd')
                + "</description></machine></mame>")
            << 1 << "";
    }

    void badInput()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, machines);
        QFETCH(QString, errorPart);
        ListXmlReader reader;
        const bool ok = reader.feed(xml.constData(), xml.size()) && reader.finish();
        if (machines < 0) {
            QVERIFY(!ok);
            QVERIFY2(reader.error().contains(errorPart), qPrintable(reader.error()));
            return;
        }
        QVERIFY2(ok, qPrintable(reader.error()));
        const std::vector<MachineInfo> got = reader.takeMachines();
        QCOMPARE(int(got.size()), machines);
        QVERIFY(!got[0].description.isEmpty()); // a bare machine is titled by its name
        QVERIFY(got[0].description.size() <= ListXmlReader::MaxDescription);
        QVERIFY(got[0].name.size() <= ListXmlReader::MaxName);
    }

    void storeRoundTrip()
    {
        ScratchHome box;
        ListXmlReader reader;
        CatalogueStore::Catalogue catalogue;
        catalogue.program = box.path("my emu/mame");
        catalogue.stamp = {1234, 5678};
        catalogue.version = QStringLiteral("0.251 (unknown)");
        catalogue.options = {QStringLiteral("rompath"), QStringLiteral("mouse")};
        catalogue.machines = readWhole(sample, reader);
        catalogue.machines[1].romCheck = MachineInfo::RomCheck::Incomplete;
        QVERIFY(CatalogueStore::save(catalogue).isEmpty());
        QCOMPARE(QFileInfo(CatalogueStore::cacheDir()).permissions() & 0x0077, QFileDevice::Permissions());

        const CatalogueStore::Loaded loaded = CatalogueStore::load(catalogue.program);
        QVERIFY2(loaded.catalogue, qPrintable(loaded.problem));
        const CatalogueStore::Catalogue back = loaded.catalogue->toCatalogue();
        QCOMPARE(back.stamp, catalogue.stamp);
        QCOMPARE(back.version, catalogue.version);
        QCOMPARE(back.options, catalogue.options);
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
            bytes.fill('\xff');
        }
        GameTable table(machines);
        QCOMPARE(table.count(), int(catalogue.machines.size()));
        for (int i = 0; i < machines.count(); ++i) {
            QCOMPARE(machines.name(i), catalogue.machines[size_t(i)].name);
            QCOMPARE(table.title(i + 1), catalogue.machines[size_t(i)].description);
        }
        // A mark set in one copy does not show in another.
        table.setRomCheck(1, MachineInfo::RomCheck::Missing);
        QCOMPARE(table.romCheck(1), MachineInfo::RomCheck::Missing);
        QCOMPARE(machines.romCheck(0), MachineInfo::RomCheck::Unchecked);
        // Today's emulator's games have no fixed-width record to change.
        QVERIFY(std::as_const(table).at(1).Name.unpadded().isEmpty());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, table.at(1));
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
        u32(old, 2);
        text(old, program);
        old.append(QByteArray(16, '\0')); // size and time of the program
        text(old, QStringLiteral("0.250"));
        u32(old, 1);
        text(old, QStringLiteral("rompath"));
        const QStringList texts{{}, "puckman", "Puck Man", "1980", "Namco", "pacman", "Pac-Man", "Midway"};
        u32(old, quint32(texts.size()));
        for (const QString &t : texts)
            text(old, t);
        u32(old, 2);
        for (const QList<quint32> &refs : {QList<quint32>{1, 2, 3, 4, 0, 0, 0, 0}, QList<quint32>{5, 6, 3, 7, 1, 1, 0, 0}}) {
            for (quint32 ref : refs)
                u32(old, ref);
            old.append(refs[0] == 1 ? QByteArray("\x01\x02\x04\x00", 4) : QByteArray("\x02\x00\x04\x00", 4));
        }
        QVERIFY(CatalogueStore::ensureCacheDir(nullptr));
        const QString path = CatalogueStore::pathFor(program);
        writeFile(path, old);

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
            QCOMPARE(readFile(path).mid(8, 4), QByteArray("\x04\0\0\0", 4));
        }
    }

    void damagedStoreIsRefused()
    {
        ListXmlReader reader;
        CatalogueStore::Catalogue catalogue;
        catalogue.program = QStringLiteral("/usr/games/mame");
        catalogue.machines = readWhole(sample, reader);
        const QByteArray good = CatalogueStore::serialize(catalogue);
        QVERIFY(CatalogueStore::deserialize(good).catalogue);
        // Every cut, and a flipped byte everywhere: a problem, never a crash.
        for (qsizetype cut = 0; cut < good.size(); ++cut)
            QVERIFY(!CatalogueStore::deserialize(QByteArrayView(good).first(cut)).catalogue);
        for (qsizetype at = 0; at < good.size(); ++at) {
            QByteArray bad = good;
            bad[at] = char(bad[at] ^ 0xff);
            const CatalogueStore::Loaded loaded = CatalogueStore::deserialize(bad);
            QVERIFY(loaded.catalogue || !loaded.problem.isEmpty());
        }
        QVERIFY(!CatalogueStore::deserialize(good + "x").catalogue);
    }

    void version_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text"); // empty: no version
        QTest::addColumn<bool>("current");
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
        QTest::newRow("0.251, no folders")
            << debian << "" << "" << "/usr/games/mame pong -autoframeskip -noswitchres -mouse -joystick";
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
        QCOMPARE(EmulatorDialect::errorWords(err),
                 QStringLiteral("Fatal error: Required files are missing, the machine cannot be run.\n"
                                "pacman.6e NOT FOUND (tried in pacman puckman)"));
        QByteArray many;
        for (int i = 0; i < 30; ++i)
            many += "rom" + QByteArray::number(i) + " NOT FOUND\n";
        QVERIFY(EmulatorDialect::errorWords(many).endsWith(QStringLiteral("(and 18 more lines)")));
    }
};

QTEST_GUILESS_MAIN(TestListXml)
#include "tst_listxml.moc"
