// The audit of ROM sets: what each machine needs, read from a list XML and
// stored; each set's verdict and files in every layout the emulator reads;
// the archive results cache.
#include "Fixtures.h"
#include "Packs.h"
#include "core/audit/AuditReport.h"
#include "core/audit/AuditRun.h"
#include "core/audit/BackgroundAudit.h"
#include "core/audit/KeptVerdicts.h"
#include "core/audit/RomAudit.h"
#include "core/catalogue/ListXmlReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString rom(const QString &name, const QString &extra = {})
{
    const QByteArray bytes = romBytes(name);
    return QStringLiteral(R"(<rom name="%1" size="%2" crc="%3" sha1="%4"%5/>)")
        .arg(name)
        .arg(bytes.size())
        .arg(crcOf(bytes), QString(40, u'a'), extra);
}

const QByteArray DiskSha1 = QByteArray::fromHex("0123456789abcdef0123456789abcdef01234567");

QByteArray listXml()
{
    const QString machines[] = {
        QStringLiteral(R"(<machine name="parent">%1%2</machine>)").arg(rom("p1"), rom("p2")),
        QStringLiteral(R"(<machine name="clone" cloneof="parent" romof="parent">%1%2</machine>)")
            .arg(rom("c1"), rom("p2", R"( merge="p2")")),
        QStringLiteral(R"(<machine name="mybios" isbios="yes">%1</machine>)").arg(rom("bios1")),
        QStringLiteral(R"(<machine name="biosgame" romof="mybios">%1%2</machine>)")
            .arg(rom("b1"), rom("bios1", R"( merge="bios1" bios="default")")),
        QStringLiteral(R"(<machine name="devgame">%1<device_ref name="mydev"/><device_ref name="cpu"/></machine>)").arg(rom("d1")),
        QStringLiteral(R"(<machine name="mydev" isdevice="yes" runnable="no">%1</machine>)").arg(rom("dev1")),
        QStringLiteral(R"(<machine name="devonly"><device_ref name="mydev"/></machine>)"),
        QStringLiteral(R"(<machine name="nodumpdev"><rom name="nd" size="64" status="nodump"/><device_ref name="mydev"/></machine>)"),
        QStringLiteral(R"(<machine name="nodumpclone" cloneof="parent" romof="parent"><rom name="nd" size="64" status="nodump"/><device_ref name="mydev"/></machine>)"),
        QStringLiteral(R"(<machine name="nodumpparent"><rom name="nd" size="64" status="nodump"/><device_ref name="mydev"/></machine>)"),
        QStringLiteral(R"(<machine name="nodumpclone2" cloneof="nodumpparent" romof="nodumpparent"><rom name="nd" size="64" status="nodump"/><device_ref name="mydev"/></machine>)"),
        QStringLiteral(R"(<machine name="cpu" isdevice="yes" runnable="no"/>)"),
        QStringLiteral(R"(<machine name="nodumper">%1<rom name="n2" size="64" status="nodump"/></machine>)").arg(rom("n1")),
        QStringLiteral(R"(<machine name="optgame">%1%2</machine>)").arg(rom("o1"), rom("o2", R"( optional="yes")")),
        QStringLiteral(R"(<machine name="baddumper">%1</machine>)").arg(rom("bd", R"( status="baddump")")),
        QStringLiteral(R"(<machine name="chdgame">%1<disk name="cgdisk" sha1="%2"/></machine>)")
            .arg(rom("cg1"), QString::fromLatin1(DiskSha1.toHex())),
        // Every file of it is its parent's; and the same of a device (as a
        // keyboard's language variant).
        QStringLiteral(R"(<machine name="mergeonly" cloneof="parent" romof="parent">%1</machine>)").arg(rom("p2", R"( merge="p2")")),
        QStringLiteral(R"(<machine name="kbd_us" isdevice="yes" runnable="no">%1</machine>)").arg(rom("k1")),
        QStringLiteral(R"(<machine name="kbd_de" isdevice="yes" runnable="no" romof="kbd_us">%1</machine>)").arg(rom("k1", R"( merge="k1")")),
        // Its disk is its parent's, kept under the parent's name for it.
        QStringLiteral(R"(<machine name="chdclone" cloneof="chdgame" romof="chdgame">%1<disk name="ccdisk" merge="cgdisk" sha1="%2"/></machine>)")
            .arg(rom("cc1"), QString::fromLatin1(DiskSha1.toHex())),
        QStringLiteral(R"(<machine name="samplegame">%1<sample name="boom"/><sample name="bang"/></machine>)").arg(rom("s1")),
        QStringLiteral(R"(<machine name="noroms"><description>Nothing</description></machine>)"),
        // A clone of a machine on a BIOS: the BIOS's files are two romof away.
        QStringLiteral(R"(<machine name="biosparent" romof="mybios">%1%2</machine>)")
            .arg(rom("bp1"), rom("bios1", R"( merge="bios1")")),
        QStringLiteral(R"(<machine name="biosclone" cloneof="biosparent" romof="biosparent">%1%2%3</machine>)")
            .arg(rom("bc1"), rom("bp1", R"( merge="bp1")"), rom("bios1", R"( merge="bios1")")),
        // A device whose only file has no dump and is optional (as qs1000's),
        // and machines that fill its region themselves or leave it to it.
        QStringLiteral(R"(<machine name="sounddev" isdevice="yes" runnable="no"><rom name="sd.bin" size="64" status="nodump" region="cpu" optional="yes"/></machine>)"),
        QStringLiteral(R"(<machine name="filler">%1%2<device_ref name="sounddev"/></machine>)")
            .arg(rom("f1"), rom("f2", R"( region="sounddev:cpu")")),
        QStringLiteral(R"(<machine name="nofiller">%1<device_ref name="sounddev"/></machine>)").arg(rom("nf1")),
    };
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<mame build=\"0.251\">\n");
    for (const QString &machine : machines)
        xml += machine + u'\n';
    return (xml + QStringLiteral("</mame>\n")).toUtf8();
}

RomNeeds readNeeds()
{
    ListXmlReader reader;
    const QByteArray xml = listXml();
    // In small pieces, as the emulator's pipe gives them.
    for (qsizetype at = 0; at < xml.size(); at += 7)
        reader.feed(xml.constData() + at, std::min<qsizetype>(7, xml.size() - at));
    if (!reader.finish())
        qFatal("%s", qPrintable(reader.error()));
    QString problem;
    std::optional<RomNeeds> needs = RomNeeds::decode(reader.romNeeds().take(), RomNeedsCollector::HeaderRoom, &problem);
    if (!needs)
        qFatal("%s", qPrintable(problem));
    return std::move(*needs);
}

// A CHD header of version 5 with this SHA-1 of its contents.
// Lays out one case: "parent.zip:p1,p2~crc", "parent/:p1", "parent.7z:p1",
// "chdgame/:cgdisk.chd", "parent.zip=damaged", "parent.zip=fifo",
// "parent.zip=loop". A member "x~crc" has one byte changed, "x~size" is cut
// short, "x~huge" (loose files only) is a sparse file of 1 TiB, "x~cut" (a
// CHD) ends after its header, "x>y" is stored under the name y.
void layOut(const QString &folder, const QStringList &layout)
{
    for (const QString &item : layout) {
        const QString target = item.section(u':', 0, 0).section(u'=', 0, 0);
        const QString path = folder + u'/' + target;
        if (item.endsWith(QLatin1String("=damaged"))) {
            writeFile(path, "PK\x03\x04 this is no zip at all");
            continue;
        }
        if (item.endsWith(QLatin1String("=fifo"))) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            continue;
        }
        if (item.endsWith(QLatin1String("=loop"))) {
            QVERIFY(QFile::link(path, path));
            continue;
        }
        Members members;
        for (const QString &member : item.section(u':', 1).split(u',', Qt::SkipEmptyParts)) {
            QString name = member.section(u'~', 0, 0).section(u'>', 0, 0);
            QByteArray bytes = name == QLatin1String("cgdisk.chd") ? chd(DiskSha1) : romBytes(name);
            if (member.endsWith(QLatin1String("~crc")))
                bytes[0] = char(bytes[0] ^ 1);
            else if (member.endsWith(QLatin1String("~size")))
                bytes.chop(8);
            else if (member.endsWith(QLatin1String("~sha1")))
                bytes = chd(QByteArray(20, '\x11'));
            else if (member.endsWith(QLatin1String("~cut")))
                bytes.truncate(124);
            if (member.contains(u'>'))
                name = member.section(u'>', 1);
            members.append({name, bytes});
        }
        writeSet(path, members);
        for (const QString &member : item.section(u':', 1).split(u',', Qt::SkipEmptyParts)) {
            if (member.endsWith(QLatin1String("~huge")))
                QVERIFY(QFile::resize(path + member.section(u'~', 0, 0), qint64(1) << 40));
        }
    }
}

// The files that are not simply good: "p1=wrong CRC", in the emulator's order.
QString notGood(const SetVerdict &verdict)
{
    QStringList out;
    for (const FileVerdict &file : verdict.files) {
        if (file.status == FileVerdict::Status::Good)
            continue;
        SetVerdict one;
        one.files = {file};
        const QString line = AuditReport::fileLines(one).section(QStringLiteral(" - "), 1).section(u'\n', 0, 0);
        out << file.name + u'=' + line;
    }
    return out.join(u' ');
}

// The list stored as Update Game List stores it, with an empty ROM folder
// beside it: the setup of an audit of it. No program when it could not be.
AuditRun::Setup storeList(ScratchHome &home, const QByteArray &xml)
{
    ListXmlReader reader;
    if (!reader.feed(xml.constData(), xml.size()) || !reader.finish())
        return {};
    CatalogueStore::Catalogue catalogue;
    catalogue.program = home.path(QStringLiteral("mame"));
    catalogue.stamp = {1234, 5678};
    catalogue.machines = reader.takeMachines();
    QByteArray gathered = reader.romNeeds().take();
    QString problem;
    const std::optional<RomNeeds> needs = RomNeeds::decode(gathered, RomNeedsCollector::HeaderRoom, &problem);
    if (!CatalogueStore::save(catalogue).isEmpty() || !needs
        || !RomNeedsStore::save(catalogue.program, catalogue.stamp, needs->count(), gathered).isEmpty())
        return {};
    AuditRun::Setup setup;
    setup.program = catalogue.program;
    setup.romsBox = home.path(QStringLiteral("roms"));
    setup.cacheFile = home.path(QStringLiteral("archives.bin"));
    QDir().mkpath(setup.romsBox);
    return setup;
}

} // namespace

class TestRomAudit : public QObject
{
    Q_OBJECT

private slots:
    void needsAreReadFromTheListXml()
    {
        const RomNeeds needs = readNeeds();
        // Devices are kept too: their files are looked for with the machines that use them.
        QCOMPARE(needs.count(), 27);
        const MachineNeeds *clone = needs.find(QStringLiteral("clone"));
        QVERIFY(clone);
        QCOMPARE(clone->cloneOf, QStringLiteral("parent"));
        QCOMPARE(clone->romOf, QStringLiteral("parent"));
        QCOMPARE(clone->roms.size(), size_t(2));
        QCOMPARE(clone->roms[1].merge, QStringLiteral("p2"));
        QCOMPARE(QStringLiteral("%1").arg(clone->roms[0].crc, 8, 16, QLatin1Char('0')), crcOf(romBytes("c1")));
        QCOMPARE(clone->roms[0].sha1, QByteArray(20, '\xaa'));
        const MachineNeeds *nodumper = needs.find(QStringLiteral("nodumper"));
        QVERIFY(nodumper->roms[1].flags & RomNeed::NoDump);
        QVERIFY(!(nodumper->roms[1].flags & RomNeed::HasCrc));
        QVERIFY(needs.find(QStringLiteral("optgame"))->roms[1].flags & RomNeed::Optional);
        QVERIFY(needs.find(QStringLiteral("baddumper"))->roms[0].flags & RomNeed::BadDump);
        QCOMPARE(needs.find(QStringLiteral("biosgame"))->roms[1].bios, QStringLiteral("default"));
        QCOMPARE(needs.find(QStringLiteral("chdgame"))->disks.at(0).sha1, DiskSha1);
        QCOMPARE(needs.find(QStringLiteral("samplegame"))->samples, QStringList({"boom", "bang"}));
        QCOMPARE(needs.find(QStringLiteral("devgame"))->deviceRefs, QStringList({"mydev", "cpu"}));
        // Resolved at the read, devices listed after the machine included.
        const std::vector<int> &devices = needs.find(QStringLiteral("devgame"))->deviceIndices;
        QCOMPARE(devices.size(), size_t(2));
        QCOMPARE(needs.at(devices[0]), needs.find(QStringLiteral("mydev")));
        QCOMPARE(needs.at(devices[1]), needs.find(QStringLiteral("cpu")));
        QVERIFY(needs.find(QStringLiteral("mydev"))->isDevice);
        QVERIFY(needs.find(QStringLiteral("mybios"))->isBios);
    }

    void needsFileIsTiedToItsCatalogue()
    {
        ScratchHome home;
        ListXmlReader reader;
        const QByteArray xml = listXml();
        QVERIFY(reader.feed(xml.constData(), xml.size()) && reader.finish());
        const int count = reader.romNeeds().machineCount();
        const QString program = home.path(QStringLiteral("mame"));
        const CatalogueStore::ProgramStamp stamp{1234, 5678};
        QByteArray gathered = reader.romNeeds().take();
        QCOMPARE(RomNeedsStore::save(program, stamp, count, gathered), QString());
        QCOMPARE(permissions(RomNeedsStore::pathFor(program)), 0600);
        QVERIFY(RomNeedsStore::load(program, stamp).needs);
        // Another emulator's catalogue: its needs are not these.
        const RomNeedsStore::Read other = RomNeedsStore::load(program, {1234, 9999});
        QVERIFY(!other.needs);
        QVERIFY(other.problem.contains(QLatin1String("another game list")));
        // Cut short anywhere, it is refused, never half read.
        const QByteArray file = readFile(RomNeedsStore::pathFor(program));
        for (const qsizetype cut : {qsizetype(10), qsizetype(40), file.size() / 2, file.size() - 1}) {
            const RomNeedsStore::Read read = RomNeedsStore::parse(file.left(cut), stamp);
            QVERIFY2(!read.needs, qPrintable(QString::number(cut)));
            QVERIFY(!read.problem.isEmpty());
        }

        // Cut in place by another program (a cache restored with cp) while an
        // audit holds it: the machines' files read again find zeros, not a
        // SIGBUS, and the needs say they are not the file's.
        RomNeedsStore::Read held = RomNeedsStore::load(program, stamp);
        QVERIFY(held.needs && !held.needs->damaged());
        QVERIFY(QFile::resize(RomNeedsStore::pathFor(program), 0));
        held.needs->dropPages();
        for (int i = 0; i < held.needs->count(); ++i)
            held.needs->at(i);
        QVERIFY(held.needs->damaged());
        QCOMPARE(RomNeedsStore::load(program, stamp).needs.has_value(), false);
    }

    // An audit of every set from the same list and folders takes the kept
    // verdicts instead of auditing again; a change in a folder, or a set's
    // own folder, audits again.
    void keptVerdictsServeAnAuditWithNothingChanged()
    {
        ScratchHome home;
        const AuditRun::Setup setup = storeList(home, listXml());
        QVERIFY(!setup.program.isEmpty());
        const QString roms = setup.romsBox;
        layOut(roms, {"parent.zip:p1,p2", "clone/:c1"});
        auto summaryOf = [&](const QString &name) {
            const AuditRun::Result result = AuditRun::run(setup, {});
            for (const SetVerdict &verdict : result.verdicts) {
                if (verdict.name == name)
                    return AuditReport::summaryWords(verdict.summary);
            }
            return result.problem.isEmpty() ? QStringLiteral("none") : result.problem;
        };
        QCOMPARE(summaryOf(QStringLiteral("parent")), QStringLiteral("good"));
        const QString keptFile = KeptVerdicts::pathBeside(setup.cacheFile);
        QVERIFY(QFileInfo::exists(keptFile));
        QCOMPARE(permissions(keptFile), 0600);

        // The kept verdicts are taken as they are: one written over with the
        // same fingerprint is what the next audit gives.
        const QByteArray fingerprint = readFile(keptFile).sliced(12, 20);
        const QByteArray setupPrint = readFile(keptFile).sliced(32, 20);
        std::optional<std::vector<SetVerdict>> kept = KeptVerdicts::load(keptFile, fingerprint);
        QVERIFY(kept);
        for (SetVerdict &verdict : *kept) {
            if (verdict.name == QLatin1String("parent"))
                verdict.summary = SetVerdict::Summary::BestAvailable;
        }
        QCOMPARE(KeptVerdicts::save(keptFile, fingerprint, setupPrint, *kept), QString());
        QCOMPARE(summaryOf(QStringLiteral("parent")), QStringLiteral("best available"));
        // Nor when they name a set the list does not have: they are no audit of it.
        std::vector<SetVerdict> ghosts = *kept;
        ghosts.emplace_back().name = QStringLiteral("ghost");
        QCOMPARE(KeptVerdicts::save(keptFile, fingerprint, setupPrint, ghosts), QString());
        QCOMPARE(summaryOf(QStringLiteral("ghost")), QStringLiteral("none"));
        QCOMPARE(summaryOf(QStringLiteral("parent")), QStringLiteral("good"));
        // Nor are they taken for another fingerprint, or damaged.
        QVERIFY(!KeptVerdicts::load(keptFile, QByteArray(20, 'x')));
        QVERIFY(!KeptVerdicts::parse(readFile(keptFile).chopped(1), fingerprint));

        // A file put into a set's own folder is a change; a start-up, which
        // does not look into the folders, still shows the last verdicts.
        layOut(roms, {"clone/:c2"});
        const EmulatorConfig::Paths paths;
        QCOMPARE(AuditRun::lastKept(setup, paths).value().size(), kept->size());
        QCOMPARE(summaryOf(QStringLiteral("parent")), QStringLiteral("good"));
        // So is a zip written over in place (the same name and inode), whatever its time.
        const QString zip = roms + QStringLiteral("/parent.zip");
        const QDateTime before = QFileInfo(zip).lastModified();
        const auto inodeOf = [&] {
            struct stat st {};
            return ::stat(QFile::encodeName(zip).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t inode = inodeOf();
        QTemporaryDir aside;
        layOut(aside.path(), {"parent.zip:p1"});
        writeFile(zip, readFile(aside.filePath(QStringLiteral("parent.zip")))); // truncated and written, in place
        QFile written(zip);
        QVERIFY(written.open(QIODevice::ReadWrite) && written.setFileTime(before, QFileDevice::FileModificationTime));
        written.close();
        QCOMPARE(inodeOf(), inode);
        QCOMPARE(summaryOf(QStringLiteral("parent")), QStringLiteral("bad"));
        // Another ROM folder's are not these.
        AuditRun::Setup elsewhere = setup;
        elsewhere.romsBox = home.path(QStringLiteral("other roms"));
        QVERIFY(!AuditRun::lastKept(elsewhere, paths));
        // So is a set taken away.
        QVERIFY(QFile::remove(roms + QStringLiteral("/parent.zip")));
        QCOMPARE(summaryOf(QStringLiteral("parent")), QStringLiteral("not found"));
    }

    // Every machine is counted once, the ones that need no files too.
    void summaryLine_data()
    {
        QTest::addColumn<QList<int>>("counts"); // good, best available, bad, not found, needs nothing
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("line");
        QTest::newRow("a few") << QList<int>{3, 24, 9, 39267, 1204} << 0.54
                               << "3 good, 24 best available, 9 bad, 39,267 not found, 1,204 needs nothing, 0.5 s";
        QTest::newRow("none") << QList<int>{0, 0, 0, 0, 0} << 0.0
                              << "0 good, 0 best available, 0 bad, 0 not found, 0 needs nothing, 0.0 s";
        QTest::newRow("only machines without files") << QList<int>{0, 0, 0, 0, 2} << 22.06
                                                     << "0 good, 0 best available, 0 bad, 0 not found, 2 needs nothing, 22.1 s";
    }
    void summaryLine()
    {
        QFETCH(QList<int>, counts);
        QFETCH(double, seconds);
        QFETCH(QString, line);
        using Summary = SetVerdict::Summary;
        AuditReport::Counts tally;
        const Summary kinds[] = {Summary::Good, Summary::BestAvailable, Summary::Bad, Summary::NotFound,
                                 Summary::NeedsNothing};
        for (int kind = 0; kind < 5; ++kind) {
            for (int i = 0; i < counts[kind]; ++i)
                tally.add(kinds[kind]);
        }
        QCOMPARE(AuditReport::summaryLine(tally, seconds), line);
    }

    void verdicts_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("files");   // the files that are not good
        QTest::addColumn<QString>("problem"); // part of what the verdict says of a place, or empty

        QTest::newRow("split parent") << "parent" << QStringList{"parent.zip:p1,p2"} << "good" << "" << "";
        QTest::newRow("split clone") << "clone" << QStringList{"parent.zip:p1,p2", "clone.zip:c1"} << "good" << "" << "";
        QTest::newRow("clone inside the merged parent") << "clone" << QStringList{"parent.zip:p1,p2,c1"} << "good" << "" << "";
        QTest::newRow("non-merged clone") << "clone" << QStringList{"clone.zip:c1,p2"} << "good" << "" << "";
        QTest::newRow("clone with only the parent's files") << "clone" << QStringList{"parent.zip:p1,p2"} << "not found" << "c1=NOT FOUND" << "";
        QTest::newRow("BIOS missing") << "biosgame" << QStringList{"biosgame.zip:b1"} << "bad" << "bios1=NOT FOUND (mybios)" << "";
        QTest::newRow("BIOS in its own set") << "biosgame" << QStringList{"biosgame.zip:b1", "mybios.zip:bios1"} << "good" << "" << "";
        QTest::newRow("clone of a machine on a BIOS") << "biosclone" << QStringList{"biosclone.zip:bc1", "biosparent.zip:bp1", "mybios.zip:bios1"} << "good" << "" << "";
        QTest::newRow("clone of a machine on a BIOS, BIOS missing") << "biosclone" << QStringList{"biosclone.zip:bc1", "biosparent.zip:bp1"} << "bad" << "bios1=NOT FOUND (mybios)" << "";
        QTest::newRow("only the BIOS") << "biosgame" << QStringList{"mybios.zip:bios1"} << "not found" << "b1=NOT FOUND" << "";
        QTest::newRow("device set missing") << "devgame" << QStringList{"devgame.zip:d1"} << "bad" << "dev1=NOT FOUND (mydev)" << "";
        QTest::newRow("device in its own set") << "devgame" << QStringList{"devgame.zip:d1", "mydev.zip:dev1"} << "good" << "" << "";
        QTest::newRow("device inside the machine's set") << "devgame" << QStringList{"devgame.zip:d1,dev1"} << "good" << "" << "";
        QTest::newRow("only the device") << "devgame" << QStringList{"mydev.zip:dev1"} << "not found" << "d1=NOT FOUND" << "";
        // The device's file without a dump is not looked for where the machine fills its region.
        QTest::newRow("device region filled by the machine") << "filler" << QStringList{"filler.zip:f1,f2"} << "good" << "" << "";
        QTest::newRow("device region left to the device") << "nofiller" << QStringList{"nofiller.zip:nf1"} << "best available" << "sd.bin=NOT FOUND - NO GOOD DUMP KNOWN" << "";
        QTest::newRow("only a device's files, there") << "devonly" << QStringList{"mydev.zip:dev1"} << "good" << "" << "";
        // Its own files have no good dump: a device's set alone makes it
        // best available, but not a clone's without its parent's files.
        QTest::newRow("own files without a dump, only the device") << "nodumpdev" << QStringList{"mydev.zip:dev1"} << "best available" << "nd=NOT FOUND - NO GOOD DUMP KNOWN" << "";
        QTest::newRow("clone's own files without a dump, only the device") << "nodumpclone" << QStringList{"mydev.zip:dev1"} << "not found" << "nd=NOT FOUND - NO GOOD DUMP KNOWN" << "";
        QTest::newRow("clone's files without a dump are its parent's, only the device") << "nodumpclone2" << QStringList{"mydev.zip:dev1"} << "best available" << "nd=NOT FOUND - NO GOOD DUMP KNOWN" << "";
        // Nothing of it on the shelf: told without reading its files, so none is listed.
        QTest::newRow("only a device's files, missing") << "devonly" << QStringList{} << "not found" << "" << "";
        QTest::newRow("nothing there") << "devgame" << QStringList{"other.zip:p1"} << "not found" << "" << "";
        QTest::newRow("nothing there, samples") << "samplegame" << QStringList{} << "not found" << "s1=NOT FOUND" << "";
        QTest::newRow("clone's own file wrong in the parent's set") << "clone" << QStringList{"parent.zip:p1,p2,c1~crc"} << "bad" << "c1=INCORRECT CHECKSUM:" << "";
        QTest::newRow("clone's own file is the parent's") << "clone" << QStringList{"parent.zip:p1,p2,p1>c1"} << "not found" << "c1=INCORRECT CHECKSUM:" << "";
        QTest::newRow("clone of only shared files, one wrong in its own set") << "mergeonly" << QStringList{"parent.zip:p1,p2", "mergeonly.zip:p2~crc"} << "not found" << "p2=INCORRECT CHECKSUM:" << "";
        QTest::newRow("device of only shared files, one wrong in its own set") << "kbd_de" << QStringList{"kbd_us.zip:k1", "kbd_de.zip:k1~crc"} << "bad" << "k1=INCORRECT CHECKSUM:" << "";
        QTest::newRow("device of only shared files, its parent's") << "kbd_de" << QStringList{"kbd_us.zip:k1"} << "good" << "" << "";
        QTest::newRow("clone's own file wrong in its own set") << "clone" << QStringList{"parent.zip:p1,p2", "clone.zip:c1~crc"} << "bad" << "c1=INCORRECT CHECKSUM:" << "";
        QTest::newRow("wrong CRC") << "parent" << QStringList{"parent.zip:p1~crc,p2"} << "bad" << "p1=INCORRECT CHECKSUM:" << "";
        QTest::newRow("wrong size") << "parent" << QStringList{"parent.zip:p1~size,p2"} << "bad" << "p1=INCORRECT LENGTH: 56 bytes" << "";
        QTest::newRow("found by CRC under another name") << "parent" << QStringList{"parent.zip:p1>other.bin,p2"} << "good" << "" << "";
        QTest::newRow("nodump missing") << "nodumper" << QStringList{"nodumper.zip:n1"} << "best available" << "n2=NOT FOUND - NO GOOD DUMP KNOWN" << "";
        QTest::newRow("nodump there") << "nodumper" << QStringList{"nodumper.zip:n1,n2"} << "best available" << "n2=NO GOOD DUMP KNOWN" << "";
        QTest::newRow("optional missing") << "optgame" << QStringList{"optgame.zip:o1"} << "best available" << "o2=NOT FOUND BUT OPTIONAL" << "";
        QTest::newRow("bad dump") << "baddumper" << QStringList{"baddumper.zip:bd"} << "best available" << "bd=NEEDS REDUMP" << "";
        QTest::newRow("CHD") << "chdgame" << QStringList{"chdgame.zip:cg1", "chdgame/:cgdisk.chd"} << "good" << "" << "";
        QTest::newRow("CHD of other contents") << "chdgame" << QStringList{"chdgame.zip:cg1", "chdgame/:cgdisk.chd~sha1"} << "bad" << "cgdisk=INCORRECT CHECKSUM:" << "";
        // The emulator cannot open it, and says the disk is not found.
        QTest::newRow("CHD cut after its header") << "chdgame" << QStringList{"chdgame.zip:cg1", "chdgame/:cgdisk.chd~cut"} << "bad" << "cgdisk=NOT FOUND" << "cut short";
        QTest::newRow("CHD of the parent, under its name") << "chdclone" << QStringList{"chdclone.zip:cc1", "chdgame/:cgdisk.chd"} << "good" << "" << "";
        QTest::newRow("CHD missing") << "chdgame" << QStringList{"chdgame.zip:cg1"} << "bad" << "cgdisk=NOT FOUND" << "";
        QTest::newRow("samples are no part of the verdict") << "samplegame" << QStringList{"samplegame.zip:s1"} << "good" << "" << "";
        QTest::newRow("7z") << "parent" << QStringList{"parent.7z:p1,p2"} << "good" << "" << "";
        QTest::newRow("7z, a file cut short") << "parent" << QStringList{"parent.7z:p1~size,p2"} << "bad" << "p1=INCORRECT LENGTH: 56 bytes" << "";
        QTest::newRow("folder") << "parent" << QStringList{"parent/:p1,p2"} << "good" << "" << "";
        QTest::newRow("folder, wrong CRC") << "parent" << QStringList{"parent/:p1~crc,p2"} << "bad" << "p1=INCORRECT CHECKSUM:" << "";
        // Not read at all: its size alone is wrong (reading it would take minutes).
        QTest::newRow("folder, a huge sparse file") << "parent" << QStringList{"parent/:p1~huge,p2"} << "bad" << "p1=INCORRECT LENGTH: 1099511627776 bytes" << "";
        QTest::newRow("folder, renamed file is not found by CRC") << "parent" << QStringList{"parent/:p1>other.bin,p2"} << "bad" << "p1=NOT FOUND" << "";
        QTest::newRow("damaged zip") << "parent" << QStringList{"parent.zip=damaged"} << "not found" << "p1=NOT FOUND p2=NOT FOUND" << "not a zip archive or is damaged";
        QTest::newRow("damaged zip, never needed") << "parent" << QStringList{"parent.zip=damaged", "parent/:p1,p2"} << "good" << "" << "";
        QTest::newRow("FIFO in place of a zip") << "parent" << QStringList{"parent.zip=fifo"} << "not found" << "p1=NOT FOUND p2=NOT FOUND" << "not a regular file";
        QTest::newRow("FIFO in a set's folder") << "parent" << QStringList{"parent/:p1", "parent/p2=fifo"} << "bad" << "p2=NOT FOUND" << "not a regular file";
        QTest::newRow("symlink loop") << "parent" << QStringList{"parent.zip=loop"} << "not found" << "p1=NOT FOUND p2=NOT FOUND" << "cannot be followed";
        QTest::newRow("needs nothing") << "noroms" << QStringList{} << "needs nothing" << "" << "";
    }

    void verdicts()
    {
        QFETCH(QString, machine);
        QFETCH(QStringList, layout);
        QFETCH(QString, summary);
        QFETCH(QString, files);
        QFETCH(QString, problem);

        QTemporaryDir roms;
        layOut(roms.path(), layout);
        const QStringList before = QDir(roms.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const RomNeeds needs = readNeeds();
        ArchiveCache cache;
        SetShelf shelf({roms.path()}, cache);
        RomAudit audit(needs, shelf);
        const SetVerdict verdict = audit.audit(needs.outline(needs.indexOf(machine)));
        QCOMPARE(AuditReport::summaryWords(verdict.summary), summary);
        QCOMPARE(notGood(verdict), files);
        if (summary == "not found" && files.isEmpty())
            QVERIFY(!needs.outline(needs.indexOf(machine)).filesRead);
        if (problem.isEmpty())
            QVERIFY2(verdict.problems.isEmpty(), qPrintable(verdict.problems.join(u'\n')));
        else
            QVERIFY2(verdict.problems.join(u'\n').contains(problem), qPrintable(verdict.problems.join(u'\n')));
        // An audit only ever reads.
        QCOMPARE(namesBesides(roms.path(), before), QStringList());
    }

    // A set's folder of 40,000 broken links made a sentence of millions of
    // characters that Details then laid out: ten are named, then how many more.
    void problemNamesTenEntriesAtMost()
    {
        QTemporaryDir roms;
        layOut(roms.path(), {"parent/:p1,p2"});
        for (int i = 0; i < 25; ++i)
            QVERIFY(QFile::link(roms.path() + QStringLiteral("/nowhere"),
                                roms.path() + QStringLiteral("/parent/broken%1").arg(i, 2, 10, QLatin1Char('0'))));
        const RomNeeds needs = readNeeds();
        ArchiveCache cache;
        SetShelf shelf({roms.path()}, cache);
        RomAudit audit(needs, shelf);
        const SetVerdict verdict = audit.audit(*needs.find(QStringLiteral("parent")));
        QCOMPARE(verdict.summary, SetVerdict::Summary::Good);
        const QString problems = verdict.problems.join(u'\n');
        QCOMPARE(problems.count(QStringLiteral("broken")), 10);
        QVERIFY2(problems.endsWith(QStringLiteral(" and 15 more")), qPrintable(problems));
    }

    void samplesAreLookedForInTheSampleFolders()
    {
        QTemporaryDir roms, samples;
        layOut(roms.path(), {"samplegame.zip:s1"});
        makeZip(samples.path() + QStringLiteral("/samplegame.zip"), {{"boom.wav", "RIFF"}});
        const RomNeeds needs = readNeeds();
        ArchiveCache cache, sampleCache;
        SetShelf shelf({roms.path()}, cache), sampleShelf({samples.path()}, sampleCache);
        RomAudit audit(needs, shelf, &sampleShelf);
        const SetVerdict verdict = audit.audit(*needs.find(QStringLiteral("samplegame")));
        QCOMPARE(verdict.summary, SetVerdict::Summary::Good);
        QCOMPARE(verdict.missingSamples, QStringList{"bang"});
    }

    void unreadableFolderSaysWhy()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not hold for root");
        QTemporaryDir roms;
        layOut(roms.path(), {"parent/:p1,p2"});
        QVERIFY(QFile::setPermissions(roms.path() + QStringLiteral("/parent"), QFileDevice::Permissions()));
        const RomNeeds needs = readNeeds();
        ArchiveCache cache;
        SetShelf shelf({roms.path()}, cache);
        RomAudit audit(needs, shelf);
        const SetVerdict verdict = audit.audit(*needs.find(QStringLiteral("parent")));
        QFile::setPermissions(roms.path() + QStringLiteral("/parent"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(verdict.summary, SetVerdict::Summary::NotFound);
        QVERIFY(verdict.problems.join(u' ').contains(QLatin1String("cannot be read")));
    }

    void unchangedArchivesComeFromTheCache()
    {
        ScratchHome home;
        QTemporaryDir roms;
        layOut(roms.path(), {"parent.zip:p1,p2", "parent/:p1"});
        const QString zip = roms.path() + QStringLiteral("/parent.zip");
        const QString cacheFile = home.path(QStringLiteral("archives.bin"));
        const RomNeeds needs = readNeeds();
        auto auditOnce = [&] {
            ArchiveCache cache = ArchiveCache::load(cacheFile);
            SetShelf shelf({roms.path()}, cache);
            RomAudit audit(needs, shelf);
            const SetVerdict verdict = audit.audit(*needs.find(QStringLiteral("parent")));
            [&] { QCOMPARE(cache.saveIfChanged(cacheFile, true), QString()); }();
            return verdict.summary;
        };
        // Whole seconds, so that the time set again below is the same to the nanosecond.
        const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000);
        QFile file(zip);
        const auto touch = [&](const QDateTime &when) {
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime));
            file.close();
        };
        touch(time);
        QCOMPARE(auditOnce(), SetVerdict::Summary::Good);
        // The same size and time: the zip is not read again, so its new
        // (damaged) bytes go unseen.
        QByteArray bytes = readFile(zip);
        bytes.fill('x');
        writeFile(zip, bytes);
        touch(time);
        QCOMPARE(auditOnce(), SetVerdict::Summary::Good);
        // A new time: read again, and found damaged; the folder still has p1 only.
        touch(time.addSecs(5));
        QCOMPARE(auditOnce(), SetVerdict::Summary::Bad);

        const QByteArray kept = readFile(cacheFile);
        QVERIFY(ArchiveCache::parse(kept));
        QCOMPARE(ArchiveCache::parse(kept)->count(), 1); // the loose p1; the damaged zip is not kept
        for (const qsizetype cut : {qsizetype(3), qsizetype(16), kept.size() - 1})
            QVERIFY(!ArchiveCache::parse(kept.left(cut)));
    }
    // Cancel ends a running audit at once, even one in the middle of a large
    // file; its progress moves while it runs, and the last verdicts stand.
    void anAuditEndsSoonAfterCancelAndShowsItsProgress()
    {
        ScratchHome home;
        QString xml = QStringLiteral("<mame>");
        for (int i = 0; i < 300; ++i)
            xml += QStringLiteral(R"(<machine name="m%1"><description>M</description>%2</machine>)")
                       .arg(i, 3, 10, QChar(u'0'))
                       .arg(rom("r"));
        xml += QStringLiteral(R"(<machine name="zzbig"><description>Big</description>)"
                              R"(<rom name="big.rom" size="17179869184" crc="12345678"/></machine></mame>)");
        const AuditRun::Setup setup = storeList(home, xml.toUtf8());
        QVERIFY(!setup.program.isEmpty());
        QDir().mkpath(setup.romsBox + QStringLiteral("/zzbig"));
        QFile big(setup.romsBox + QStringLiteral("/zzbig/big.rom"));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(16) << 30)); // sparse, of the size it needs
        big.close();

        BackgroundAudit audit;
        QList<std::pair<int, int>> steps;
        QElapsedTimer sinceCancel;
        QTimer later; // by then it reads the large file
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] {
            sinceCancel.start();
            audit.cancel();
        });
        QObject::connect(&audit, &BackgroundAudit::progressed, [&](int done, int total) {
            steps.append({done, total});
            if (done >= 256)
                later.start(300);
        });
        QSignalSpy cancelled(&audit, &BackgroundAudit::cancelled);
        QSignalSpy finished(&audit, &BackgroundAudit::finished);
        audit.start(setup);
        QVERIFY(cancelled.wait(60000));
        QVERIFY2(sinceCancel.elapsed() < 200, qPrintable(QString::number(sinceCancel.elapsed())));
        QCOMPARE(steps.constFirst(), std::pair(0, 301));
        QVERIFY(steps.constLast().first >= 256);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!audit.latest());
        QVERIFY(!audit.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestRomAudit)
#include "tst_romaudit.moc"
