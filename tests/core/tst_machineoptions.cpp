// A machine's setup as the list XML gives it and as it is stored, the
// command line that a player's settings and files give, and the options file
// in the config folder: damaged, a FIFO, a link, a full disk.
#include "Fixtures.h"

#include "core/catalogue/ListXmlReader.h"
#include "core/emulator/CommandLine.h"
#include "core/emulator/LaunchOptions.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "core/settings/MachineOptions.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Machines as Debian's emulator lists them, cut down (see the file).
const QByteArray ListXml = readFile(QStringLiteral(QUARNEL_FIXTURES "/listxml/setups.xml"));

// The XML is fed in one piece, then finish() must confirm that it ended properly before the setups
// are taken. The result is one encoded record for each machine, in the list's order. A fixture
// that cannot be read stops the whole run, since no test here could mean anything without it.
std::vector<QByteArray> readSetups(const QByteArray &xml)
{
    ListXmlReader reader;
    if (!reader.feed(xml.constData(), xml.size()) || !reader.finish())
        qFatal("the fixture list XML is not read: %s", qPrintable(reader.error()));
    return reader.takeSetups();
}

// The machine is its position in the list, from 0. A position past the end or a record that
// decode() refuses throws, so a wrong fixture fails loudly instead of giving an empty setup.
MachineSetup setupOf(const QByteArray &xml, int machine)
{
    return MachineSetup::decode(readSetups(xml).at(size_t(machine))).value();
}

// The options the emulator is taken to know, without their dash. A setting whose option is missing
// here is dropped from the command line; some rows below take one out to show this.
const QStringList Listed = {"bios", "ramsize", "window", "keepaspect", "filter", "video",
                            "bgfx_screen_chains", "sound", "cheat", "skip_gameinfo", "autosave"};

// The test rows hold their settings in a QVariantMap, and this turns them into the type
// LaunchOptions takes. A key with an empty value is kept, since for a slot it means "left empty".
LaunchOptions::Settings settingsOf(const QVariantMap &map)
{
    LaunchOptions::Settings settings;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        settings.insert(it.key(), it.value().toString());
    return settings;
}

// Follows a launch from settings to the text of the command: resolve() weighs a machine's own
// settings against those for all machines and sorts the words into two groups, and CommandLine
// quotes and joins them. The setup may be null, which stands for a machine whose setup is not
// known.
QString command(const LaunchOptions::Settings &own, const LaunchOptions::Settings &all, const MachineSetup *setup,
                const QStringList &media = {}, QStringList *dropped = nullptr, const QStringList &options = Listed)
{
    // The two shader chains are fixed for all rows, so a setting that names another one, such as
    // hlsl, is dropped.
    const LaunchOptions::Resolved resolved = LaunchOptions::resolve(own, all, setup, options, {"crt-geom", "default"});
    CommandLine::CurrentLaunch launch;
    launch.program = "/usr/games/mame";
    launch.name = "m";
    // Words about the machine and its media go directly after its name, and the emulator's own
    // options after those. The expected texts below rely on this order.
    launch.software = resolved.machine + media;
    launch.after = resolved.emulator;
    if (dropped)
        *dropped = resolved.dropped;
    return CommandLine::currentLaunchCommand(launch);
}

// The path is asked for at each call and not kept in a constant, because each test sets up its own
// ScratchHome first.
QString optionsFile()
{
    return Platform::configDir() + "/machine-options.txt";
}

} // namespace

class TestMachineOptions : public QObject
{
    Q_OBJECT

private slots:
    void setupsComeFromTheListXml()
    {
        // The position in this list is what setupOf() takes: 0 has BIOS sets, 1 has RAM sizes and
        // a slot, 2 has nothing to choose.
        const std::vector<QByteArray> setups = readSetups(ListXml);
        QCOMPARE(setups.size(), size_t(4)); // the device is no machine of the list

        const MachineSetup kof98 = setupOf(ListXml, 0);
        QCOMPARE(kof98.biosSets.size(), 2);
        QCOMPARE(kof98.biosSets.at(1).description, QStringLiteral("Universe BIOS (Hack, Ver. 4.0)"));
        QCOMPARE(kof98.defaultBios, QStringLiteral("euro")); // none marked: the first
        // The fixed cartridge has no brief name: no file goes into it.
        QCOMPARE(kof98.devices.size(), 1);
        QCOMPARE(kof98.devices.at(0).brief, QStringLiteral("memc"));

        const MachineSetup spectrum = setupOf(ListXml, 1);
        QCOMPARE(spectrum.defaultRam, QStringLiteral("48K"));
        QCOMPARE(spectrum.ramSizes.size(), 2);
        QCOMPARE(spectrum.slotList.size(), 1);
        QCOMPARE(spectrum.slotList.at(0).defaultOption, QStringLiteral("kempjoy"));
        QCOMPARE(spectrum.slotList.at(0).options.size(), 2); // "bad option" is no word to pass
        // The extension is looked up without regard to case: TAP finds both devices that take it,
        // while sna fits one of them.
        QCOMPARE(spectrum.devicesFor("TAP").size(), 2);
        QCOMPARE(spectrum.devicesFor("sna").size(), 1); // extensions kept in lower case
        QCOMPARE(spectrum.devices.at(1).interfaces, QStringList{"spectrum_cass"});

        // A machine with nothing to choose has an empty record, and decode() takes that as a
        // valid, empty setup and not as damage.
        QVERIFY(setupOf(ListXml, 2).isEmpty());
        QVERIFY(setups.at(2).isEmpty());
        // What encode() writes must decode to an equal setup, or choices would be lost between
        // storing and loading.
        QCOMPARE(MachineSetup::decode(spectrum.encode()), spectrum);
    }

    // The slot choices of Debian's ZX Spectrum as its options dialog lists
    // them: each device's description with its name in brackets, in the
    // order of those texts; the names passed to the emulator go with them.
    void slotChoicesReadAsTheirDevices_data()
    {
        // Positions count from 0 in the sorted list of 47, so the last row is 46.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0 << "specmate" << "AT&Y Spec-Mate (spectrum_specmate)";
        QTest::newRow("case ignored") << 26 << "mprint" << "MultiPrint (spectrum_mprint)";
        QTest::newRow("shorter text first") << 22 << "mface1" << "Multiface One (spectrum_mface1)";
        QTest::newRow("the default") << 13 << "kempjoy" << "Kempston Joystick Interface (spectrum_kempjoy)";
        // Without case the fifth letter decides, c before d. With case the capital D would sort
        // before the small c and put SpecDrum ahead of Speccy-DOS.
        QTest::newRow("after Speccy-DOS") << 32 << "specdrum" << "SpecDrum (spectrum_specdrum)";
        QTest::newRow("not ASCII") << 35 << "uspeech" << QStringLiteral("Spectrum Currah \u00b5Speech (spectrum_uspeech)");
        QTest::newRow("last") << 46 << "lprint3" << "ZX Lprint III (spectrum_lprint3)";
    }
    void slotChoicesReadAsTheirDevices()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, text);
        // This fixture holds the full slot list; the shorter one used elsewhere has two options in
        // its slot.
        const QByteArray xml = readFile(QStringLiteral(QUARNEL_FIXTURES "/listxml/kof98-zx.xml"));
        const MachineSetup spectrum = setupOf(xml, 1);
        const MachineSetup::Slot &exp = spectrum.slotList.at(0);
        // byText() gives the choices sorted by what the player reads. The name goes along with
        // each text, so the tests check both: a right text with the wrong name would start the
        // wrong device.
        const QList<MachineSetup::Choice> shown = exp.byText();
        QCOMPARE(shown.size(), 47);
        QCOMPARE(shown.at(position).name, name);
        QCOMPARE(shown.at(position).text(), text);
        // BIOS sets keep the list's order: its first is the default.
        QCOMPARE(setupOf(xml, 0).biosSets.at(0).text(), QStringLiteral("Europe MVS (Ver. 2) (euro)"));
    }

    // A setup stored before the devices' descriptions were, and a device
    // the list does not describe, show the name the emulator is given.
    void slotChoiceWithoutADescription()
    {
        // A record is made of lines: s opens a slot, o adds an option to it with name, device and
        // a 0 or 1 for the default, and a description may follow as a fourth field. The literal is
        // split before the 0 because C++ would otherwise read that digit as part of the hex
        // escape.
        const std::optional<MachineSetup> old = MachineSetup::decode("sexp\nospecdrum\x1fspectrum_specdrum\x1f" "0\n");
        QVERIFY(old);
        QCOMPARE(old->slotList.at(0).options.at(0).text(), QStringLiteral("specdrum"));
        // The missing description must stay missing when the record is written again.
        QCOMPARE(MachineSetup::decode(old->encode()), old);
        QByteArray record("sexp\nospecdrum\x1fspectrum_specdrum\x1f" "0\nofuller\x1fspectrum_fuller\x1f" "1\n");
        // The descriptions are filled into the record in place, looked up by device name. The map
        // knows one of the two devices, so the other option keeps its bare name.
        MachineSetupCollector::describeDevices(record, {{"spectrum_fuller", QStringLiteral("Fuller Box")}});
        const MachineSetup described = MachineSetup::decode(record).value();
        QCOMPARE(described.slotList.at(0).options.at(0).text(), QStringLiteral("specdrum"));
        QCOMPARE(described.slotList.at(0).options.at(1).text(), QStringLiteral("Fuller Box (spectrum_fuller)"));
        // The default comes from the 1 in fuller's third field, which the added description must
        // leave as it is.
        QCOMPARE(described.slotList.at(0).defaultOption, QStringLiteral("fuller"));
    }

    // Each row breaks one rule of the format, and one broken line refuses the whole record.
    void damagedRecordsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("no line end") << QByteArray("r16K\x1f" "0");
        QTest::newRow("unknown line") << QByteArray("x\n");
        // An option belongs to the slot line before it, so without one there is nowhere to put it.
        QTest::newRow("option before any slot") << QByteArray("okempjoy\x1f\x1f" "1\n");
        // Names end up as words on the emulator's command line, where "-rf" would be taken for an
        // option and not for a value.
        QTest::newRow("name that reads as an option") << QByteArray("r-rf\x1f" "0\n");
        QTest::newRow("name with a space") << QByteArray("bmy bios\x1fx\x1f" "0\n");
        QTest::newRow("flag not 0 or 1") << QByteArray("r16K\x1fyes\n");
        QTest::newRow("empty line") << QByteArray("\n");
        // Four fields are allowed, so the carriage return in the description is what refuses this
        // one; the row below has a fifth field instead.
        QTest::newRow("option description with a line break")
            << QByteArray("sexp\nokempjoy\x1fspectrum_kempjoy\x1f" "1\x1fKempston\rJoystick\n");
        QTest::newRow("option of five fields") << QByteArray("sexp\nokempjoy\x1fspectrum_kempjoy\x1f" "1\x1fK\x1fx\n");
    }
    void damagedRecordsAreRefused()
    {
        QFETCH(QByteArray, record);
        QVERIFY(!MachineSetup::decode(record));
    }

    void storedBesideTheCatalogue()
    {
        ScratchHome home;
        const QString program = home.path("mame");
        // The stamp tells which state of the program the file was made from. load() must be given
        // the same one, or the stored setups count as another catalogue's.
        const CatalogueStore::ProgramStamp stamp{100, 200};
        // An empty text from save() means success. "has space" is no single word to pass as a
        // chain, and it is gone when the chains are read back.
        QVERIFY(SetupStore::save(program, stamp, readSetups(ListXml), {"crt-geom", "has space", "default"}).isEmpty());
        // The 4 is the number of machines in the catalogue and the 1 is the position wanted. A
        // wrong number, as the 5 below, means the file belongs to another list; position 4 is one
        // past the last, which is 3.
        const SetupStore::Read read = SetupStore::load(program, stamp, 4, 1);
        QVERIFY(read.problem.isEmpty());
        QCOMPARE(*read.setup, setupOf(ListXml, 1));
        QCOMPARE(read.shaderChains, (QStringList{"crt-geom", "default"}));
        // Another catalogue's file describes other machines: none, and nothing to tell.
        QVERIFY(!SetupStore::load(program, {101, 200}, 4, 1).setup);
        QVERIFY(!SetupStore::load(program, stamp, 5, 1).setup);
        QVERIFY(!SetupStore::load(program, stamp, 4, 4).setup);

        // Cut short: said, never read past the end.
        QByteArray bytes = readFile(SetupStore::pathFor(program));
        // The file loses its last 200 bytes, and a load of machine 1 must notice this although its
        // header still matches the stamp and the count.
        writeFile(SetupStore::pathFor(program), bytes.left(bytes.size() - 200));
        const SetupStore::Read cut = SetupStore::load(program, stamp, 4, 1);
        QVERIFY(!cut.setup);
        QVERIFY(cut.problem.contains("damaged"));

        // A FIFO in its place does not hold the window.
        QFile::remove(SetupStore::pathFor(program));
        // A plain open for reading would wait here for a writer, so the load has to turn down a
        // file that is not a regular one.
        QCOMPARE(::mkfifo(native(SetupStore::pathFor(program)).constData(), 0600), 0);
        QVERIFY(!SetupStore::load(program, stamp, 4, 1).setup);
    }

    void commandLinePerKind_data()
    {
        // own holds the machine's settings, all those for every machine, and media the words for a
        // file to load. Each row names the exact command expected.
        QTest::addColumn<QVariantMap>("own");
        QTest::addColumn<QVariantMap>("all");
        QTest::addColumn<QStringList>("media");
        QTest::addColumn<QString>("expected");
        const QString head = "/usr/games/mame m";
        QTest::newRow("BIOS") << QVariantMap{{"bios", "unibios40"}} << QVariantMap{} << QStringList{}
                              << head + " -bios unibios40";
        QTest::newRow("RAM") << QVariantMap{{"ramsize", "16K"}} << QVariantMap{} << QStringList{}
                             << head + " -ramsize 16K";
        QTest::newRow("slot") << QVariantMap{{"slot:exp", "specdrum"}} << QVariantMap{} << QStringList{}
                              << head + " -exp specdrum";
        // An empty value is a choice of its own: the slot's default is replaced by nothing, so the
        // empty word must be passed, and quoted, or the shell would drop it and -exp would take
        // the next word.
        QTest::newRow("slot left empty") << QVariantMap{{"slot:exp", ""}} << QVariantMap{} << QStringList{}
                                         << head + " -exp ''";
        QTest::newRow("media file") << QVariantMap{} << QVariantMap{} << LaunchOptions::mediaArguments("quik", "/g/game.prg")
                                    << head + " -quik /g/game.prg";
        QTest::newRow("all machines") << QVariantMap{} << QVariantMap{{"screen", "window"}, {"sound", "off"}}
                                      << QStringList{} << head + " -window -sound none";
        // The two sets are weighed key by key: the machine's fullscreen replaces window, while
        // cheat, set for all machines alone, still applies.
        QTest::newRow("a machine's own setting wins")
            << QVariantMap{{"screen", "fullscreen"}} << QVariantMap{{"screen", "window"}, {"cheat", "on"}}
            << QStringList{} << head + " -nowindow -cheat";
        // One setting gives two options here, the video mode as well as the chain.
        QTest::newRow("shader") << QVariantMap{{"shader", "crt-geom"}} << QVariantMap{} << QStringList{}
                                << head + " -video bgfx -bgfx_screen_chains crt-geom";
        QTest::newRow("switches off") << QVariantMap{{"keepaspect", "off"}, {"filter", "off"}} << QVariantMap{}
                                      << QStringList{} << head + " -nokeepaspect -nofilter";
        // The map hands its keys over alphabetically, autosave first, but the command puts bios
        // first and then the emulator's options in a fixed order of their own.
        QTest::newRow("machine words first, emulator's last")
            << QVariantMap{{"bios", "unibios40"}, {"autosave", "on"}, {"skip_gameinfo", "on"}} << QVariantMap{}
            << QStringList{} << head + " -bios unibios40 -skip_gameinfo -autosave";
    }
    void commandLinePerKind()
    {
        QFETCH(QVariantMap, own);
        QFETCH(QVariantMap, all);
        QFETCH(QStringList, media);
        QFETCH(QString, expected);
        // The machine is put together from two fixtures, RAM and slots from one and BIOS sets from
        // the other, so that one setup can serve every row.
        MachineSetup setup = setupOf(ListXml, 1);
        setup.biosSets = setupOf(ListXml, 0).biosSets;
        QStringList dropped;
        QCOMPARE(command(settingsOf(own), settingsOf(all), &setup, media, &dropped), expected);
        // Nothing in these rows is stale, so a setting reported as dropped is a failure even where
        // the command looks right.
        QVERIFY2(dropped.isEmpty(), qPrintable(dropped.join(", ")));
    }

    void hostileFilesAndStaleSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("unlisted"); // an option the emulator no longer lists
        const QString head = "/usr/games/mame m";
        QTest::newRow("space") << "" << "" << "/my games/a b.prg" << head + " -quik '/my games/a b.prg'" << "" << "";
        // A single quote cannot stand inside single quotes. The text is closed before it, the
        // quote is added in double quotes, and the text is opened again; the shell joins the three
        // pieces into one word.
        QTest::newRow("quote") << "" << "" << "/g/it's.prg" << head + " -quik '/g/it'\"'\"'s.prg'" << "" << "";
        QTest::newRow("shell characters") << "" << "" << "/g/$(rm -rf ~);`x`|y&.prg"
                                          << head + " -quik '/g/$(rm -rf ~);`x`|y&.prg'" << "" << "";
        // The quotes are closed and opened again between the CR and the LF. The shell joins the
        // pieces to the same file name, but the two characters no longer stand next to each other
        // in the command.
        QTest::newRow("CR LF") << "" << "" << "/g/a\r\nb.prg" << head + " -quik '/g/a\r''\nb.prg'" << "" << "";
        QTest::newRow("BIOS no longer listed") << "bios" << "gone" << "" << head << "BIOS gone" << "";
        QTest::newRow("RAM no longer listed") << "ramsize" << "1M" << "" << head << "RAM 1M" << "";
        // Two cases that end alike: here the machine has no such slot, and in the next row it has
        // the slot but not the option.
        QTest::newRow("slot no longer there") << "slot:iec8" << "c1541" << "" << head << "slot iec8: c1541" << "";
        QTest::newRow("slot option no longer there") << "slot:exp" << "gone" << "" << head << "slot exp: gone" << "";
        // The machine still offers the choice, but the emulator lost the option.
        QTest::newRow("BIOS without -bios") << "bios" << "unibios40" << "" << head << "BIOS unibios40" << "bios";
        QTest::newRow("RAM without -ramsize") << "ramsize" << "16K" << "" << head << "RAM 16K" << "ramsize";
        QTest::newRow("shader chain gone") << "shader" << "hlsl" << "" << head << "shader hlsl" << "";
    }
    void hostileFilesAndStaleSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QFETCH(QString, dropped);
        QFETCH(QString, unlisted);
        MachineSetup setup = setupOf(ListXml, 1);
        setup.biosSets = setupOf(ListXml, 0).biosSets;
        LaunchOptions::Settings own;
        // The rows about file names have no key, and then nothing but the screen setting below is
        // in force.
        if (!key.isEmpty())
            own.insert(key, value);
        // A setting that still applies goes on; only the stale one is left out.
        own.insert("screen", "window");
        QStringList left;
        const QStringList media = file.isEmpty() ? QStringList() : LaunchOptions::mediaArguments("quik", file);
        QStringList options = Listed;
        // For the rows with an empty last column this removes nothing.
        options.removeAll(unlisted);
        QString line = command(own, {}, &setup, media, &left, options);
        // The emulator's options come last, so " -window" must end the line whatever was dropped.
        // It is 8 characters with its space, and cutting those off leaves what the row expects.
        QVERIFY(line.endsWith(" -window"));
        line.chop(8);
        QCOMPARE(line, expected);
        QCOMPARE(left.join(", "), dropped);
    }

    // OK in the options dialog changes what it showed and nothing else.
    void okKeepsWhatTheDialogDoesNotShow_data()
    {
        // stored is what was set before, shown the keys the dialog had on view, and chosen its
        // state at OK. A shown key that is not in chosen has gone back to its default.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QVariantMap>("chosen");
        QTest::addColumn<QVariantMap>("kept");
        const QStringList emulator = {"screen", "keepaspect", "filter", "sound", "cheat", "skip_gameinfo", "autosave"};
        QTest::newRow("a BIOS while the setup cannot be read")
            << QVariantMap{{"bios", "unibios40"}} << emulator << QVariantMap{{"screen", "window"}}
            << QVariantMap{{"bios", "unibios40"}, {"screen", "window"}};
        // screen was shown and is not in chosen, so it is removed. shader was not shown, so its
        // absence from chosen says nothing and it stays.
        QTest::newRow("a shader no longer offered")
            << QVariantMap{{"shader", "hlsl"}, {"screen", "fullscreen"}} << emulator << QVariantMap{}
            << QVariantMap{{"shader", "hlsl"}};
        // An empty slot is stored as a key with an empty value, which differs from a key that is
        // not there.
        QTest::newRow("a slot no longer there")
            << QVariantMap{{"slot:iec8", "c1541"}, {"slot:exp", "specdrum"}}
            << QStringList{"bios", "ramsize", "slot:exp"} << QVariantMap{{"slot:exp", ""}}
            << QVariantMap{{"slot:iec8", "c1541"}, {"slot:exp", ""}};
        QTest::newRow("a shown choice changed") << QVariantMap{{"bios", "euro"}} << QStringList{"bios"}
                                                << QVariantMap{{"bios", "unibios40"}} << QVariantMap{{"bios", "unibios40"}};
        QTest::newRow("a shown choice set back to its default")
            << QVariantMap{{"bios", "unibios40"}, {"screen", "window"}} << QStringList{"bios", "screen"}
            << QVariantMap{{"screen", "window"}} << QVariantMap{{"screen", "window"}};
        QTest::newRow("nothing shown, nothing changed")
            << QVariantMap{{"bios", "unibios40"}, {"cheat", "on"}} << QStringList{} << QVariantMap{}
            << QVariantMap{{"bios", "unibios40"}, {"cheat", "on"}};
    }
    void okKeepsWhatTheDialogDoesNotShow()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QStringList, shown);
        QFETCH(QVariantMap, chosen);
        QFETCH(QVariantMap, kept);
        // merged() keeps each stored key that was not shown and takes everything else from chosen.
        QCOMPARE(LaunchOptions::merged(settingsOf(stored), shown, settingsOf(chosen)), settingsOf(kept));

        // And in the file, where the next start reads it.
        ScratchHome home;
        {
            // setSettings() replaces all of a machine's settings, which makes the starting state;
            // setShownSettings() then has to apply the same merge as above. The object goes out of
            // scope before the check, so the new one can know the result from the file alone.
            MachineOptions options;
            options.setSettings("kof98", settingsOf(stored));
            options.setShownSettings("kof98", shown, settingsOf(chosen));
        }
        QCOMPARE(MachineOptions().settings("kof98"), settingsOf(kept));
    }

    void hardwareSettingsWithoutASetupAreLeftOut()
    {
        QStringList dropped;
        // Without a setup there is nothing to check a BIOS name against, so it is left out and
        // reported. The screen setting does not depend on the machine and still applies.
        QCOMPARE(command({{"bios", "unibios40"}}, {{"screen", "window"}}, nullptr, {}, &dropped),
                 QStringLiteral("/usr/games/mame m -window"));
        QCOMPARE(dropped, QStringList{"BIOS unibios40"});
    }

    void filesThatCannotBeStarted()
    {
        ScratchHome home;
        const QString fifo = home.path("pipe.prg");
        QCOMPARE(::mkfifo(native(fifo).constData(), 0600), 0);
        writeFile(home.path("game.prg"), "x");
        // An empty text means that the file can be started; otherwise the text says what is in the
        // way.
        QVERIFY(LaunchOptions::fileProblem(home.path("game.prg")).isEmpty());
        QVERIFY(LaunchOptions::fileProblem(home.path("missing.prg")).contains("does not exist"));
        // The empty name stands for the scratch home itself, which is a folder.
        QVERIFY(LaunchOptions::fileProblem(home.path("")).contains("is a folder"));
        QVERIFY(LaunchOptions::fileProblem(fifo).contains("FIFO"));
        QVERIFY(LaunchOptions::fileProblem("/dev/null").contains("device"));
        // A relative name that reads as an option is made absolute.
        QVERIFY(LaunchOptions::mediaArguments("quik", "-rf.prg").at(1).startsWith(u'/'));
    }

    void optionsFileKeepsWhatIsSet()
    {
        ScratchHome home;
        {
            MachineOptions options;
            QSignalSpy changed(&options, &MachineOptions::changed);
            // Each of the three calls below makes one changed signal. The name "*" holds the
            // settings for all machines.
            options.setSettings("kof98", {{"bios", "unibios40"}});
            options.setSettings("*", {{"screen", "window"}});
            // A tab separates the fields of a line and a line feed ends it, so a path with both
            // must be encoded to come back whole. The 250 milliseconds check that the time is not
            // cut to full seconds.
            options.addRecentFile("c64", "/g/a\tb\nc.prg", QDateTime(QDate(2026, 12, 1), QTime(20, 15, 1, 250), Qt::UTC));
            QCOMPARE(changed.count(), 3);
        }
        // A second object has to read the file, so what follows is about what was stored and not
        // about what the first one remembered.
        MachineOptions again;
        QCOMPARE(again.settings("kof98").value("bios"), QStringLiteral("unibios40"));
        QCOMPARE(again.settings("*").value("screen"), QStringLiteral("window"));
        QCOMPARE(again.recentFiles("c64"), QStringList{"/g/a\tb\nc.prg"});
        QCOMPARE(again.fileStarted("c64", "/g/a\tb\nc.prg"), QDateTime(QDate(2026, 12, 1), QTime(20, 15, 1, 250), Qt::UTC));
        // Reset: the machine's settings go, its recent files stay.
        again.setSettings("kof98", {});
        QVERIFY(!readFile(optionsFile()).contains("kof98"));
    }

    // A file of a Quarnel that kept no start times reads as it was; a start
    // line without a time or a file is damage.
    void recentFilesWithAndWithoutTimes()
    {
        ScratchHome home;
        QDir().mkpath(Platform::configDir());
        writeFile(optionsFile(), "# Quarnel machine options 1\r\nc64\tstarted\t2026-12-02T10%3A00%3A00.000Z%09%2Fg%2Fnew.prg\r\n"
                                 "c64\trecent\t%2Fg%2Fold.prg\r\nnes\tstarted\t%2Fg%2Fno-time.nes\r\n"
                                 "nes\tstarted\tyesterday%09%2Fg%2Fa.nes\r\n");
        MachineOptions options;
        // The spy is connected after the object is made and still sees the damage, so the file is
        // read at the first question and not in the constructor. Reading it earlier would send the
        // signal before anything could hear it.
        QSignalSpy problems(&options, &MachineOptions::problem);
        QCOMPARE(options.recentFiles("c64"), (QStringList{"/g/new.prg", "/g/old.prg"}));
        QCOMPARE(options.fileStarted("c64", "/g/new.prg"), QDateTime(QDate(2026, 12, 2), QTime(10, 0), Qt::UTC));
        // A recent line has no time to give, which shows as an invalid QDateTime and not as a
        // made-up one.
        QVERIFY(!options.fileStarted("c64", "/g/old.prg").isValid());
        QVERIFY(options.recentFiles("nes").isEmpty());
        QCOMPARE(problems.count(), 1);
        QVERIFY(problems.at(0).at(0).toString().contains("damaged (line 4"));
        // Written back, the old line stays an old line.
        QVERIFY(readFile(optionsFile()).contains("c64\trecent\t%2Fg%2Fold.prg\r\n"));
    }

    void damagedOptionsFileLosesNothingElse()
    {
        ScratchHome home;
        QDir().mkpath(Platform::configDir());
        writeFile(optionsFile(), "# Quarnel machine options 1\r\nkof98\tbios\tunibios40\r\nthis is not a line\r\n"
                                 "spectrum\tramsize\t16K\r\nc64\tnonsense\t1\r\n");
        MachineOptions options;
        QSignalSpy problems(&options, &MachineOptions::problem);
        QCOMPARE(options.settings("kof98").value("bios"), QStringLiteral("unibios40"));
        QCOMPARE(options.settings("spectrum").value("ramsize"), QStringLiteral("16K"));
        QCOMPARE(problems.count(), 1);
        const QString text = problems.at(0).at(0).toString();
        QVERIFY2(text.contains("damaged (line 3") && text.contains("2 settings could still be read"), qPrintable(text));
        // The file as it was found is kept under this name, because the lines that could not be
        // read are missing from the one written back.
        QVERIFY(QFile::exists(optionsFile() + ".damaged"));
        // What could be read is written back whole.
        QVERIFY(readFile(optionsFile()).contains("spectrum\tramsize\t16K"));
    }

    // Another program, or a disk, spoiled the file after it was read: the
    // save that finds it says so, keeps it aside and loses no line it can read.
    void damagedFileFoundWhileSavingIsReported()
    {
        ScratchHome home;
        MachineOptions options;
        QSignalSpy problems(&options, &MachineOptions::problem);
        options.setSettings("kof98", {{"bios", "unibios40"}});
        QCOMPARE(problems.count(), 0);
        writeFile(optionsFile(), readFile(optionsFile()) + "not a setting\r\nspectrum\tramsize\t16K\r\n");
        // The save reads the file again before it writes. If it wrote out its own memory alone,
        // the spectrum line would be lost and the damage would pass unnoticed.
        options.setSettings("pong", {{"screen", "window"}});
        QCOMPARE(problems.count(), 1);
        const QString text = problems.at(0).at(0).toString();
        QVERIFY2(text.contains("is damaged (line 3") && text.contains("2 settings could still be read"), qPrintable(text));
        QVERIFY(QFile::exists(optionsFile() + ".damaged"));
        // All three must be there: the old setting, the one added from outside and the new one.
        // The spoiled line is not carried over.
        const QByteArray saved = readFile(optionsFile());
        QVERIFY(saved.contains("kof98\tbios\tunibios40") && saved.contains("spectrum\tramsize\t16K")
                && saved.contains("pong\tscreen\twindow"));
        QVERIFY(!saved.contains("not a setting"));
    }

    void unreadableOptionsFileIsNeverWrittenOver()
    {
        ScratchHome home;
        QDir().mkpath(Platform::configDir());
        QCOMPARE(::mkfifo(native(optionsFile()).constData(), 0600), 0);
        MachineOptions options;
        QSignalSpy problems(&options, &MachineOptions::problem);
        // A FIFO cannot be read as settings, so the answer is empty and the reason comes as a
        // problem. The question must also return at once and not wait for a writer.
        QVERIFY(options.settings("kof98").isEmpty());
        QCOMPARE(problems.count(), 1);
        QVERIFY(problems.at(0).at(0).toString().contains("cannot be read"));
        // What the file holds is not known, so a save may not replace it.
        options.setSettings("kof98", {{"bios", "unibios40"}});
        struct stat info {};
        // lstat() looks at the entry itself without opening it or following a link, so it shows
        // whether the FIFO is still in its place.
        QCOMPARE(::lstat(native(optionsFile()).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        // Kept in memory for this run.
        QCOMPARE(options.settings("kof98").value("bios"), QStringLiteral("unibios40"));
    }

    void linkedOptionsFileIsReadButNotWrittenThrough()
    {
        ScratchHome home;
        QDir().mkpath(Platform::configDir());
        // The lines end in a plain line feed here and CR LF elsewhere; both are read.
        writeFile(home.path("elsewhere.txt"), "# Quarnel machine options 1\nkof98\tbios\tunibios40\n");
        QVERIFY(QFile::link(home.path("elsewhere.txt"), optionsFile()));
        MachineOptions options;
        QSignalSpy problems(&options, &MachineOptions::problem);
        QCOMPARE(options.settings("kof98").value("bios"), QStringLiteral("unibios40"));
        // Reading through the link gave no problem, so the one counted below is from this save.
        // The change is refused, and the file the link points to keeps every byte.
        options.setSettings("pong", {{"screen", "window"}});
        QCOMPARE(problems.count(), 1);
        QVERIFY(problems.at(0).at(0).toString().contains("could not be saved"));
        QCOMPARE(readFile(home.path("elsewhere.txt")), QByteArray("# Quarnel machine options 1\nkof98\tbios\tunibios40\n"));
    }

    void fullDiskKeepsTheFileAndTheChange()
    {
        ScratchHome home;
        {
            MachineOptions options;
            // This save works and gives the file a known content, which the failed one must leave
            // as it is.
            options.setSettings("kof98", {{"bios", "unibios40"}});
        }
        const QByteArray before = readFile(optionsFile());
        MachineOptions options;
        QSignalSpy problems(&options, &MachineOptions::problem);
        // Set directly before the save it is meant for, since it makes the next replace fail at
        // the write step with the error of a full disk. It holds for one attempt, so the last save
        // of the test goes through.
        SafeFile::failNextReplaceForTesting(SafeFile::Step::Write, ENOSPC);
        options.setSettings("spectrum", {{"ramsize", "16K"}});
        QCOMPARE(problems.count(), 1);
        QVERIFY(problems.at(0).at(0).toString().contains("No space left on device"));
        // The failed write must not have touched the old file, not even to shorten it, while the
        // change itself stays in memory.
        QCOMPARE(readFile(optionsFile()), before);
        QCOMPARE(options.settings("spectrum").value("ramsize"), QStringLiteral("16K"));
        // The next write takes it along.
        options.setSettings("pong", {{"screen", "window"}});
        QVERIFY(readFile(optionsFile()).contains("spectrum\tramsize\t16K"));
    }
};

// MachineOptions is used through signals and files but no window, so a core application without a
// display is enough.
QTEST_GUILESS_MAIN(TestMachineOptions)
#include "tst_machineoptions.moc"
