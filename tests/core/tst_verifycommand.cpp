// quarnel --verify-roms: its names matched as the emulator matches them, and
// what it says and how it exits when a name matches nothing or a set is bad,
// each case as Debian's mame 0.251 answers `-verifyroms` for the same names.
#include "core/audit/MachinePatterns.h"
#include "core/audit/VerifyCommand.h"

#include <QTest>

#include <tuple>

namespace {

// Names from the emulator's own list.
const QStringList Machines = {"005",     "galaga", "pabball", "pac90",  "pacman",
                              "pacmanbl", "pacmanf", "palestra", "puckman", "z80"};

// Fills a SetVerdict by assigning one tuple of references to another, so the two lists must stay
// in the same order. Name and parent are both QString, and swapping them on one side only would
// still compile. An empty parent stands for a set without one.
SetVerdict verdict(const QString &name, SetVerdict::Summary summary, const QString &parent = {}, bool device = false)
{
    SetVerdict made;
    std::tie(made.name, made.parent, made.isDevice, made.summary) = std::tie(name, parent, device, summary);
    return made;
}

} // namespace

// Qt Test runs each slot once for every row made by the slot of the same name ending in _data, so
// the two names must change together. The first pair checks the matching of names alone, the
// second the text and exit status made from a finished result.
class TestVerifyCommand : public QObject
{
    Q_OBJECT

private slots:
    void namesMatchAsTheEmulatorMatches_data()
    {
        QTest::addColumn<QStringList>("patterns");
        // The names expected to be taken stand in the order of Machines, because the test offers
        // them in that order.
        QTest::addColumn<QStringList>("taken");
        // Patterns that took nothing, in the order they were given.
        QTest::addColumn<QStringList>("unmatched");
        const QStringList all = Machines;
        const QStringList none;
        QTest::newRow("plain") << QStringList{"pacman"} << QStringList{"pacman"} << none;
        QTest::newRow("case") << QStringList{"PacMan"} << QStringList{"pacman"} << none;
        // The list holds pacman once, so a single take() must mark both patterns as matched.
        // Stopping at the first hit would leave PACMAN among the unmatched.
        QTest::newRow("plain twice, two cases") << QStringList{"pacman", "PACMAN"} << QStringList{"pacman"} << none;
        // `*` ends the comparison: pa*an is every name that begins with pa.
        QTest::newRow("star ends it") << QStringList{"pa*an"}
                                      << QStringList{"pabball", "pac90", "pacman", "pacmanbl", "pacmanf", "palestra"} << none;
        // The star also stands for nothing at all, so pacman itself is taken along with the longer
        // names.
        QTest::newRow("star at the end, nothing after") << QStringList{"pacman*"}
                                                        << QStringList{"pacman", "pacmanbl", "pacmanf"} << none;
        // The comparison ends before the first character, so the text after the star is not looked
        // at and all ten names are taken.
        QTest::newRow("star first") << QStringList{"*pacman"} << all << none;
        QTest::newRow("star, then a line break") << QStringList{"*\n"} << all << none;
        // `?` is exactly one character, never none.
        QTest::newRow("one more") << QStringList{"pacman?"} << QStringList{"pacmanf"} << none;
        // Eight characters are needed: pacmanbl has them, pacmanf is one short and pacman two.
        QTest::newRow("two more") << QStringList{"pacman??"} << QStringList{"pacmanbl"} << none;
        // The question mark uses up one character before the star ends the comparison, so pacman
        // itself drops out, unlike with pacman*.
        QTest::newRow("one or more") << QStringList{"pacman?*"} << QStringList{"pacmanbl", "pacmanf"} << none;
        QTest::newRow("length three") << QStringList{"???"} << QStringList{"005", "z80"} << none;
        // Only the first and third characters are fixed. In puckman they are p and c, so it is
        // taken; pabball has b in third place and palestra has l.
        QTest::newRow("inside") << QStringList{"p?c*"}
                                << QStringList{"pac90", "pacman", "pacmanbl", "pacmanf", "puckman"} << none;
        QTest::newRow("wildcard and case") << QStringList{"Z8?"} << QStringList{"z80"} << none;
        // Nothing else is special.
        QTest::newRow("brackets") << QStringList{"pac[m]an"} << none << QStringList{"pac[m]an"};
        // A regular expression ending in $ can match just before a final line break, so this row
        // tells an exact comparison from such a translation.
        QTest::newRow("a line break") << QStringList{"pacman\n"} << none << QStringList{"pacman\n"};
        QTest::newRow("a space") << QStringList{" pacman"} << none << QStringList{" pacman"};
        QTest::newRow("empty") << QStringList{""} << none << QStringList{""};
        // No name in Machines is one character long, so even a bare wildcard can end up unmatched.
        QTest::newRow("one character") << QStringList{"?"} << none << QStringList{"?"};
        QTest::newRow("known and unknown") << QStringList{"nosuchgame", "pacman", "other*"} << QStringList{"pacman"}
                                           << QStringList{"nosuchgame", "other*"};
    }

    void namesMatchAsTheEmulatorMatches()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, unmatched);
        // The object gathers state: take() answers for one name and also notes which patterns it
        // satisfied. unmatched() therefore means something only after the whole list has been
        // offered.
        MachinePatterns wanted(patterns);
        QStringList got;
        for (const QString &name : Machines) {
            if (wanted.take(name))
                got.append(name);
        }
        QCOMPARE(got, taken);
        QCOMPARE(wanted.unmatched(), unmatched);
    }

    void exitsAndSaysAsTheEmulator_data()
    {
        using S = SetVerdict::Summary;
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<std::vector<SetVerdict>>("verdicts");
        QTest::addColumn<QStringList>("unmatched");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("status");
        const SetVerdict badPacman = verdict("pacman", S::Bad, "puckman");
        const SetVerdict pong = verdict("pong", S::BestAvailable);
        const SetVerdict noPuckman = verdict("puckman", S::NotFound);
        // The bad set counts as found but not as OK. Its own line goes to the output, while the
        // count goes to the error stream because a set is bad, and the status is 2.
        QTest::newRow("a bad set") << QStringList{"pacman"} << std::vector{badPacman} << QStringList{}
                                   << "romset pacman [puckman] is bad\n"
                                   << "1 romsets found, 0 were OK.\n" << 2;
        // A set that was not found gets no line and is left out of the count, so two names give 1
        // found. With nothing bad, the count goes to the output and the status is 0.
        QTest::newRow("all OK") << QStringList{"pong", "puckman"} << std::vector{pong, noPuckman} << QStringList{}
                                << "romset pong is best available\n1 romsets found, 1 were OK.\n"
                                << "" << 0;
        // With no patterns the verdicts are reported as they come. One bad set among them is
        // enough to send the count to the error stream and make the status 2.
        QTest::newRow("no names") << QStringList{} << std::vector{badPacman, pong} << QStringList{}
                                  << "romset pacman [puckman] is bad\nromset pong is best available\n"
                                  << "2 romsets found, 1 were OK.\n" << 2;
        // Every name that matched nothing is named; the sets found are still
        // shown, and there is no count.
        QTest::newRow("known and unknown") << QStringList{"pacman", "nosuchgame"} << std::vector{badPacman}
                                           << QStringList{"nosuchgame"} << "romset pacman [puckman] is bad\n"
                                           << "No matching systems found for 'nosuchgame'\n" << 5;
        QTest::newRow("only unknown") << QStringList{"nosuchgame", "pac[m]an"} << std::vector<SetVerdict>{}
                                      << QStringList{"nosuchgame", "pac[m]an"} << ""
                                      << "No matching systems found for 'nosuchgame'\n"
                                         "No matching systems found for 'pac[m]an'\n"
                                      << 5;
        // One name, nothing of it found.
        QTest::newRow("one name not found") << QStringList{"puckman"} << std::vector{noPuckman} << QStringList{} << ""
                                            << "romset \"puckman\" not found!\n" << 2;
        // The message quotes the pattern as typed, not the puckman it matched.
        QTest::newRow("one pattern, none found") << QStringList{"puck*"} << std::vector{noPuckman} << QStringList{}
                                                 << "" << "romset \"puck*\" not found!\n" << 2;
        QTest::newRow("one device without files") << QStringList{"z80"}
                                                  << std::vector{verdict("z80", S::NeedsNothing, {}, true)}
                                                  << QStringList{} << "" << "romset \"z80\" has no roms!\n" << 2;
        // The message for a single name depends on the number of patterns. With two, the same lack
        // of files gives a count of zero on the output and status 0.
        QTest::newRow("two names, none found") << QStringList{"puckman", "galaga"}
                                               << std::vector{noPuckman, verdict("galaga", S::NotFound)}
                                               << QStringList{} << "0 romsets found, 0 were OK.\n" << "" << 0;
    }

    void exitsAndSaysAsTheEmulator()
    {
        QFETCH(QStringList, patterns);
        QFETCH(std::vector<SetVerdict>, verdicts);
        QFETCH(QStringList, unmatched);
        // The result is filled by hand, so report() is tested without auditing any files.
        AuditRun::Result result;
        result.verdicts = verdicts;
        result.unmatched = unmatched;
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const int status = VerifyCommand::report(result, patterns, out, err);
        out.flush();
        err.flush();
        // QTEST compares with the named column of the current row, which is why out, err and
        // status are not fetched above.
        QTEST(outText, "out");
        QTEST(errText, "err");
        QTEST(status, "status");
    }
};

// No application object is created, so nothing tested here may depend on one.
QTEST_APPLESS_MAIN(TestVerifyCommand)
#include "tst_verifycommand.moc"
