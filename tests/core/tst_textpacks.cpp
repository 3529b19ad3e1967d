// The extras folder's text files as the Details and Software tabs see them:
// which files are found, what each gives a machine, its clone, its driver
// and a software, and what is said when a file gives nothing.
#include "Fixtures.h"

#include "core/extras/ExtrasLibrary.h"
#include "core/extras/MachineTexts.h"
#include "core/extras/TextPack.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

const QByteArray HistoryXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<history version=\"2.50\" date=\"2023-01-01\">\n"
    "<entry><systems><system name=\"puckman\"/></systems>\n<text>Puck Man &amp; friends: &lt;b&gt;bold&lt;/b&gt; "
    "<![CDATA[<img src=\"file:" "///etc/passwd\">]]> &#x263A;</text></entry>\n"
    "<entry><software><item list=\"nes\" name=\"smb\"/><item list=\"famicom\" name=\"smb\"/></software>\n"
    "<text>Super Mario Bros. history.</text></entry>\n</history>\n";

// Writes each "path=bytes" under the folder.
QString folderWith(ScratchHome &box, const QStringList &files)
{
    const QString folder = box.path("extras folder");
    for (const QString &file : files) {
        const qsizetype equals = file.indexOf(u'=');
        const QString path = folder + u'/' + file.first(equals);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, file.sliced(equals + 1).toUtf8());
    }
    return folder;
}

QStringList shown(const QList<ExtrasLibrary::Section> &sections)
{
    QStringList lines;
    for (const ExtrasLibrary::Section &section : sections)
        lines << section.title + u'|' + section.text;
    return lines;
}

// Every problem the library has told, one per line.
QString told(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts << arguments.at(0).toString();
    return texts.join(u'\n');
}

} // namespace

class TestTextPacks : public QObject
{
    Q_OBJECT

private slots:
    void machineTexts_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QStringList>("expected"); // "title|text"
        QTest::addColumn<QString>("problem");      // part of what is said, empty for nothing
        const QString xml = QString::fromUtf8(HistoryXml);
        QTest::newRow("history.xml: markup and entities show as text")
            << QStringList{"history.xml=" + xml} << "puckman" << ""
            << QStringList{"History|Puck Man & friends: <b>bold</b> <img src=\"file:" "///etc/passwd\"> \u263A"} << "";
        QTest::newRow("a clone with only a parent entry")
            << QStringList{"history.xml=" + xml} << "pacman" << "puckman"
            << QStringList{"History of the parent, Puck Man (Japan set 1)|Puck Man & friends: <b>bold</b> "
                           "<img src=\"file:" "///etc/passwd\"> \u263A"}
            << "";
        QTest::newRow("software entries name no machine")
            << QStringList{"history.dat=$nes=smb,\n$bio\nSoftware.\n$end\n"} << "smb" << "" << QStringList{} << "";
        QTest::newRow("upper-case names in a DATS folder")
            << QStringList{"DATS/History.DAT=$info=galaga\n$bio\nGalaga.\n$end\n", "Dats/x=", "MAMEINFO.DAT=$info=galaga\n$mame\nNotes.\n$end\n"}
            << "galaga" << "" << QStringList{"History|Galaga.", "Emulator notes|Notes."} << "";
        QTest::newRow("history.xml before history.dat, the folder's before the dats folder's")
            << QStringList{"history.dat=$info=puckman\n$bio\nFrom the dat.\n$end\n", "dats/history.xml=" + xml,
                           "dats/gameinit.dat=$info=puckman\n$mame\nDats.\n$end\n",
                           "gameinit.dat=$info=puckman\n$mame\nFolder.\n$end\n"}
            << "puckman" << ""
            << QStringList{"History|Puck Man & friends: <b>bold</b> <img src=\"file:" "///etc/passwd\"> \u263A",
                           "Set-up notes|Folder."}
            << "";
        QTest::newRow("mameinfo.dat: the machine, then its driver")
            << QStringList{"mameinfo.dat=# MAMEINFO.DAT v0.262\n$info=pacman\n$mame\nTODO: cocktail.\n$end\n"
                           "$info=pacman.cpp\n$drv\nThe Namco driver.\n$end\n"}
            << "pacman" << "puckman"
            << QStringList{"Emulator notes|TODO: cocktail.", "Driver notes (pacman.cpp)|The Namco driver."} << "";
        QTest::newRow("command.dat: codes shown as arrows and buttons")
            << QStringList{"command.dat=$info=sf2,sf2ce\n$cmd\n[Ryu]\nHadouken  _2_3_6 + _P\nJump kick  _8 _K _A\n$end\n"}
            << "sf2ce" << "sf2" << QStringList{"Move list|[Ryu]\nHadouken  ↓↘→ + [Punch]\nJump kick  ↑ [Kick] [A]"} << "";
        // A clone without an entry of its own shows its parent's, move list and
        // notes alike, and says whose it is; its own entry goes first.
        QTest::newRow("a clone with only its parent's notes and move list")
            << QStringList{"mameinfo.dat=$info=puckman\n$mame\nParent notes.\n$end\n",
                           "command.dat=$info=puckman\n$cmd\nTurn  _4 _6\n$end\n",
                           "gameinit.dat=$info=puckman\n$mame\nParent set-up.\n$end\n"}
            << "pacman" << "puckman"
            << QStringList{"Emulator notes of the parent, Puck Man (Japan set 1)|Parent notes.",
                           "Move list of the parent, Puck Man (Japan set 1)|Turn  ← →",
                           "Set-up notes of the parent, Puck Man (Japan set 1)|Parent set-up."}
            << "";
        QTest::newRow("a clone's own notes before its parent's")
            << QStringList{"mameinfo.dat=$info=puckman\n$mame\nParent notes.\n$end\n$info=pacman\n$mame\nOwn.\n$end\n",
                           "command.dat=$info=puckman\n$cmd\nTurn  _4\n$end\n$info=pacman\n$cmd\nFire  _A\n$end\n"}
            << "pacman" << "puckman" << QStringList{"Emulator notes|Own.", "Move list|Fire  [A]"} << "";
        QTest::newRow("a byte-order mark and CR LF")
            << QStringList{"history.dat=\uFEFF$info=qix,\r\n$bio\r\n\r\nLine one.\r\nLine two.\r\n$end\r\n"} << "qix" << ""
            << QStringList{"History|Line one.\nLine two."} << "";
        QTest::newRow("a history.dat without $bio sections says so")
            << QStringList{"history.dat=$info=qix\n$story\nQix.\n$end\n"} << "qix" << "" << QStringList{}
            << "history.dat holds no entries";
        QTest::newRow("a file of no entries says so")
            << QStringList{"Command.dat=just some words\n"} << "qix" << "" << QStringList{} << "Command.dat holds no entries";
        QTest::newRow("history.xml that is not XML says so")
            << QStringList{"history.xml=<history><entry>cut"} << "qix" << "" << QStringList{} << "not readable XML";
    }
    void machineTexts()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, machine);
        QFETCH(QString, parent);
        QFETCH(QStringList, expected);
        QFETCH(QString, problem);
        ScratchHome box;
        ExtrasLibrary library;
        QSignalSpy spy(&library, &ExtrasLibrary::problemFound);
        library.setFolder(folderWith(box, files));
        QTRY_VERIFY(library.textsReady());
        QCOMPARE(shown(library.machineTexts(machine, parent, "Puck Man (Japan set 1)", "namco/pacman.cpp")), expected);
        // The same read by the library's worker, as the Details tab asks.
        std::optional<QList<ExtrasLibrary::Section>> later;
        QObject context;
        library.readMachineTexts(machine, parent, "Puck Man (Japan set 1)", "namco/pacman.cpp", &context,
                                 [&later](const QList<ExtrasLibrary::Section> &sections) { later = sections; });
        QTRY_VERIFY(later.has_value());
        QCOMPARE(shown(*later), expected);
        const QString problems = told(spy);
        if (problem.isEmpty()) {
            QCOMPARE(problems, QString());
        } else {
            QVERIFY2(problems.contains(problem), qPrintable(problems));
            // Told once: reading the same texts again tells nothing new.
            const qsizetype before = spy.size();
            library.machineTexts(machine, parent, "Puck Man (Japan set 1)", "namco/pacman.cpp");
            QCOMPARE(spy.size(), before);
        }
    }

    // A text of half a MiB of '&' and a name of 2 MiB of them: each '&' used
    // to be followed by a search for ';' to the end of the text, seconds of
    // the window's time for one text; a name is no longer decoded at all.
    void textsOfManyAmpersandsAreReadInOnePass()
    {
        const QByteArray amps(512 << 10, '&');
        const QByteArray xml = "<history version=\"1\" date=\"2\">\n<entry><systems><system name=\"qix\"/>"
                               "<system name=\"" + QByteArray(2 << 20, '&') + "\"/></systems>\n<text>" + amps
                               + "&amp;&#65;&#x263a;&bogus;&#xd800;&" + QByteArray(20, 'x') + ";</text></entry>\n</history>\n";
        ScratchHome box;
        ExtrasLibrary library;
        QSignalSpy spy(&library, &ExtrasLibrary::problemFound);
        library.setFolder(folderWith(box, {"history.xml=" + QString::fromLatin1(xml)}));
        QTRY_VERIFY(library.textsReady());
        const QList<ExtrasLibrary::Section> sections = library.machineTexts("qix", {}, {}, {});
        QCOMPARE(sections.size(), 1);
        // Every lone '&' kept as it is, the references read, a ';' too far off no end of one.
        const QString expected = QString::fromLatin1(amps)
                                 + QString::fromUtf8("&A\u263a&bogus;&#xd800;&" + QByteArray(20, 'x') + ";");
        QVERIFY(sections.first().text == expected);
        QCOMPARE(told(spy), QString());
        // The 2 MiB name named nothing.
        QString problem;
        const auto pack = TextPack::open(box.path("extras folder/history.xml"), true, &problem);
        QVERIFY(pack);
        QCOMPARE(pack->index().count(), 1);
        const QByteArray shortXml = "<history version=\"1\" date=\"2\"><entry><systems><system name=\"q&#105;x\"/>"
                                    "</systems><text>&amp;&#65;&#x263a;&bogus;&#xd800;&" + QByteArray(20, 'x')
                                    + ";&lt</text></entry></history>";
        const auto index = MachineTexts::fromHistoryXml(shortXml, &problem);
        QVERIFY(index);
        QCOMPARE(index->text(shortXml, "qix", {}),
                 QString::fromUtf8("&A\u263a&bogus;&#xd800;&" + QByteArray(20, 'x') + ";&lt"));
    }

    // A reading that is asked to stop stops, and gives nothing: quitting
    // while a large history.xml is indexed must not wait for its end.
    void readingStopsWhenAsked_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray xml = "<history version=\"1\" date=\"2\">\n";
        QByteArray dat;
        for (int i = 0; xml.size() < (3 << 20); ++i) {
            xml += "<entry><systems><system name=\"m" + QByteArray::number(i) + "\"/></systems><text>x</text></entry>\n";
            dat += "$info=m" + QByteArray::number(i) + ",\n$bio\nx\n$end\n";
        }
        QTest::newRow("history.xml") << "history.xml" << xml + "</history>\n";
        QTest::newRow("history.dat") << "history.dat" << dat;
    }
    void readingStopsWhenAsked()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        ScratchHome box;
        const QString path = box.path(file);
        writeFile(path, bytes);
        int asked = 0;
        QString problem;
        QVERIFY(TextPack::open(path, file.endsWith(".xml"), &problem, [&asked] { return ++asked > 1; }) == std::nullopt);
        QVERIFY2(problem.contains("stopped"), qPrintable(problem));
        QVERIFY(asked >= 2);
        // Never asked to stop, it is read whole.
        QVERIFY(TextPack::open(path, file.endsWith(".xml"), &problem, [] { return false; }));
    }

    // history.xml and history.dat give software its history, a clone its parent's.
    void softwareHistory_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("history.xml") << QByteArray("history.xml") << HistoryXml;
        QTest::newRow("history.dat") << QByteArray("history.dat")
                                     << QByteArray("$info=puckman,\n$bio\nx\n$end\n$nes=smb,\n$famicom=smb,\n$bio\n"
                                                   "Super Mario Bros. history.\n$end\n");
    }
    void softwareHistory()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, bytes);
        ScratchHome box;
        const QString folder = box.path("extras");
        QDir().mkpath(folder);
        writeFile(folder + u'/' + QString::fromLatin1(file), bytes);
        ExtrasLibrary library;
        library.setFolder(folder);
        QTRY_VERIFY(library.textsReady());
        for (const char *list : {"nes", "famicom"}) {
            const ExtrasLibrary::Section own = library.softwareHistory(list, "smb");
            QCOMPARE(own.title, QStringLiteral("History"));
            QCOMPARE(own.text, QStringLiteral("Super Mario Bros. history."));
        }
        QCOMPARE(library.softwareHistory("nes", "smbj", "smb", "Super Mario Bros.").title,
                 QStringLiteral("History of the parent, Super Mario Bros."));
        QVERIFY(library.softwareHistory("snes", "smb").text.isEmpty());
        QVERIFY(library.softwareHistory("nes", "puckman").text.isEmpty());
    }

    // The footer names each file read, where it was found, and its version line.
    // A version that starts with a byte-order mark comes back from the kept
    // index as it was, or the index would never match its file.
    void keptIndexKeepsALeadingByteOrderMark()
    {
        const QByteArray dat = "#\xEF\xBB\xBF" "0.262\n$info=pacman\n$bio\nText.\n$end\n";
        const MachineTexts texts = MachineTexts::fromDat(dat);
        QVERIFY(texts.version().startsWith(QChar(0xFEFF)));
        const std::optional<MachineTexts> again = MachineTexts::deserialize(texts.serialize());
        QVERIFY(again);
        QCOMPARE(again->version(), texts.version());
    }

    void filesReadAreNamedWithTheirVersions()
    {
        ScratchHome box;
        ExtrasLibrary library;
        library.setFolder(folderWith(box, {"history.xml=" + QString::fromUtf8(HistoryXml),
                                           "dats/mameinfo.dat=# MAMEINFO.DAT v0.262\n#\n$info=a\n$mame\nx\n$end\n",
                                           "catver.ini=[Category]\npuckman=Maze\n"}));
        QTRY_VERIFY(library.textsReady());
        QCOMPARE(library.filesRead(), (QStringList{"history.xml: version 2.50 (2023-01-01)",
                                                   "dats/mameinfo.dat: MAMEINFO.DAT v0.262", "catver.ini"}));
        QCOMPARE(library.categories(), QStringList{"Maze"});
        QCOMPARE(library.category("puckman"), QStringLiteral("Maze"));
    }

    // A file is indexed once: the next time its index comes from the cache,
    // until its size or time changes. A file changed under an index is not
    // read by it.
    void indexIsKeptUntilTheFileChanges()
    {
        ScratchHome box;
        const QString path = box.path("history.dat");
        writeFile(path, "$info=qix\n$bio\nQix.\n$end\n");
        QString problem;
        std::optional<TextPack> first = TextPack::open(path, false, &problem);
        QVERIFY2(first, qPrintable(problem));
        QVERIFY(!first->fromCache());
        first->keep();
        std::optional<TextPack> again = TextPack::open(path, false, &problem);
        QVERIFY(again && again->fromCache());
        QCOMPARE(again->read("qix", "$bio", &problem), QStringList{"Qix."});

        writeFile(path, "$info=qix\n$bio\nA longer text.\n$end\n");
        QCOMPARE(again->read("qix", "$bio", &problem), QStringList());
        QVERIFY2(problem.contains("changed since it was read"), qPrintable(problem));
        std::optional<TextPack> changed = TextPack::open(path, false, &problem);
        QVERIFY(changed && !changed->fromCache());
        changed->keep();
        QCOMPARE(changed->read("qix", "$bio", &problem), QStringList{"A longer text."});

        // A damaged index is made again, not trusted.
        QByteArray cache = readFile(TextPack::cachePath(path));
        cache.chop(3);
        writeFile(TextPack::cachePath(path), cache);
        std::optional<TextPack> mended = TextPack::open(path, false, &problem);
        QVERIFY(mended && !mended->fromCache());
        QCOMPARE(mended->read("qix", "$bio", &problem), QStringList{"A longer text."});
    }

    // A FIFO, a folder or a link loop in a text file's place is told, never waited on.
    void whatIsNoFileIsToldNotWaitedOn()
    {
        ScratchHome box;
        const QString folder = box.path("extras");
        QDir().mkpath(folder + "/history.xml");
        QVERIFY(mkfifo(QFile::encodeName(folder + "/mameinfo.dat").constData(), 0600) == 0);
        QVERIFY(QFile::link(folder + "/command.dat", folder + "/command.dat"));
        ExtrasLibrary library;
        QSignalSpy spy(&library, &ExtrasLibrary::problemFound);
        library.setFolder(folder);
        QTRY_VERIFY(library.textsReady());
        QTRY_VERIFY(!told(spy).isEmpty());
        const QString problems = told(spy);
        QVERIFY2(problems.contains("mameinfo.dat cannot be read") && problems.contains("command.dat cannot be read"),
                 qPrintable(problems));
        QVERIFY(library.machineTexts("qix", {}, {}, {}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTextPacks)
#include "tst_textpacks.moc"
