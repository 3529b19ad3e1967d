// The audit of a software list's sets: what each software needs, read from
// its hash file, and each set's verdict in every layout the emulator reads
// under <rompath>/<list>.
#include "Fixtures.h"
#include "Packs.h"
#include "core/audit/AuditReport.h"
#include "core/audit/SoftwareAudit.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>


namespace {

// Checks how a software list's hash file is read into needs, and how sets on disk are judged
// against them. hashFile and layOut both take their bytes from romBytes(name), so a stored member
// matches its entry unless a case changes it on purpose. verdicts_data pairs a software and a
// layout with the expected words; verdicts writes that layout, reads the needs and audits them.
// The hash file is shared by the tests, so adding a software to it also changes the counts of
// seven they expect.
QString rom(const QString &name, const QString &extra = {})
{
    const QByteArray bytes = romBytes(name);
    // Size and CRC follow the bytes, while the SHA-1 is forty letters a whatever the name. The
    // cases expected to be good therefore cannot depend on a file's SHA-1 being compared.
    return QStringLiteral(R"(<rom name="%1" size="%2" crc="%3" sha1="%4" offset="0"%5/>)")
        .arg(name)
        .arg(bytes.size())
        .arg(crcOf(bytes), QString(40, u'a'), extra);
}

// Kept as raw bytes: hashFile writes it out as hex and layOut hands it to chd(). The CHD case
// matches because both sides use this one constant.
const QByteArray DiskSha1 = QByteArray::fromHex("0123456789abcdef0123456789abcdef01234567");

// A hash file as the emulator ships them: each software's parts, with data
// areas of named files and the unnamed pieces that continue them.
QByteArray hashFile()
{
    const QString cart = QStringLiteral(R"(<part name="cart" interface="test_cart"><dataarea name="rom" size="128">%1</dataarea></part>)");
    // Nine entries, of which the first seven are kept. p2 stands in both parent and clone, which
    // is what the split and merged cases of the clone rely on.
    const QString software[] = {
        QStringLiteral(R"(<software name="parent"><description>Parent</description>%1</software>)")
            .arg(cart.arg(rom("p1") + R"(<rom size="64" offset="64" loadflag="continue"/>)" + rom("p2"))),
        QStringLiteral(R"(<software name="clone" cloneof="parent"><description>Clone</description>%1</software>)")
            .arg(cart.arg(rom("c1") + rom("p2"))),
        QStringLiteral(R"(<software name="twodisks"><description>Two disks</description>)"
                       R"(<part name="flop1" interface="floppy_3_5"><dataarea name="flop" size="64">%1</dataarea></part>)"
                       R"(<part name="flop2" interface="floppy_3_5"><dataarea name="flop" size="64">%2</dataarea></part></software>)")
            .arg(rom("disk1"), rom("disk2")),
        QStringLiteral(R"(<software name="nodumper"><description>No dump</description>%1</software>)")
            .arg(cart.arg(rom("n1") + R"(<rom name="n2" size="64" status="nodump"/>)")),
        QStringLiteral(R"(<software name="baddumper"><description>Bad dump</description>%1</software>)")
            .arg(cart.arg(rom("bd", R"( status="baddump")"))),
        QStringLiteral(R"(<software name="cdgame"><description>CD</description><part name="cdrom" interface="cdrom">)"
                       R"(<diskarea name="cdrom"><disk name="cdgame" sha1="%1"/></diskarea></part></software>)")
            .arg(QString::fromLatin1(DiskSha1.toHex())),
        QStringLiteral(R"(<software name="noroms"><description>Nothing</description><part name="cart" interface="test_cart"/></software>)"),
        // Left out of the list, so of the check: without a name, with a name that is not plain.
        QStringLiteral(R"(<software><description>Unnamed</description>%1</software>)").arg(cart.arg(rom("u1"))),
        QStringLiteral(R"(<software name="../parent"><description>Climbing</description>%1</software>)").arg(cart.arg(rom("u2"))),
    };
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<softwarelist name=\"testlist\" description=\"Test\">\n");
    for (const QString &one : software)
        xml += one + u'\n';
    return (xml + QStringLiteral("</softwarelist>\n")).toUtf8();
}

// Lays out one case under <folder>/testlist: "parent.zip:p1,p2",
// "parent/:p1", "parent.7z:p1", "cdgame/:cdgame.chd". A member "x~crc" has
// one byte changed, "x>y" is stored under the name y.
void layOut(const QString &folder, const QStringList &layout)
{
    // An item splits at its first colon: "parent.zip:p1~crc,p2" gives the target "parent.zip" and
    // the members "p1~crc" and "p2".
    for (const QString &item : layout) {
        const QString target = item.section(u':', 0, 0);
        const QString path = folder + QStringLiteral("/testlist/") + target;
        // Made inside the loop, so an empty layout leaves no testlist folder at all.
        QDir().mkpath(folder + QStringLiteral("/testlist"));
        Members members;
        for (const QString &member : item.section(u':', 1).split(u',', Qt::SkipEmptyParts)) {
            // The name is cut before either mark, because the bytes are chosen by the original
            // name: "p1>other.bin" still gets the bytes of p1.
            QString name = member.section(u'~', 0, 0).section(u'>', 0, 0);
            QByteArray bytes = name == QLatin1String("cdgame.chd") ? chd(DiskSha1) : romBytes(name);
            // Flipping the lowest bit of the first byte changes the CRC and leaves the size as it
            // was, so the case tests the CRC alone.
            if (member.endsWith(QLatin1String("~crc")))
                bytes[0] = char(bytes[0] ^ 1);
            // Renamed only after the bytes are made. A member carries one mark at a time:
            // "p1>y~crc" would be stored under the name "y~crc".
            if (member.contains(u'>'))
                name = member.section(u'>', 1);
            members.append({name, bytes});
        }
        // The ending of the path, ".zip", ".7z" or "/", is all that tells writeSet which kind of
        // set to make.
        writeSet(path, members);
    }
}

} // namespace

class TestSoftwareAudit : public QObject
{
    Q_OBJECT

private slots:
    void needsAreReadFromTheHashFile()
    {
        const SoftwareAudit::Needs read = SoftwareAudit::readNeeds(hashFile());
        QVERIFY2(read.needs, qPrintable(read.problem));
        const RomNeeds &needs = *read.needs;
        QCOMPARE(needs.count(), 7); // the unnamed and the climbing one are left out
        // The piece that continues p1 is no file of its own.
        QCOMPARE(needs.find(QStringLiteral("parent"))->roms.size(), size_t(2));
        const MachineNeeds *clone = needs.find(QStringLiteral("clone"));
        QCOMPARE(clone->cloneOf, QStringLiteral("parent"));
        // The hash file has only a cloneof attribute, yet romOf must name the parent too.
        QCOMPARE(clone->romOf, QStringLiteral("parent"));
        QCOMPARE(needs.find(QStringLiteral("twodisks"))->roms.size(), size_t(2)); // both parts
        // The index follows the order in the hash file: n1 is 0 and n2, the one without a dump, is
        // 1.
        QVERIFY(needs.find(QStringLiteral("nodumper"))->roms[1].flags & RomNeed::NoDump);
        QVERIFY(needs.find(QStringLiteral("baddumper"))->roms[0].flags & RomNeed::BadDump);
        QCOMPARE(needs.find(QStringLiteral("cdgame"))->disks.at(0).sha1, DiskSha1);
        QVERIFY(needs.find(QStringLiteral("noroms"))->roms.empty());

        // Forty bytes take away the closing list tag, the last software's and part's closing tags,
        // and five bytes of the data area's, so the text ends in the middle of a tag.
        const SoftwareAudit::Needs broken = SoftwareAudit::readNeeds(hashFile().chopped(40));
        QVERIFY(!broken.needs);
        QVERIFY(broken.problem.contains(QLatin1String("XML")));
        QVERIFY(!SoftwareAudit::readNeedsFile(QStringLiteral("/nonexistent/testlist.xml")).problem.isEmpty());
    }

    void verdicts_data()
    {
        QTest::addColumn<QString>("software");
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QString>("summary");

        QTest::newRow("zip") << "parent" << QStringList{"parent.zip:p1,p2"} << "good";
        QTest::newRow("folder") << "parent" << QStringList{"parent/:p1,p2"} << "good";
        QTest::newRow("7z") << "parent" << QStringList{"parent.7z:p1,p2"} << "good";
        QTest::newRow("found by CRC under another name") << "parent" << QStringList{"parent.zip:p1>other.bin,p2"} << "good";
        QTest::newRow("wrong CRC") << "parent" << QStringList{"parent.zip:p1~crc,p2"} << "bad";
        QTest::newRow("missing file") << "parent" << QStringList{"parent.zip:p1"} << "bad";
        QTest::newRow("nothing there") << "parent" << QStringList{} << "not found";
        QTest::newRow("another software's set only") << "parent" << QStringList{"clone.zip:c1"} << "not found";
        QTest::newRow("split clone") << "clone" << QStringList{"parent.zip:p1,p2", "clone.zip:c1"} << "good";
        QTest::newRow("clone inside the parent's set") << "clone" << QStringList{"parent.zip:p1,p2,c1"} << "good";
        QTest::newRow("clone set whole") << "clone" << QStringList{"clone.zip:c1,p2"} << "good";
        // c1 is there but p2 is nowhere, so the set counts as present and incomplete.
        QTest::newRow("split clone, parent missing") << "clone" << QStringList{"clone.zip:c1"} << "bad";
        // p2 is found, but it is the parent's as well. Without c1, the one file of the clone's
        // own, the clone counts as absent and not as bad.
        QTest::newRow("clone with only the parent's files") << "clone" << QStringList{"parent.zip:p1,p2"} << "not found";
        QTest::newRow("both parts") << "twodisks" << QStringList{"twodisks.zip:disk1,disk2"} << "good";
        // The verdict is for the whole software: a complete second part does not make up for the
        // first.
        QTest::newRow("one part missing") << "twodisks" << QStringList{"twodisks/:disk2"} << "bad";
        // n2 was never dumped, so its absence lowers the verdict without making it bad.
        QTest::newRow("nodump missing") << "nodumper" << QStringList{"nodumper.zip:n1"} << "best available";
        QTest::newRow("bad dump") << "baddumper" << QStringList{"baddumper.zip:bd"} << "best available";
        QTest::newRow("CHD") << "cdgame" << QStringList{"cdgame/:cdgame.chd"} << "good";
        QTest::newRow("CHD missing") << "cdgame" << QStringList{} << "not found";
        QTest::newRow("needs nothing") << "noroms" << QStringList{} << "needs nothing";
    }

    void verdicts()
    {
        QFETCH(QString, software);
        QFETCH(QStringList, layout);
        QFETCH(QString, summary);

        // The list's sets may be in any ROM folder; one without the list's folder is no fault.
        QTemporaryDir empty, roms;
        layOut(roms.path(), layout);
        const SoftwareAudit::Needs read = SoftwareAudit::readNeeds(hashFile());
        QVERIFY(read.needs);
        ArchiveCache cache;
        const SoftwareAudit::Verdicts verdicts =
            SoftwareAudit::audit(*read.needs, QStringLiteral("testlist"), {empty.path(), roms.path()}, cache);
        QVERIFY2(verdicts.problems.isEmpty(), qPrintable(verdicts.problems.join(u'\n')));
        QCOMPARE(verdicts.bySoftware.size(), 7);
        // Checked first because value() returns a default verdict for a missing key, which would
        // hide the absence.
        QVERIFY(verdicts.bySoftware.contains(software));
        QCOMPARE(AuditReport::summaryWords(verdicts.bySoftware.value(software)), summary);
    }

    void stopsWhenCancelled()
    {
        QTemporaryDir roms;
        const SoftwareAudit::Needs read = SoftwareAudit::readNeeds(hashFile());
        ArchiveCache cache;
        int asked = 0;
        // The callback says no twice and yes the third time. Two verdicts are then expected, so
        // the audit has to ask once before each software and keep what it has already judged.
        const SoftwareAudit::Verdicts verdicts = SoftwareAudit::audit(
            *read.needs, QStringLiteral("testlist"), {roms.path()}, cache, [&] { return ++asked > 2; });
        QVERIFY(verdicts.cancelled);
        QCOMPARE(verdicts.bySoftware.size(), 2);
    }
};

// Runs without a display. The moc include below is needed because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(TestSoftwareAudit)
#include "tst_softwareaudit.moc"
