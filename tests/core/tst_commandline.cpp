// The emulator command lines: shell quoting, the start of a game in the old
// dialect and the list refresh script.
#include "Fixtures.h"

#include "core/emulator/CommandLine.h"
#include "core/files/Platform.h"

#include <QTest>

// Compares the command lines built for the shell, character by character, with the text expected;
// no command is run. The first test settles how a single word is quoted. The launch test then
// shows that rule at work on the program path, the game name and the folders behind -rp and -sp,
// and the last test covers the script that renews the two lists.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void shellQuote_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        // These characters mean nothing special to the shell within such a word, so it stays bare.
        QTest::newRow("plain path") << "/emu/roms-1.0_x@y%z+=:," << "/emu/roms-1.0_x@y%z+=:,";
        QTest::newRow("space") << "/my roms" << "'/my roms'";
        QTest::newRow("semicolon") << "/a;rm -rf x" << "'/a;rm -rf x'";
        QTest::newRow("dollar") << "/$HOME" << "'/$HOME'";
        // Nothing can be escaped inside single quotes. The quoted part is closed, the apostrophe
        // is put in double quotes, and a new part is opened; the shell joins the three into one
        // word.
        QTest::newRow("single quote") << "/it's" << "'/it'\"'\"'s'";
        QTest::newRow("non-ASCII letter") << "/jeux/é" << "'/jeux/é'";
        // An empty word gives no text at all, not a pair of quotes, so a caller has to leave out
        // an option whose value is empty.
        QTest::newRow("empty") << "" << "";
    }
    void shellQuote()
    {
        QFETCH(QString, word);
        QFETCH(QString, quoted);
        QCOMPARE(Platform::shellQuote(word), quoted);
    }

    void launchCommand_data()
    {
        QTest::addColumn<QString>("mameDir");
        QTest::addColumn<QString>("rom");
        QTest::addColumn<QString>("romArg");
        QTest::addColumn<QString>("sampleArg");
        QTest::addColumn<QString>("expected");
        // Begins with its own space, so it can follow a padded name or a folder directly.
        const QString tail = QStringLiteral(" -afs -notb -nodd -nosl -noswitchres -noswitchbpp -hws -mouse -joy");
        // The name keeps its padding: three spaces from "astro   " and one from " -rp" make the
        // four in the result. The shell treats them as one gap.
        QTest::newRow("padded name")
            << "/emu" << "astro   " << " -rp /emu/roms" << " -sp /emu/samples"
            << "/emu/mame astro    -rp /emu/roms -sp /emu/samples" + tail;
        QTest::newRow("eight-character name")
            << "/emu" << "mspacman" << " -rp /r" << " -sp /s" << "/emu/mame mspacman -rp /r -sp /s" + tail;
        QTest::newRow("no paths picked yet") << "/emu" << "pacman  " << "" << ""
                                             << "/emu/mame pacman  " + tail;
        // The arguments arrive unquoted, and only the folder behind the option is quoted. Quoting
        // the whole piece would hand the emulator one word instead of an option and its value.
        QTest::newRow("folders with space and quote")
            << "/my emu" << "pacman  " << " -rp /my roms" << " -sp /it's"
            << "'/my emu/mame' pacman   -rp '/my roms' -sp '/it'\"'\"'s'" + tail;
        // The padding stays outside the quotes, or the emulator would look for a name that ends in
        // five spaces.
        QTest::newRow("name needing quotes") << "/emu" << "a;b     " << "" << ""
                                             << "/emu/mame 'a;b'     " + tail;
        // An option without its folder would take the next option as the folder.
        QTest::newRow("empty ROM folder") << "/emu" << "btime   " << CommandLine::romPathArgFor("") << " -sp /s"
                                          << "/emu/mame btime    -sp /s" + tail;
        QTest::newRow("empty samples folder") << "/emu" << "btime   " << " -rp /r" << CommandLine::samplePathArgFor("")
                                              << "/emu/mame btime    -rp /r" + tail;
        QTest::newRow("bare options") << "/emu" << "btime   " << " -rp " << " -sp "
                                      << "/emu/mame btime   " + tail;
        // The interpreter drops a CR before each line end; '' keeps this one.
        QTest::newRow("CR LF inside a folder") << "/emu" << "btime   " << " -rp /a\r\nb" << ""
                                               << "/emu/mame btime    -rp '/a\r''\nb'" + tail;
        // Left bare, x=y/mame would set a shell variable x and then run btime as the program.
        QTest::newRow("emulator folder that reads as an assignment")
            << "x=y" << "btime   " << "" << "" << "'x=y/mame' btime   " + tail;
        // A single space is a folder name and not an empty one, so the option stays and the space
        // is quoted.
        QTest::newRow("folder of one space") << "/emu" << "btime   " << CommandLine::romPathArgFor(" ") << ""
                                             << "/emu/mame btime    -rp ' '" + tail;
    }
    void launchCommand()
    {
        QFETCH(QString, mameDir);
        QFETCH(QString, rom);
        QFETCH(QString, romArg);
        QFETCH(QString, sampleArg);
        QFETCH(QString, expected);
        // The six video switches every start carries; the expected tail spells them out.
        CommandLine::LaunchPieces pieces{mameDir, rom, romArg, sampleArg, {}};
        // fromUtf16() is given no length and reads up to a NUL, so the entries must be
        // NUL-terminated.
        for (int i = 0; i < 6; ++i)
            pieces.switches[i] = QString::fromUtf16(CommandLine::VideoSwitches[i]);
        QCOMPARE(CommandLine::launchCommand(pieces), expected);
    }

    void refreshScript()
    {
        // The new lists go to .new files first, because a redirection empties its target before
        // the command runs. Each && stops the chain at the first failure, and test -s holds only
        // for a file that exists and is not empty. The old lists are therefore untouched until
        // both new ones have content, and games.txt is replaced last.
        QCOMPARE(CommandLine::refreshScript(QStringLiteral("/emu")),
                 QStringLiteral("/emu/mame -listfull -sortname > /emu/delete.me\r\n"
                                "/emu/mame -listfull -sortname > /emu/games.txt.new"
                                " && /emu/mame -listgames -sortname > /emu/gamedet.txt.new"
                                " && test -s /emu/games.txt.new && test -s /emu/gamedet.txt.new"
                                " && mv -f /emu/gamedet.txt.new /emu/gamedet.txt"
                                " && mv -f /emu/games.txt.new /emu/games.txt"));
        // Index 1 is the script's second line. The program and the redirection target are separate
        // words, so each needs quotes of its own.
        QVERIFY(CommandLine::refreshScript(QStringLiteral("/my emu")).split(QStringLiteral("\r\n"))[1].startsWith(
                 QStringLiteral("'/my emu/mame' -listfull -sortname > '/my emu/games.txt.new' && ")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
