// Picture packs and the texts of an extras folder, read without a window.
#include "Fixtures.h"
#include "Packs.h"

#include "core/extras/ArchiveIndex.h"
#include "core/extras/ExtrasFolder.h"
#include "core/extras/PictureFinder.h"
#include "core/extras/Categories.h"
#include "core/extras/MachineTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <zip.h>
#include <zlib.h>

namespace {

// A zip of these members, each stored or deflated as asked.
QByteArray makePackedZip(const QString &path, const Members &members, zip_int32_t method)
{
    int error = 0;
    // ZIP_TRUNCATE drops what an existing file of that name held, so the pack has just these
    // members.
    zip *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto &[name, bytes] : members) {
        // The final 0 leaves the bytes with the caller: libzip neither copies nor frees them. They
        // are read as late as zip_close(), so members must stay alive until then.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), method, 0);
    }
    // The file is written here and not before, so it can be read back only after this call.
    zip_close(archive);
    return readFile(path);
}

// Appends the lowest bytes of a number, least significant first, as zip files store them.
// putLe(out, 0x04034b50, 4) appends 50 4b 03 04, the letters PK followed by 3 and 4.
void putLe(QByteArray &to, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.append(char(value >> (8 * i) & 0xff));
}

// A zip of stored members written in the zip64 form, as packers write packs
// over 4 GiB or of more than 65,535 members: full 32-bit fields, the real
// sizes and offset in each entry's zip64 extra field, the zip64 end record
// and its locator. A comment on the first entry and on the archive, which a
// reader must step over.
QByteArray makeZip64(const Members &members)
{
    // out collects the local headers with their data, while directory collects the matching
    // central entries. The directory is joined on after the last member, when the offsets are
    // known.
    QByteArray out;
    QByteArray directory;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const auto &[name, bytes] = members[i];
        const QByteArray utf8 = name.toUtf8();
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
        // Taken before the header is written, because the central entry must point at the start of
        // the local header and not at the data.
        const qsizetype offset = out.size();
        putLe(out, 0x04034b50, 4);
        putLe(out, 45, 2);
        // This flag marks the name as UTF-8.
        putLe(out, 0x800, 2);
        putLe(out, 0, 2);           // stored
        putLe(out, 0, 4);           // time and date
        putLe(out, crc, 4);
        // A size field with every bit set sends the reader to the zip64 extra field for the real
        // value.
        putLe(out, 0xffffffff, 4);
        putLe(out, 0xffffffff, 4);
        putLe(out, utf8.size(), 2);
        // Length of the extra field: 2 bytes of id, 2 of length and two sizes of 8 bytes, 20 in
        // all.
        putLe(out, 20, 2);
        out += utf8;
        putLe(out, 1, 2);
        putLe(out, 16, 2);
        putLe(out, bytes.size(), 8);
        // The packed and the unpacked size are the same because the member is stored.
        putLe(out, bytes.size(), 8);
        out += bytes;

        // The comment starts with the signature of the end record, so a reader that takes the
        // first match in the file for the end of the archive is led astray.
        const QByteArray comment = i == 0 ? QByteArray("PK\x05\x06 a comment") : QByteArray();
        putLe(directory, 0x02014b50, 4);
        putLe(directory, 45, 2);
        putLe(directory, 45, 2);
        putLe(directory, 0x800, 2);
        putLe(directory, 0, 2);
        putLe(directory, 0, 4);
        putLe(directory, crc, 4);
        putLe(directory, 0xffffffff, 4);
        putLe(directory, 0xffffffff, 4);
        putLe(directory, utf8.size(), 2);
        // Eight bytes more than in the local header, because the member's offset is stored here
        // too: 4 + 3 * 8 = 28.
        putLe(directory, 28, 2);
        putLe(directory, comment.size(), 2);
        putLe(directory, 0, 2);     // disk
        putLe(directory, 0, 2);
        putLe(directory, 0, 4);
        // The offset field is full as well, which makes the reader take the offset from the third
        // number of the extra field.
        putLe(directory, 0xffffffff, 4);
        directory += utf8;
        putLe(directory, 1, 2);
        putLe(directory, 24, 2);
        putLe(directory, bytes.size(), 8);
        putLe(directory, bytes.size(), 8);
        putLe(directory, offset, 8);
        directory += comment;
    }
    // Noted before the directory is appended, since the end record must give the place where it
    // starts.
    const qsizetype directoryOffset = out.size();
    out += directory;
    const qsizetype end64 = out.size();
    putLe(out, 0x06064b50, 4);
    // Counts what follows this field: two versions of 2 bytes, two disk numbers of 4 and four
    // values of 8, which is 44. The signature and the field itself are left out.
    putLe(out, 44, 8);
    putLe(out, 45, 2);
    putLe(out, 45, 2);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    putLe(out, members.size(), 8);
    putLe(out, members.size(), 8);
    putLe(out, directory.size(), 8);
    putLe(out, directoryOffset, 8);
    // The locator stands directly before the classic end record and tells where the zip64 end
    // record begins. Its last number is the count of disks.
    putLe(out, 0x07064b50, 4);
    putLe(out, 0, 4);
    putLe(out, end64, 8);
    putLe(out, 1, 4);
    const QByteArray comment("made by hand");
    putLe(out, 0x06054b50, 4);
    // Four bytes cover two disk numbers of 2 bytes each.
    putLe(out, 0, 4);
    // The counts, the size and the offset are all filled with ones, so the real values have to
    // come from the zip64 end record.
    putLe(out, 0xffff, 2);
    putLe(out, 0xffff, 2);
    putLe(out, 0xffffffff, 4);
    putLe(out, 0xffffffff, 4);
    // With a comment behind it the end record is not the file's last 22 bytes, so a reader has to
    // search backwards for it.
    putLe(out, comment.size(), 2);
    out += comment;
    return out;
}

// Four entries but three members, as one is a folder. The 5000 bytes serve the size limit, and the
// mixed-case name serves the lookup that ignores case.
const Members PackMembers = {{"pacman.png", "PACMAN-PICTURE"},
                             {"galaga.png", QByteArray(5000, 'g')},
                             {"sub/", {}},
                             {"Mixed.PNG", "mixed"}};

} // namespace

// The tests hold the pack reader to one rule: a read gives the exact bytes, or an empty array and
// a reason in the problem text. Tests that need files make them in a ScratchHome local to the
// slot, so rows do not see each other's files. Texts and categories are parsed straight from bytes
// in memory.
class TestExtras : public QObject
{
    Q_OBJECT

private slots:
    void packsGiveSingleMembers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("zip") << "snap.zip";
        QTest::newRow("7z") << "snap.7z";
    }
    void packsGiveSingleMembers()
    {
        QFETCH(QString, file);
        ScratchHome box;
        const QString path = box.path(file);
        // The same members go into either kind of pack, so the checks below hold for both formats.
        if (file.endsWith(".7z"))
            makeSevenZip(path, PackMembers);
        else
            makeZip(path, PackMembers);
        QString problem;
        const auto pack = ArchiveIndex::open(path, &problem);
        QVERIFY2(pack, qPrintable(problem));
        QCOMPARE(pack->count(), 3); // the folder entry is no member
        QVERIFY(pack->contains("pacman.png"));
        // The case differs from the stored Mixed.PNG in both the name and the extension.
        QVERIFY(pack->contains("MIXED.png"));
        QVERIFY(!pack->contains("qix.png"));
        QCOMPARE(pack->read("pacman.png", 1 << 20, &problem), QByteArray("PACMAN-PICTURE"));
        QCOMPARE(pack->read("mixed.png", 1 << 20, &problem), QByteArray("mixed"));

        // Too large for the limit, or not there: nothing, and why.
        problem.clear();
        // The member has 5000 bytes, so a limit of 4999 is the largest one that must refuse it.
        QVERIFY(pack->read("galaga.png", 4999, &problem).isEmpty());
        QVERIFY(problem.contains("larger than 4999 bytes"));
        // Cleared so that the message of the refusal before cannot pass for the reason of this
        // one.
        problem.clear();
        QVERIFY(pack->read("qix.png", 1 << 20, &problem).isEmpty());
        QVERIFY(problem.contains("qix.png"));
    }

    void badPacksAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not an archive") << "snap.zip" << QByteArray("just some text, no archive at all");
        QTest::newRow("empty file") << "snap.zip" << QByteArray();
        // Starts with the letters of a 7z signature but ends long before the header would.
        QTest::newRow("7z that is not one") << "snap.7z" << QByteArray("7z?");
    }
    void badPacksAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        ScratchHome box;
        writeFile(box.path(name), bytes);
        QString problem;
        QVERIFY(!ArchiveIndex::open(box.path(name), &problem));
        QVERIFY(!problem.isEmpty());
    }

    void cutPackNeverCrashes()
    {
        // Every shorter copy of a real pack: refused when opened, or its
        // members read whole or not at all.
        ScratchHome box;
        const QByteArray whole = makeZip(box.path("whole.zip"), PackMembers);
        // The length grows in steps of seven, 0, 7, 14 and so on, so the cuts fall at changing
        // places within headers, data and directory.
        for (qsizetype size = 0; size < whole.size(); size += 7) {
            QString problem;
            const auto pack = ArchiveIndex::openZip(whole.first(size), &problem);
            // A refusal is a good outcome here. Only a pack that opened has to prove what it
            // reads.
            if (!pack)
                continue;
            const QByteArray got = pack->read("pacman.png", 1 << 20, &problem);
            QVERIFY(got.isEmpty() || got == "PACMAN-PICTURE");
        }
    }

    void storedAndDeflatedMembers_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("stored") << int(ZIP_CM_STORE);
        QTest::newRow("deflated") << int(ZIP_CM_DEFLATE);
    }
    void storedAndDeflatedMembers()
    {
        QFETCH(int, method);
        ScratchHome box;
        // An empty member, a single byte, noise that hardly shrinks and a long run of one letter
        // that shrinks to very little.
        const Members members = {{"empty.png", {}},
                                 {"small.png", "x"},
                                 {"noise.png", noise(300000)},
                                 {"plain.png", QByteArray(200000, 'p')}};
        const QString path = box.path("snap.zip");
        const QByteArray whole = makePackedZip(path, members, method);
        QString problem;
        const auto pack = ArchiveIndex::open(path, &problem);
        // The same archive is opened from the file and from memory, and both must give the same
        // bytes.
        const auto inMemory = ArchiveIndex::openZip(whole, &problem);
        QVERIFY2(pack && inMemory, qPrintable(problem));
        for (const auto &[name, bytes] : members) {
            // For empty.png an empty array is the right answer, so the bytes alone cannot tell
            // that success from a failed read.
            QCOMPARE(pack->read(name, 1 << 20, &problem), bytes);
            QCOMPARE(inMemory->read(name, 1 << 20, &problem), bytes);
        }
        // The limit counts the unpacked bytes.
        problem.clear();
        // Deflated, this member takes up far less than 199999 bytes in the pack, so a limit
        // checked against the packed size would let it through.
        QVERIFY(pack->read("plain.png", 199999, &problem).isEmpty());
        QVERIFY(problem.contains("larger than"));
    }

    void zip64Pack()
    {
        const Members members = {{"pacman.png", "PACMAN-PICTURE"}, {"sub/", {}}, {"galaga.png", noise(5000)}};
        QString problem;
        const auto pack = ArchiveIndex::openZip(makeZip64(members), &problem);
        QVERIFY2(pack, qPrintable(problem));
        // The folder entry has a full zip64 record like the others, but it still does not count as
        // a member.
        QCOMPARE(pack->count(), 2);
        QCOMPARE(pack->read("pacman.png", 1 << 20, &problem), QByteArray("PACMAN-PICTURE"));
        // Relies on noise() giving the same bytes each time it is called with the same length.
        QCOMPARE(pack->read("galaga.png", 1 << 20, &problem), noise(5000));
    }

    void everyChangedByteIsFoundOrHarmless()
    {
        // Each byte of a pack changed in turn, stored and deflated, plain and
        // zip64: refused when opened, or every member read exactly or not at
        // all, with a reason.
        ScratchHome box;
        // The members are short because the work grows with the square of the size: each byte of a
        // pack costs one opening and three reads of the whole. None is empty, so an empty answer
        // can only mean a failed read.
        const Members members = {{"a.png", "first member"}, {"b.png", noise(700)}, {"c.png", QByteArray(900, 'c')}};
        const QList<QByteArray> packs = {makePackedZip(box.path("stored.zip"), members, ZIP_CM_STORE),
                                         makePackedZip(box.path("deflated.zip"), members, ZIP_CM_DEFLATE),
                                         makeZip64(members)};
        for (const QByteArray &whole : packs) {
            for (qsizetype at = 0; at < whole.size(); ++at) {
                QByteArray changed = whole;
                // XOR with a value other than zero changes the byte whatever it was: the P of a
                // signature, 0x50, becomes 0x0a.
                changed[at] = char(changed[at] ^ 0x5a);
                QString problem;
                const auto pack = ArchiveIndex::openZip(changed, &problem);
                if (!pack) {
                    QVERIFY(!problem.isEmpty());
                    continue;
                }
                for (const auto &[name, bytes] : members) {
                    // A fresh text for each read, so a reason left by one member cannot excuse
                    // silence about the next.
                    QString why;
                    const QByteArray got = pack->read(name, 1 << 20, &why);
                    // A changed byte may sit where nothing depends on it, such as a time field,
                    // and then the member must still be exact. The message gives the offset of the
                    // byte that broke the rule.
                    if (got != bytes)
                        QVERIFY2(got.isEmpty() && !why.isEmpty(), qPrintable(QString::number(at)));
                }
            }
        }
    }

    void folderOrFifoIsNoPack()
    {
        ScratchHome box;
        // Makes a folder under the pack's name. The refusal must rest on the kind of file, not on
        // a failed attempt to read it.
        QDir().mkpath(box.path("snap.zip"));
        QString problem;
        QVERIFY(!ArchiveIndex::open(box.path("snap.zip"), &problem));
        QVERIFY(problem.contains("not a regular file"));
    }

    void extrasFolderIsKeptInItsOwnFile()
    {
        ScratchHome box;
        // Nothing has been written yet: a missing file means that no folder was chosen and is not
        // reported as a problem.
        QVERIFY(ExtrasFolder::read().folder.isEmpty());
        QVERIFY(ExtrasFolder::read().problem.isEmpty());
        const QString folder = box.path("my extras/it's here");
        // write() returns an empty text on success and a message on failure.
        QCOMPARE(ExtrasFolder::write(folder), QString());
        // The path is stored as it is, in one line without quotes, although it has a space and an
        // apostrophe.
        QCOMPARE(readFile(box.configDir() + "/extras.txt"), (folder + "\r\n").toUtf8());
        QCOMPARE(ExtrasFolder::read().folder, folder);
        // A line break in the path would not survive a file of one line, so it is refused, and the
        // check below shows that the earlier folder is kept.
        QVERIFY(!ExtrasFolder::write("two\nlines").isEmpty());
        QCOMPARE(ExtrasFolder::read().folder, folder);
        QVERIFY(!QFileInfo::exists(box.configDir() + "/qnini.txt"));
    }

    void picturesAreFoundInFoldersAndPacks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("a file in the kind's folder") << "snap" << "pacman" << "" << QByteArray("snap-file");
        QTest::newRow("a jpg file") << "flyers" << "pacman" << "" << QByteArray("flyer-jpg");
        // titles.zip has a pacman.png too, with other bytes, which shows which source is asked
        // first.
        QTest::newRow("the file wins over the pack") << "titles" << "pacman" << "" << QByteArray("title-file");
        QTest::newRow("a zip member") << "titles" << "galaga" << "" << QByteArray("title-zip");
        QTest::newRow("a 7z member") << "cabinets" << "galaga" << "" << QByteArray("cabinet-7z");
        // There is nothing under gallag itself, so the search is repeated with the parent's name
        // and finds galaga in the zip.
        QTest::newRow("a clone shows its parent's") << "titles" << "gallag" << "galaga" << QByteArray("title-zip");
        // The clone's picture is only in the zip, while the parent's is also a loose file. The
        // name thus decides before the source: file and pack are both tried for the game before
        // its parent gets a turn.
        QTest::newRow("its own comes first") << "titles" << "puckman" << "pacman" << QByteArray("puck-title");
        QTest::newRow("none") << "marquees" << "pacman" << "" << QByteArray();
    }
    void picturesAreFoundInFoldersAndPacks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QByteArray, expected);
        ScratchHome box;
        const QString extras = box.path("extras");
        // No cabinets folder is made, so a pack must be found even where its kind has no folder
        // beside it.
        for (const char *sub : {"snap", "flyers", "titles"})
            QDir().mkpath(extras + "/" + sub);
        writeFile(extras + "/snap/pacman.png", "snap-file");
        writeFile(extras + "/flyers/pacman.jpg", "flyer-jpg");
        writeFile(extras + "/titles/pacman.png", "title-file");
        makeZip(extras + "/titles.zip", {{"galaga.png", "title-zip"}, {"pacman.png", "title-in-zip"},
                                         {"puckman.png", "puck-title"}});
        makeSevenZip(extras + "/cabinets.7z", {{"galaga.png", "cabinet-7z"}});
        PictureFinder finder(extras);
        const PictureFinder::Found found = finder.find(kind, name, parent);
        QCOMPARE(found.bytes, expected);
        // has() must agree with find() in every row, including the one without a picture.
        QCOMPARE(finder.has(kind, name, parent), !expected.isEmpty());
    }

    void damagedPackGivesAReasonNotAPicture()
    {
        ScratchHome box;
        const QString extras = box.path("extras");
        QDir().mkpath(extras);
        // The start is that of a real zip member, but no directory follows, so the pack cannot be
        // opened.
        writeFile(extras + "/titles.zip", "PK\x03\x04 but nothing more");
        PictureFinder finder(extras);
        const PictureFinder::Found found = finder.find("titles", "pacman", "");
        QVERIFY(found.bytes.isEmpty());
        // The reason must name the pack, since the caller asked only for a kind and a game.
        QVERIFY(found.problem.contains("titles.zip"));
    }

    void historyXml()
    {
        // The raw string starts right at the XML declaration, because nothing may stand before
        // that, not even a line break.
        const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<history version="2.50" date="2023-01-01">
  <entry>
    <systems><system name="pacman"/><system name="puckman"/></systems>
    <text>Pac-Man &amp; friends.
Second line.</text>
  </entry>
  <entry>
    <software><item list="nes" name="smb"/></software>
    <text>A cartridge.</text>
  </entry>
  <entry>
    <systems><system name="galaga"/><system name="-verifyroms"/></systems>
    <text>Galaga.</text>
  </entry>
</history>)";
        QString problem;
        const auto texts = MachineTexts::fromHistoryXml(xml, &problem);
        QVERIFY2(texts, qPrintable(problem));
        // text() is given the same bytes that the index was made from, so a caller has to keep
        // them. The entity is decoded and the line break stays.
        QCOMPARE(texts->text(xml, "pacman"), QStringLiteral("Pac-Man & friends.\nSecond line."));
        QCOMPARE(texts->text(xml, "puckman"), texts->text(xml, "pacman"));
        QCOMPARE(texts->text(xml, "galaga"), QStringLiteral("Galaga."));
        QVERIFY(texts->text(xml, "smb").isEmpty()); // software, not a machine
        QCOMPARE(texts->text(xml, MachineTexts::softwareKey(u"nes", u"smb")), QStringLiteral("A cartridge."));
        // A name that begins with a dash would read as an option on a command line, so it is left
        // out, while galaga from the same entry stays.
        QVERIFY(texts->text(xml, "-verifyroms").isEmpty());
        // Counts names, not entries: pacman, puckman, galaga and the cartridge.
        QCOMPARE(texts->count(), 4);
        QCOMPARE(texts->version(), QStringLiteral("2.50 (2023-01-01)"));
    }

    void historyThatIsNotXml_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("$info=pacman\n$bio\nnot xml\n$end\n");
        // Well formed as far as it goes, but the elements are never closed. Half a text must not
        // come back as a result.
        QTest::newRow("cut short") << QByteArray("<history><entry><text>half");
        QTest::newRow("empty") << QByteArray();
    }
    void historyThatIsNotXml()
    {
        QFETCH(QByteArray, bytes);
        QString problem;
        QVERIFY(!MachineTexts::fromHistoryXml(bytes, &problem));
        QVERIFY(!problem.isEmpty());
    }

    void datFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("expected");
        // Mixes CR LF and LF entries. The first ends its list of names with a comma and has blank
        // lines around its text, and the last lacks its $end.
        const QByteArray history = "# comment\r\n$info=pacman,puckman,\r\n$bio\r\n\r\nPac-Man history.\r\n\r\n$end\r\n"
                                   "$nes=smb,\n$bio\nSoftware.\n$end\n"
                                   "junk line\n$info=qix\n$bio\nQix.\n";
        QTest::newRow("history.dat: a game") << history << QByteArray("$bio") << "pacman" << "Pac-Man history.";
        QTest::newRow("history.dat: its clone") << history << QByteArray("$bio") << "puckman" << "Pac-Man history.";
        QTest::newRow("history.dat: software is no machine") << history << QByteArray("$bio") << "smb" << "";
        // The end of the file does not close an entry, so its text is dropped and not shown as if
        // it were complete.
        QTest::newRow("history.dat: an entry without $end") << history << QByteArray("$bio") << "qix" << "";
        const QByteArray mameinfo = "$info=galaga\n$mame\nTODO: sound.\n\nLEVELS: 255\n$end\n$info=x\n$drv\nDriver.\n$end\n";
        // The blank line inside the text is kept, while those around a text are dropped.
        QTest::newRow("mameinfo.dat") << mameinfo << QByteArray("$mame") << "galaga" << "TODO: sound.\n\nLEVELS: 255";
        // This entry has only a $drv section, so asking for $mame gives nothing and not the other
        // section's text.
        QTest::newRow("mameinfo.dat: another section") << mameinfo << QByteArray("$mame") << "x" << "";
    }
    void datFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, section);
        QFETCH(QString, machine);
        QFETCH(QString, expected);
        QCOMPARE(MachineTexts::fromDat(bytes).text(bytes, machine, section), expected);
    }

    void catverCategories()
    {
        // pacman appears again under [VerAdded], and that value must not replace its category.
        const QByteArray ini = ";; catver.ini\r\n[FOLDER_SETTINGS]\r\nRootFolderIcon mame\r\n"
                               "[Category]\r\npacman=Maze / Collect\r\ngalaga=Shooter / Flying Vertical\r\n"
                               "this line is junk\r\n=no name\r\nbad name=Oops\r\nqix=\r\n"
                               "sf2=Fighter / Versus * Mature *\r\nmk=* Mature *\r\n\r\n"
                               "[VerAdded]\r\npacman=.30\r\n";
        const Categories::Read read = Categories::parse(ini);
        QCOMPARE(read.byName.size(), 3);
        QCOMPARE(read.byName.value("pacman"), QStringLiteral("Maze / Collect"));
        QCOMPARE(read.byName.value("galaga"), QStringLiteral("Shooter / Flying Vertical"));
        // The mature mark is no part of the category, and no category alone.
        QCOMPARE(read.byName.value("sf2"), QStringLiteral("Fighter / Versus"));
        // The five are the line without an equals sign, the one without a name, the name with a
        // space, the empty value of qix, and mk, which has nothing left once its mark is removed.
        // Comments, blank lines and the lines of other sections are not counted, not even the one
        // under [FOLDER_SETTINGS] that has no equals sign.
        QCOMPARE(read.junkLines, 5);
    }
};

QTEST_GUILESS_MAIN(TestExtras)
#include "tst_extras.moc"
