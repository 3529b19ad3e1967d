// The Software tab: it follows the chosen system, searches, starts software
// through the batch file as games start, and records plays and favourites.
#include "Packs.h"
#include "Sandbox.h"
#include "StallWatch.h"

#include "core/Session.h"
#include "core/files/Platform.h"
#include "core/software/SoftwareHistory.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/RecentGamesDialog.h"
#include "gui/games/MachinePane.h"
#include "gui/games/SoftwareAuditRunner.h"
#include "gui/games/SoftwarePane.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <zlib.h>

namespace {

const QList<FixtureGame> games = {
    {"nes", "1985", "Nintendo", "Nintendo Entertainment System / Famicom (NTSC)"},
    {"c64", "1982", "Commodore", "Commodore 64 (NTSC)"},
    {"pacman", "1980", "Namco (Midway license)", "Pac-Man (Midway)"},
};
const QHash<QString, QString> flags = {
    {"nes", "softlist=nes+famibox:compatible,slot=cart:nes_cart,norom"},
    {"c64", "softlist=c64_flop+c64_gone,slot=cart:c64_cart+flop:floppy_5_25,norom"},
};

const QByteArray NesList =
    "<?xml version=\"1.0\"?>\n"
    "<softwarelist name=\"nes\" description=\"NES cartridges\">\n"
    "\t<software name=\"smb\"><description>Super Mario Bros.</description><year>1985</year><publisher>Nintendo</publisher>\n"
    "\t\t<part name=\"cart\" interface=\"nes_cart\"/></software>\n"
    "\t<software name=\"zelda\" supported=\"no\"><description>The Legend of Zelda</description><year>1986</year><publisher>Nintendo</publisher>\n"
    "\t\t<part name=\"cart\" interface=\"nes_cart\"/></software>\n"
    "\t<software name=\"x'$(touch pwned)\"><description>Shell words</description></software>\n"
    "</softwarelist>\n";
const QByteArray FamiboxList = R"xml(<softwarelist name="famibox"><software name="excitebk"><description>Excitebike</description>
<year>1984</year><publisher>Nintendo</publisher><part name="cart" interface="nes_cart"/></software></softwarelist>)xml";
const QByteArray C64List = R"xml(<softwarelist name="c64_flop"><software name="elite"><description>Elite</description>
<year>1985</year><publisher>Firebird</publisher><part name="flop1" interface="floppy_5_25"/></software></softwarelist>)xml";

QString refreshed(Sandbox &box)
{
    const QString emu = box.path("emu");
    QDir().mkpath(emu + "/hash");
    writeFile(emu + "/hash/nes.xml", NesList);
    writeFile(emu + "/hash/famibox.xml", FamiboxList);
    writeFile(emu + "/hash/c64_flop.xml", C64List);
    box.refreshedCurrentStandin(games, flags);
    return emu;
}

SoftwarePane *panelFor(Sandbox &box, const QString &system)
{
    box.games()->selectEntry(box.entryOf(system));
    SoftwarePane *pane = box.games()->machinePane()->software();
    if (!QTest::qWaitFor([&] { return pane->system() == system; }, 5000))
        return nullptr;
    return pane;
}

QStringList titles(SoftwarePane *panel)
{
    QStringList shown;
    for (int row = 0; row < panel->rowCount(); ++row)
        shown << panel->list()->model()->index(row, 0).data().toString() + " | "
                     + panel->list()->model()->index(row, 3).data().toString();
    return shown;
}

// A software of one cartridge file of 64 bytes, its name repeated, and the
// bytes of that file.
QByteArray cartridge(const QByteArray &name)
{
    QByteArray bytes;
    while (bytes.size() < 64)
        bytes += name;
    return bytes.left(64);
}

QByteArray softwareWithFile(const QByteArray &name, const QByteArray &title, const QByteArray &cloneOf = {})
{
    const QByteArray bytes = cartridge(name);
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
    return "<software name=\"" + name + "\"" + (cloneOf.isEmpty() ? QByteArray() : " cloneof=\"" + cloneOf + "\"")
           + "><description>" + title + "</description><year>1986</year><publisher>Nintendo</publisher>"
           + "<part name=\"cart\" interface=\"nes_cart\"><dataarea name=\"prg\" size=\"64\"><rom name=\"" + name
           + ".prg\" size=\"64\" crc=\"" + QByteArray::number(quint32(crc), 16).rightJustified(8, '0')
           + "\"/></dataarea></part></software>\n";
}

QStringList verdicts(SoftwarePane *panel)
{
    QStringList shown;
    for (int row = 0; row < panel->rowCount(); ++row)
        shown << panel->softwareAt(row)->name + u'=' + panel->list()->model()->index(row, 4).data().toString();
    return shown;
}

} // namespace

class TestSoftwarePanel : public QObject
{
    Q_OBJECT

private slots:
    void listsTheSystemsSoftware()
    {
        Sandbox box;
        refreshed(box);
        SoftwarePane *panel = panelFor(box, "nes");
        QVERIFY(panel);
        QCOMPARE(panel->accessibleName(), QStringLiteral("Software"));
        QCOMPARE(panel->searchBox()->accessibleName(), QStringLiteral("Search software"));
        QCOMPARE(titles(panel), (QStringList{"Super Mario Bros. | nes", "The Legend of Zelda (not supported) | nes",
                                             "Excitebike | famibox (compatible)"}));
        // The entry with shell words is left out, and said so.
        QVERIFY2(panel->notes()->text().contains("1 entries of nes were left out")
                     && panel->notes()->text().contains("x'$(touch pwned)"),
                 qPrintable(panel->notes()->text()));

        panel->searchBox()->setText("MARIO   super");
        QCOMPARE(titles(panel), QStringList{"Super Mario Bros. | nes"});
        panel->searchBox()->setText("1984");
        QCOMPARE(titles(panel), QStringList{"Excitebike | famibox (compatible)"});
        // Ranked as the game search: a title that starts with the search
        // comes before one where it only occurs.
        panel->searchBox()->setText("e");
        QCOMPARE(titles(panel).constFirst(), QStringLiteral("Excitebike | famibox (compatible)"));
        panel->searchBox()->setText("zeld");
        QCOMPARE(titles(panel), QStringList{"The Legend of Zelda (not supported) | nes"});

        // A machine without software lists: nothing to show, nothing to start.
        box.games()->selectEntry(box.entryOf("pacman"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->system().isEmpty(), 5000);
        QCOMPARE(panel->rowCount(), 0);
        QVERIFY(!panel->playButton()->isEnabled());
        QVERIFY(panel->searchBox()->text().isEmpty()); // another system is searched afresh
    }

    // The release itself before its pirate, unlicensed and prototype versions
    // (which outnumber it), and the search chooses it, ready to play.
    void aSearchChoosesTheReleaseFirst()
    {
        Sandbox box;
        const QString emu = refreshed(box);
        QByteArray list = "<softwarelist name=\"nes\">\n";
        const auto software = [&list](const QByteArray &name, const QByteArray &title, const QByteArray &publisher) {
            list += "<software name=\"" + name + "\"><description>" + title + "</description><year>1985</year><publisher>"
                    + publisher + "</publisher><part name=\"cart\" interface=\"nes_cart\"/></software>\n";
        };
        for (int i = 0; i < 13; ++i)
            software("smbp" + QByteArray::number(i), "Super Mario Bros. " + QByteArray::number(i + 4) + " (pirate)", "&lt;pirate&gt;");
        software("smbu", "Super Mario Bros. (Hong Kong, unlicensed)", "&lt;unlicensed&gt;");
        software("smbproto", "Super Mario Bros. (prototype)", "Nintendo");
        software("smb", "Super Mario Bros. (World)", "Nintendo");
        writeFile(emu + "/hash/nes.xml", list + "</softwarelist>\n");
        SoftwarePane *panel = panelFor(box, "nes");
        QVERIFY(panel);
        panel->searchBox()->setText("super mario");
        QCOMPARE(titles(panel).constFirst(), QStringLiteral("Super Mario Bros. (World) | nes"));
        QCOMPARE(panel->list()->currentIndex().row(), 0);
        QVERIFY(panel->playButton()->isEnabled());
    }

    // The tab never offers the software of a machine no longer chosen: a
    // search that hides the system leaves nothing to start.
    void followsTheChoiceAndNothingElse()
    {
        Sandbox box;
        refreshed(box);
        SoftwarePane *panel = panelFor(box, "nes");
        QVERIFY(panel);
        panel->list()->setCurrentIndex(panel->list()->model()->index(0, 0));
        QVERIFY(panel->playButton()->isEnabled());
        QVERIFY(box.session().selectedSoftware());

        auto *search = child<QLineEdit>(box.games(), "searchBox");
        search->setText("no such machine at all");
        QVERIFY(!box.session().hasSelection());
        QVERIFY(!box.session().selectedSoftware());
        QVERIFY(!panel->playButton()->isEnabled());
        QCOMPARE(panel->rowCount(), 0);
        QVERIFY2(panel->notes()->text().contains("No system is chosen."), qPrintable(panel->notes()->text()));
        panel->playCurrent();
        QTest::qWait(300);
        QVERIFY(!QFile::exists(box.path("emu") + "/mame-standin.log"));

        // Another system: the search starts afresh, and its own software shows.
        panel = panelFor(box, "c64");
        QVERIFY(panel);
        panel->searchBox()->setText("elite");
        search->setText("commodore");
        QTRY_COMPARE_WITH_TIMEOUT(panel->system(), QStringLiteral("c64"), 5000);
        box.games()->selectEntry(box.entryOf("nes"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->system(), QStringLiteral("nes"), 5000);
        QVERIFY(panel->searchBox()->text().isEmpty());
        QCOMPARE(panel->rowCount(), 3);
    }

    void playStartsTheSoftwareOnItsSystem()
    {
        Sandbox box;
        const QString emu = refreshed(box);
        SoftwarePane *panel = panelFor(box, "nes");
        QVERIFY(panel);
        panel->searchBox()->setText("super mario bros");
        panel->list()->setCurrentIndex(panel->list()->model()->index(0, 0));
        child<QPushButton>(panel, "softwarePlayButton")->click();
        QVERIFY(waitForFile(emu + "/mame-standin.log"));
        QCOMPARE(readFile(emu + "/mame-standin.log"), "nes\tsmb\t-autoframeskip\t-noswitchres\t-mouse\t-joystick\n");
        QTRY_COMPARE_WITH_TIMEOUT(box.messages.size(), 1, 10000);
        QVERIFY2(box.messages[0].contains("Required files are missing"), qPrintable(box.messages[0]));
        // A start the emulator refused was not a play.
        QTRY_COMPARE_WITH_TIMEOUT(box.session().runner().pendingRuns(), 0, 10000);
        QVERIFY(box.session().softwareHistory().recent().isEmpty());

        // With its dump in place it runs, and is recorded with its system.
        QDir().mkpath(emu + "/roms/nes");
        writeFile(emu + "/roms/nes/smb.zip", "PK");
        panel->playCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(box.session().softwareHistory().recent().size(), 1, 10000);
        const QList<SoftwareHistory::Entry> recent = box.session().softwareHistory().recent();
        QCOMPARE(recent[0].key(), QStringLiteral("nes nes:smb"));
        QCOMPARE(recent[0].title, QStringLiteral("Super Mario Bros."));
        box.games()->showRecentGames();
        auto *recentList = child<QTreeWidget>(box.games()->recentGamesDialog(), "recentList");
        QCOMPARE(recentList->topLevelItem(0)->text(0),
                 QStringLiteral("Super Mario Bros. \u2013 Nintendo Entertainment System / Famicom (NTSC)"));
        // Played again from there, the same line starts.
        child<QPushButton>(box.games()->recentGamesDialog(), "playButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(readFile(emu + "/mame-standin.log").count('\n'), 3, 10000);
        QVERIFY(readFile(emu + "/mame-standin.log").endsWith("nes\tsmb\t-autoframeskip\t-noswitchres\t-mouse\t-joystick\n"));
    }

    // A large list is read by a worker: the window goes on meanwhile, the
    // tab says it is reading, and nothing of it can start until it is in.
    // Its rows and search index are made by the worker too: built on the
    // window's thread, 150,000 entries held it for most of a second.
    void aLargeListIsReadAwayFromTheWindow()
    {
        Sandbox box;
        const QString emu = refreshed(box);
        QByteArray large = "<softwarelist name=\"nes\">\n";
        for (int i = 0; i < 150000; ++i)
            large += "<software name=\"game" + QByteArray::number(i) + "\"><description>Game " + QByteArray::number(i)
                     + "</description><year>1986</year><publisher>Somebody</publisher>"
                       "<part name=\"cart\" interface=\"nes_cart\"/></software>\n";
        writeFile(emu + "/hash/nes.xml", large + "</softwarelist>\n");
        SoftwarePane *pane = box.games()->machinePane()->software();
        box.games()->selectEntry(box.entryOf("nes"));
        StallWatch stalls;
        pane->followSelection();
        QVERIFY2(pane->notes()->text().contains("Reading the software lists of nes"), qPrintable(pane->notes()->text()));
        QVERIFY(!pane->playButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(pane->system(), QStringLiteral("nes"), 60000);
        QCOMPARE(pane->rowCount(), 150001);
        QTest::qWait(50);
        QVERIFY2(stalls.worstMs() < 100,
                 qPrintable(QStringLiteral("the window's thread was busy %1 ms at a stretch").arg(stalls.worstMs())));
    }

    void severalSlotsNameTheSlot()
    {
        Sandbox box;
        const QString emu = refreshed(box);
        SoftwarePane *panel = panelFor(box, "c64");
        QVERIFY(panel);
        // c64_gone is named but not in the hash folder.
        QVERIFY2(panel->notes()->text().contains("c64_gone is not in the emulator's hash folder"),
                 qPrintable(panel->notes()->text()));
        QCOMPARE(panel->rowCount(), 1);
        panel->list()->setCurrentIndex(panel->list()->model()->index(0, 0));
        panel->playCurrent();
        QVERIFY(waitForFile(emu + "/mame-standin.log"));
        QVERIFY(readFile(emu + "/mame-standin.log").startsWith("c64\t-flop\tc64_flop:elite\t"));
    }

    void theEmulatorListsWhenTheFolderCannotBeRead()
    {
        Sandbox box;
        const QString emu = box.path("emu");
        QDir().mkpath(emu + "/hash");
        writeFile(emu + "/hash/nes.xml", NesList);
        writeFile(emu + "/hash/famibox.xml", FamiboxList);
        writeFile(emu + "/hashpath.txt", "/nowhere/hash\n");
        box.refreshedCurrentStandin(games, flags);
        SoftwarePane *panel = panelFor(box, "nes");
        QVERIFY(panel);
        QTRY_COMPARE_WITH_TIMEOUT(panel->rowCount(), 3, 10000);
        QVERIFY(!panel->notes()->text().contains("asking"));
    }

    // Each software's sets are checked in <rompath>/<list>, a clone's also in
    // its parent's set; the verdict shows in its own column, sorts, and never
    // keeps software from starting.
    void showsEachSoftwaresRomVerdict()
    {
        Sandbox box;
        const QString emu = refreshed(box);
        writeFile(emu + "/hash/nes.xml",
                  "<softwarelist name=\"nes\">\n" + softwareWithFile("smb", "Super Mario Bros.")
                      + softwareWithFile("smbj", "Super Mario Bros. (Japan)", "smb")
                      + softwareWithFile("zelda", "The Legend of Zelda") + softwareWithFile("metroid", "Metroid")
                      + "</softwarelist>\n");
        const QString sets = emu + "/roms/nes";
        QDir().mkpath(sets + "/zelda");
        makeZip(sets + "/smb.zip", {{"smb.prg", cartridge("smb")}, {"smbj.prg", cartridge("smbj")}});
        QByteArray wrong = cartridge("zelda");
        wrong[0] = 'Z';
        writeFile(sets + "/zelda/zelda.prg", wrong);
        writeFile(sets + "/metroid.zip", "PK\x03\x04 no zip at all");

        SoftwarePane *panel = panelFor(box, "nes");
        QVERIFY(panel);
        QCOMPARE(panel->list()->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("ROMs"));
        QTRY_COMPARE_WITH_TIMEOUT(verdicts(panel), (QStringList{"smb=good", "smbj=good", "zelda=bad", "metroid=missing",
                                                                "excitebk=no ROMs"}), 10000);
        QVERIFY(!panel->list()->model()->index(0, 4).data(Qt::DecorationRole).value<QIcon>().isNull());
        // Beside the mark a short word, the full words in the tip.
        QVERIFY(panel->list()->model()->index(3, 4).data(Qt::ToolTipRole).toString().contains("ROMs not found"));
        // What could not be read is said below the list.
        QVERIFY2(panel->notes()->text().contains("metroid.zip"), qPrintable(panel->notes()->text()));

        // Sorted by the verdict, the highlighted software stays highlighted;
        // a third click goes back to the lists' order.
        panel->list()->setCurrentIndex(panel->list()->model()->index(3, 0));
        QHeaderView *header = panel->list()->header();
        header->setSortIndicator(4, Qt::DescendingOrder);
        QCOMPARE(verdicts(panel), (QStringList{"metroid=missing", "zelda=bad", "excitebk=no ROMs", "smb=good",
                                               "smbj=good"}));
        QCOMPARE(panel->softwareAt(panel->list()->currentIndex().row())->name, QStringLiteral("metroid"));
        QVERIFY(panel->playButton()->isEnabled()); // the emulator decides
        header->setSortIndicator(-1, Qt::AscendingOrder);
        QCOMPARE(verdicts(panel).constFirst(), QStringLiteral("smb=good"));

        // Another system drops the verdicts with its lists.
        panel = panelFor(box, "c64");
        QVERIFY(panel);
        QTest::qWait(200);
        QCOMPARE(verdicts(panel), QStringList{"elite=no ROMs"});
    }

    // A check asked for by a system no longer shown stops and tells nothing;
    // one for the system shown tells its verdicts.
    void checksOfAnotherSystemAreDropped()
    {
        Sandbox box;
        const QString emu = refreshed(box);
        writeFile(emu + "/hash/nes.xml", "<softwarelist name=\"nes\">" + softwareWithFile("smb", "Super Mario Bros.")
                                             + "</softwarelist>");
        QDir().mkpath(emu + "/roms/nes");
        makeZip(emu + "/roms/nes/smb.zip", {{"smb.prg", cartridge("smb")}});
        QThreadPool workers;
        workers.setMaxThreadCount(1);
        std::atomic<quint64> reading{1};
        SoftwareAuditRunner runner(workers, reading, nullptr);
        QSignalSpy told(&runner, &SoftwareAuditRunner::audited);
        QSemaphore held;
        workers.start([&held] { held.acquire(); }); // the worker is busy reading a list
        runner.start(1, {{"nes", emu + "/hash/nes.xml"}}, {emu + "/roms"});
        ++reading; // another system is chosen meanwhile
        held.release();
        workers.waitForDone();
        QTest::qWait(50);
        QCOMPARE(told.count(), 0);

        runner.start(2, {{"nes", emu + "/hash/nes.xml"}, {"famibox", {}}}, {emu + "/roms"});
        QVERIFY(told.wait(5000));
        QCOMPARE(told.count(), 1); // a list the emulator gave has no hash file to check by
        QCOMPARE(told.at(0).at(0).toString(), QStringLiteral("nes"));
        // What it learnt of the archive is kept for the next session.
        const std::optional<ArchiveCache> kept = ArchiveCache::parse(readFile(ArchiveCache::softwarePath()));
        QVERIFY(kept);
        QCOMPARE(kept->count(), 1);
    }

    void favouritesHoldSoftware()
    {
        Sandbox box;
        refreshed(box);
        SoftwarePane *panel = panelFor(box, "nes");
        QVERIFY(panel);
        panel->list()->setCurrentIndex(panel->list()->model()->index(0, 0));
        panel->toggleFavourite();
        QVERIFY(box.session().softwareHistory().isFavourite("nes nes:smb"));
        QVERIFY(panel->list()->model()->index(0, 0).data().toString().startsWith(QStringLiteral("\u2605 ")));
        QVERIFY(readFile(box.configDir() + "/software-favourites.txt").contains("nes\tnes\tsmb\tSuper Mario Bros."));
        QVERIFY(!QFile::exists(box.configDir() + "/favourites.txt"));
    }

    void systemsWithSoftwareFilter()
    {
        Sandbox box;
        refreshed(box);
        GamesWindow *g = box.games();
        QAction *filter = g->findChild<QAction *>("withSoftwareAction");
        QVERIFY(filter);
        QTRY_VERIFY(filter->isEnabled()); // once the window has taken the new list in
        QCOMPARE(filter->data().toString(), QStringLiteral("filters/mnuWithSoftware"));
        filter->setChecked(true);
        QCOMPARE(g->proxy()->rowCount(), 2);
        QVERIFY(!g->proxy()->indexOfEntry(box.entryOf("pacman")).isValid());
        filter->setChecked(false);
        QCOMPARE(g->proxy()->rowCount(), 3);
    }
};

QTEST_MAIN(TestSoftwarePanel)
#include "tst_softwarepanel.moc"
