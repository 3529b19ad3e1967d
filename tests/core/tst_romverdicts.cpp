// The reading of the emulator's -verifyroms output: one line at a time, the
// verdict on a set it is silent about, and output that arrives in pieces.
#include "core/catalogue/RomCheck.h"

#include <QTest>

using Result = MachineInfo::RomCheck;
// Makes the enum usable as a column type: addColumn and QFETCH carry values through QVariant. The
// macro has to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(MachineInfo::RomCheck)

namespace {

// Sets just the two fields the verdict test varies; the rest keep their defaults.
MachineInfo machine(const QString &name, bool needsFiles)
{
    MachineInfo m;
    m.name = name;
    m.needsFiles = needsFiles;
    return m;
}

} // namespace

class TestRomVerdicts : public QObject
{
    Q_OBJECT

private slots:
    // A row with an empty name expects no report at all, so its result column is filler that is
    // never compared. The closing column is checked for every row.
    void readsTheEmulatorsLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name"); // empty: no verdict
        QTest::addColumn<Result>("result");
        QTest::addColumn<bool>("closing");
        QTest::newRow("good") << "romset puckman is good" << "puckman" << Result::Good << false;
        QTest::newRow("good clone") << "romset pacman [puckman] is good" << "pacman" << Result::Good << false;
        QTest::newRow("best available") << "romset pong is best available" << "pong" << Result::BestAvailable << false;
        QTest::newRow("best available clone")
            << "romset 1392apvs [1292apvs] is best available" << "1392apvs" << Result::BestAvailable << false;
        QTest::newRow("bad") << "romset puckman is bad" << "puckman" << Result::Incomplete << false;
        QTest::newRow("bad clone") << "romset pacman [puckman] is bad" << "pacman" << Result::Incomplete << false;
        QTest::newRow("not found") << "romset galaga not found" << "galaga" << Result::Missing << false;
        // Output split at the newline alone leaves the carriage return on the line; it must not
        // hide the verdict.
        QTest::newRow("carriage return") << "romset galaga is good\r" << "galaga" << Result::Good << false;
        // A line about a single file ends much like a set's "not found", but must not mark the set
        // as missing.
        QTest::newRow("file not found")
            << "puckman     : pm1_prg2.6k (2048 bytes) - NOT FOUND" << "" << Result::Unchecked << false;
        QTest::newRow("file of a long name")
            << "alfaskop4101: alfaskop4101.bin (2048 bytes) - NOT FOUND - NO GOOD DUMP KNOWN" << ""
            << Result::Unchecked << false;
        QTest::newRow("file wrong length")
            << "puckman     : pm1_prg1.6e (2048 bytes) - INCORRECT LENGTH: 3 bytes" << "" << Result::Unchecked << false;
        QTest::newRow("summary") << "198 romsets found, 197 were OK." << "" << Result::Unchecked << true;
        // Differs from the "not found" row above by the quotes and the exclamation mark: it closes
        // the run and gives no verdict on galaga.
        QTest::newRow("nothing matched") << "romset \"galaga\" not found!" << "" << Result::Unchecked << true;
        QTest::newRow("no such system")
            << "No matching systems found for 'xyz'" << "" << Result::Unchecked << false;
        // Two spaces with nothing between them: the name would be empty, so the line is refused.
        QTest::newRow("no name") << "romset  is good" << "" << Result::Unchecked << false;
        QTest::newRow("unclosed parent") << "romset pacman [puckman is good" << "" << Result::Unchecked << false;
        QTest::newRow("words after") << "romset pacman is good enough" << "" << Result::Unchecked << false;
        QTest::newRow("sample set") << "sampleset pacman is good" << "" << Result::Unchecked << false;
        // The wording of a summary is not enough; without digits for the counts the line closes
        // nothing.
        QTest::newRow("summary without counts") << "some romsets found, few were OK." << ""
                                                << Result::Unchecked << false;
    }

    void readsTheEmulatorsLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(Result, result);
        QFETCH(bool, closing);
        const std::optional<RomCheck::Report> report = RomCheck::parseLine(line);
        // Checked before the report is opened, so a missing report fails here instead of skipping
        // the comparisons below.
        QCOMPARE(report.has_value(), !name.isEmpty());
        if (report) {
            QCOMPARE(report->name, name);
            QCOMPARE(report->result, result);
        }
        QCOMPARE(RomCheck::isClosingLine(line), closing);
    }

    void aSetTheEmulatorIsSilentAboutIsMissingOnlyWhenItNeedsFiles_data()
    {
        QTest::addColumn<bool>("needsFiles");
        // Held as int so that -1 can mean absent; this relies on the enum values used here not
        // being negative.
        QTest::addColumn<int>("reported"); // -1: not reported
        QTest::addColumn<Result>("mark");
        QTest::newRow("reported good") << true << int(Result::Good) << Result::Good;
        QTest::newRow("reported bad") << true << int(Result::Incomplete) << Result::Incomplete;
        QTest::newRow("reported not found") << true << int(Result::Missing) << Result::Missing;
        QTest::newRow("silent, needs files") << true << -1 << Result::Missing;
        QTest::newRow("silent, no files") << false << -1 << Result::Good;
        // A machine that needs no files is good even when it is reported as not found: needsFiles
        // outweighs that report.
        QTest::newRow("no files, reported not found") << false << int(Result::Missing) << Result::Good;
    }

    void aSetTheEmulatorIsSilentAboutIsMissingOnlyWhenItNeedsFiles()
    {
        QFETCH(bool, needsFiles);
        QFETCH(int, reported);
        QFETCH(Result, mark);
        // The unrelated entry keeps the hash from being empty. In the "silent, needs files" row it
        // is the sole entry, and its Good must not leak to "game", which is Missing.
        QHash<QString, Result> verdicts{{"other", Result::Good}};
        if (reported >= 0)
            verdicts.insert("game", Result(reported));
        QCOMPARE(RomCheck::verdict(machine("game", needsFiles), verdicts), mark);
    }

    void outputInPiecesGivesTheSameVerdicts()
    {
        const QByteArray out = "puckman     : pm1_prg2.6k (2048 bytes) - NOT FOUND\n"
                               "romset puckman is bad\nromset pacman [puckman] is good\r\n"
                               "romset pong is best available\n";
        const QByteArray err = "ALSA lib confmisc.c:855: cannot find card '0'\n2 romsets found, 1 were OK.";
        RomCheck::Collector collector;
        // One byte per call puts a break at every possible place, even between \r and \n. The view
        // points at the loop variable, so the collector has to copy what it keeps.
        for (char c : out)
            collector.feedOutput(QByteArrayView(&c, 1));
        for (char c : err)
            collector.feedErrors(QByteArrayView(&c, 1));
        // The summary is complete in its words but still unterminated, so it counts only once
        // finish() takes the remainder as a line.
        QVERIFY(!collector.closed()); // the last line has no line end yet
        collector.finish();
        QVERIFY(collector.closed());
        // Four lines of output give three entries: the file line adds none, and puckman's verdict
        // comes from its romset line.
        QCOMPARE(collector.reported(), (QHash<QString, Result>{
                                           {"puckman", Result::Incomplete}, {"pacman", Result::Good},
                                           {"pong", Result::BestAvailable}}));
        // The last set with a verdict, not disturbed by the error text fed afterwards.
        QCOMPARE(collector.lastName(), QStringLiteral("pong"));
        // Of the two error lines only the final one is returned, even though it has no line end.
        QCOMPARE(RomCheck::lastWords(collector.errors()), QStringLiteral("2 romsets found, 1 were OK."));
    }
};

// Runs without a GUI application, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRomVerdicts)
#include "tst_romverdicts.moc"
