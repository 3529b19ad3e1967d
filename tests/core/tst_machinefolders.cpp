// The machine folders of the extras folder's .ini files: both shapes of
// section, catver's two levels and its mature mark, the bounds, and what a
// file of no folders says.
#include "Fixtures.h"

#include "core/extras/MachineFolders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Every folder as "path (machines)", depth first, in the order read.
QStringList tree(const MachineFolders &folders)
{
    QStringList lines;
    // The lambda calls itself, so it needs a named std::function type; with auto it could not
    // refer to its own name inside its body. It captures by reference, so the walk works on the
    // finished object and appends to the same list at every depth.
    std::function<void(int)> walk = [&](int id) {
        // The number is what the folder itself holds, sub-folders included, so a parent's count
        // need not be the sum of its children's: a machine filed under two children counts once in
        // the parent.
        lines << QStringLiteral("%1 (%2)").arg(folders.path(id).join(u'|')).arg(folders.folder(id).machines.size());
        for (const int inside : folders.folder(id).children)
            walk(inside);
    };
    for (const int file : folders.files())
        walk(file);
    return lines;
}

// A QSet gives its names in no fixed order, so they are sorted before a comparison with a written
// list. Expected lists in the tests must be in sorted order too.
QStringList sorted(const QSet<QString> &names)
{
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list;
}

} // namespace

class TestMachineFolders : public QObject
{
    Q_OBJECT

private slots:
    // The columns are the file's name, its bytes, the expected tree, the text add() returns (empty
    // when all went well) and the machines marked mature, sorted.
    void filesBecomeFolders_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("mature");

        // Seven machines remain: "bad name" has a space, "=Maze" has no name and "qix=" has no
        // value. The pacman line in VerAdded makes a folder there but leaves the file's count at
        // 7. The byte order mark, the remark and FOLDER_SETTINGS leave no trace. Folders come out
        // alphabetically, Ball & Paddle first, although the text starts with Maze. The mark is cut
        // off, so sf2, mk and sf2ce share Versus (3), and the two marked ones are also in Mature
        // (2), which stands beside the sections.
        QTest::newRow("catver, two levels and the mature mark")
            << "catver.ini"
            << QByteArray("\xEF\xBB\xBF;; catver.ini 0.289 ;;\r\n[FOLDER_SETTINGS]\r\nRootFolderIcon mame\r\n\r\n"
                          "[Category]\r\npacman=Maze / Digging\r\npuckman=Maze / Digging\r\nmspacman=Maze / Collect\r\n"
                          "sf2=Fighter / Versus * Mature *\r\nmk=Fighter / Versus * Mature *\r\nsf2ce=Fighter / Versus\r\n"
                          "pong=Ball & Paddle\r\nbad name=Maze\r\n=Maze\r\nqix=\r\n\r\n[VerAdded]\r\npacman=0.37b5\r\n")
            << QStringList{"catver.ini (7)",
                           "catver.ini|Category (7)",
                           "catver.ini|Category|Ball & Paddle (1)",
                           "catver.ini|Category|Fighter (3)",
                           "catver.ini|Category|Fighter|Versus (3)",
                           "catver.ini|Category|Maze (3)",
                           "catver.ini|Category|Maze|Collect (1)",
                           "catver.ini|Category|Maze|Digging (2)",
                           "catver.ini|Mature (2)",
                           "catver.ini|VerAdded (1)",
                           "catver.ini|VerAdded|0.37b5 (1)"}
            << QString() << QStringList{"mk", "sf2"};
        // The second pacman in the section is a duplicate, and "not a name" has spaces, so the
        // counts are 2 and 1, together 3. ROOT_FOLDER lists no machine and makes no folder.
        QTest::newRow("series, bare names") << "series.ini"
                                            << QByteArray("[ROOT_FOLDER]\n\n[Pac-Man]\npacman\npuckman\n; a remark\n"
                                                          "pacman\n\n[Street Fighter]\nsf2\nnot a name\n")
                                            << QStringList{"series.ini (3)", "series.ini|Pac-Man (2)",
                                                           "series.ini|Street Fighter (1)"}
                                            << QString() << QStringList{};
        // A value without " / " gives one level below the section. Two machines share "2P alt" and
        // one has "2P sim", which makes the 3 of the section.
        QTest::newRow("nplayers, name=value") << "nplayers.ini"
                                              << QByteArray("[NPlayers]\npacman=2P alt\nsf2=2P sim\ndkong=2P alt\n")
                                              << QStringList{"nplayers.ini (3)", "nplayers.ini|NPlayers (3)",
                                                             "nplayers.ini|NPlayers|2P alt (2)",
                                                             "nplayers.ini|NPlayers|2P sim (1)"}
                                              << QString() << QStringList{};
        // Lines before any section header belong to no folder, so an emulator's settings file
        // gives the problem text instead of a tree.
        QTest::newRow("emulator settings, no section") << "mame.ini"
                                                       << QByteArray("rompath roms\nskip_gameinfo 1\n")
                                                       << QStringList{} << "no folders in it" << QStringList{};
        // A section must have a name and at least one valid machine name to become a folder.
        // "../etc" is no machine name, and the pacman after the unclosed bracket is not put into
        // Junk, the section before it.
        QTest::newRow("sections of junk only") << "junk.ini"
                                               << QByteArray("[FOLDER_SETTINGS]\nRootFolderIcon mame\n[]\n"
                                                             "[Empty]\n[Junk]\n../etc\n=x\n[unclosed\npacman\n")
                                               << QStringList{} << "no folders in it" << QStringList{};
        // The length of 9 is given because the text starts with a zero byte; without it QByteArray
        // would stop there and the row would test an empty file.
        QTest::newRow("binary") << "odd.ini" << QByteArray("\0\1\2[\xff\xfe]\n\0", 9) << QStringList{}
                                << "no folders in it" << QStringList{};
    }
    void filesBecomeFolders()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, folders);
        QFETCH(QString, problem);
        QFETCH(QStringList, mature);
        MachineFolders read;
        // The problem is compared before the tree, so a file that is refused shows its reason
        // first in a failing run.
        QCOMPARE(read.add(file, text), problem);
        QCOMPARE(tree(read), folders);
        QCOMPARE(sorted(read.mature()), mature);
        // hasMature() has to agree with the set in each row, also in those where the set is empty.
        QCOMPARE(read.hasMature(), !mature.isEmpty());
    }

    void foldersAreFoundAndHoldTheirMachines()
    {
        MachineFolders read;
        QCOMPARE(read.add("catver.ini", "[Category]\npacman=Maze / Digging\nmspacman=Maze / Collect\n"
                                        "sf2=Fighter / Versus * Mature *\n"),
                 QString());
        // Both files go into one object, so the lookups below also show that a path is searched
        // from its file name down: Pac-Man is found in series.ini, Maze is not.
        QCOMPARE(read.add("series.ini", "[Pac-Man]\npacman\nmspacman\n"), QString());
        // find() gives a folder's id, or -1 when the path leads nowhere. The id is good for
        // members(), path() and folder() of the same object.
        const int maze = read.find({"catver.ini", "Category", "Maze"});
        QVERIFY(maze >= 0);
        // Choosing a genre is choosing all its sub-genres.
        QCOMPARE(sorted(read.members(maze)), (QStringList{"mspacman", "pacman"}));
        QCOMPARE(sorted(read.members(read.find({"catver.ini", "Category", "Maze", "Digging"}))), QStringList{"pacman"});
        // The mark is no category of its own.
        QCOMPARE(sorted(read.members(read.find({"catver.ini", "Category", "Fighter", "Versus"}))), QStringList{"sf2"});
        QCOMPARE(read.find({"catver.ini", "Category", "Fighter", "Versus * Mature *"}), -1);
        // path() is the reverse of find(): the id gives back the words it was found by.
        QCOMPARE(read.path(maze), (QStringList{"catver.ini", "Category", "Maze"}));
        QCOMPARE(read.find({"series.ini", "Pac-Man"}) >= 0, true);
        QCOMPARE(read.find({"series.ini", "Maze"}), -1);
        QCOMPARE(read.find({}), -1);
        // members() accepts the -1 of a failed find() and gives an empty set, so a caller can pass
        // the result on without a check in between.
        QVERIFY(read.members(-1).isEmpty());
        // A second file of the same name adds nothing.
        QCOMPARE(read.add("series.ini", "[Other]\nqix\n"), QStringLiteral("no folders in it"));
    }

    void bestGamesRating()
    {
        // A rating is the number the section's name begins with, so "80 to 90 (Great)" gives
        // galaga 80. A section without a number and a machine not listed both give -1.
        MachineFolders read;
        QCOMPARE(read.add("bestgames.ini", "[FOLDER_SETTINGS]\nRootFolderIcon mame\n[90 to 100 (Best)]\npacman\n"
                                           "[80 to 90 (Great)]\ngalaga\npacman\n[Unrated]\nqix\n"),
                 QString());
        QCOMPARE(read.rating("pacman"), 90); // the first section naming it
        QCOMPARE(read.rating("galaga"), 80);
        QCOMPARE(read.rating("qix"), -1);
        QCOMPARE(read.rating("dkong"), -1);
        // Only bestgames.ini rates.
        MachineFolders other;
        // The section begins with 90, so the -1 below comes from the file's name and not from a
        // missing number.
        other.add("series.ini", "[90 Minutes]\ndkong\n");
        QCOMPARE(other.rating("dkong"), -1);
    }

    void boundsAreKept()
    {
        // The loop runs up to and including MaxFolders, so it asks for one genre more than the
        // limit. The folders that fit are kept and the excess is told: Genre 5 is there, the last
        // genre is not.
        QByteArray many = "[Category]\n";
        for (int i = 0; i <= MachineFolders::MaxFolders; ++i)
            many += "m" + QByteArray::number(i) + "=Genre " + QByteArray::number(i) + "\n";
        MachineFolders read;
        QVERIFY(read.add("catver.ini", many).contains("larger than any real one"));
        QCOMPARE(read.count(), MachineFolders::MaxFolders);
        QVERIFY(read.find({"catver.ini", "Category", "Genre 5"}) >= 0);
        QCOMPARE(read.find({"catver.ini", "Category", QStringLiteral("Genre %1").arg(MachineFolders::MaxFolders)}), -1);

        // Again one too many, this time of names in a single folder. The folder stops at MaxNames
        // and the problem text counts the 1 left over.
        QByteArray names = "[Pac-Man]\n";
        for (int i = 0; i <= MachineFolders::MaxNames; ++i)
            names += "p" + QByteArray::number(i) + "\n";
        MachineFolders long_;
        QVERIFY(long_.add("series.ini", names).contains("1 names past"));
        // The cast gives both sides one type, which QCOMPARE needs to compare them.
        QCOMPARE(long_.folder(long_.find({"series.ini", "Pac-Man"})).machines.size(), size_t(MachineFolders::MaxNames));

        MachineFolders huge;
        // One byte over the limit. The content is all remark signs, so a file that had been read
        // would give "no folders in it"; "not read" shows that the size was the reason.
        QVERIFY(huge.add("big.ini", QByteArray(MachineFolders::MaxFileSize + 1, ';')).contains("not read"));
        QVERIFY(huge.isEmpty());
    }

    void aFolderOfFiles()
    {
        QTemporaryDir dir;
        const QString extras = dir.path();
        QDir().mkpath(extras + "/Folders");
        // The name is in capitals here and in lower case in the expected tree: file names are
        // matched and shown without regard to case. That is also why the catver.ini in Folders
        // counts as the same file.
        writeFile(extras + "/CATVER.INI", "[Category]\npacman=Maze\n");
        writeFile(extras + "/Folders/series.ini", "[Pac-Man]\npacman\n");
        writeFile(extras + "/Folders/catver.ini", "[Category]\nqix=Puzzle\n"); // the folder's own comes first
        writeFile(extras + "/mame.ini", "rompath roms\n");
        // Not an .ini file, so it must give neither a folder nor a problem.
        writeFile(extras + "/history.dat", "$info=pacman\n");
        // Opening a FIFO to read waits until something writes to it, so a reader that did not look
        // at the file's kind first would hang the test here.
        QVERIFY(mkfifo(QFile::encodeName(extras + "/Folders/languages.ini").constData(), 0600) == 0);
        // A link to itself can be listed but not opened, which gives a file that fails for whoever
        // runs the test.
        QVERIFY(QFile::link(extras + "/loop.ini", extras + "/loop.ini"));
        QStringList problems;
        const MachineFolders read = MachineFolders::readFolder(extras, &problems);
        // There is no Puzzle folder: the second catver.ini adds nothing, and the count of 3 below
        // shows that it is not reported either.
        QCOMPARE(tree(read), (QStringList{"catver.ini (1)", "catver.ini|Category (1)", "catver.ini|Category|Maze (1)",
                                          "series.ini (1)", "series.ini|Pac-Man (1)"}));
        // Problems come in the order of reading: the extras folder by name, then Folders, whose
        // files are named with their sub-folder.
        QCOMPARE(problems.size(), 3);
        QVERIFY(problems[0].startsWith("loop.ini cannot be read"));
        QCOMPARE(problems[1], QStringLiteral("mame.ini: no folders in it"));
        QVERIFY(problems[2].startsWith("Folders/languages.ini cannot be read"));
        // A folder that does not exist gives an empty result like one without .ini files.
        QVERIFY(MachineFolders::readFolder(extras + "/none", &problems).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestMachineFolders)
#include "tst_machinefolders.moc"
