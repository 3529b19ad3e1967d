// The extras folder's texts in the Games window: the Details tab's sections
// for a machine, a clone and a driver, the Software tab's history of a
// game, and a window that goes on while a hostile text file is read.
#include "Sandbox.h"
#include "StallWatch.h"

#include "core/Session.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/MachinePane.h"
#include "gui/games/SoftwarePane.h"
#include "gui/WebLink.h"
#include "gui/games/DetailsPane.h"

#include <QDir>
#include <QScopeGuard>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include <ctime>
#include <sys/stat.h>

namespace {

const QList<FixtureGame> Games = {{"galaga", "1981", "Namco", "Galaga (Namco rev. B)"},
                                  {"gallag", "1982", "bootleg", "Gallag"},
                                  {"pacman", "1980", "Midway", "Pac-Man (Midway)"},
                                  {"nes", "1985", "Nintendo", "Nintendo Entertainment System / Famicom (NTSC)"}};
const QHash<QString, QString> Flags = {{"gallag", "clone=galaga"}, {"nes", "softlist=nes,slot=cart:nes_cart,norom"}};

const QByteArray NesList = "<softwarelist name=\"nes\" description=\"NES cartridges\">"
                           "<software name=\"smb\"><description>Super Mario Bros.</description><year>1985</year>"
                           "<part name=\"cart\" interface=\"nes_cart\"/></software>"
                           "<software name=\"smbj\" cloneof=\"smb\"><description>Super Mario Bros. (Japan)</description>"
                           "<part name=\"cart\" interface=\"nes_cart\"/></software>"
                           "<software name=\"zelda\"><description>The Legend of Zelda</description>"
                           "<part name=\"cart\" interface=\"nes_cart\"/></software></softwarelist>";

// Today's emulator's list (the stand-in's source file is standin.cpp) and
// an extras folder of the four text files, some in its "dats" folder.
GamesWindow *gamesWithTexts(Sandbox &box)
{
    const QString emu = box.path("emu");
    QDir().mkpath(emu + "/hash");
    writeFile(emu + "/hash/nes.xml", NesList);
    box.refreshedCurrentStandin(Games, Flags);
    const QString extras = box.path("extras");
    QDir().mkpath(extras + "/dats");
    writeFile(extras + "/History.xml",
              "<history version=\"2.50\" date=\"2023-01-01\">"
              "<entry><systems><system name=\"galaga\"/></systems><text>Galaga history.</text></entry>"
              "<entry><software><item list=\"nes\" name=\"smb\"/></software><text>Super Mario Bros. history &amp; "
              "<a href=\"file:" "///etc\">a link</a> &lt;img src=&quot;file:" "///etc/x.png&quot;&gt;</text></entry></history>");
    writeFile(extras + "/dats/mameinfo.dat", "# MAMEINFO.DAT v0.262\n$info=galaga\n$mame\nGalaga notes.\n$end\n"
                                              "$info=standin.cpp\n$drv\nStand-in driver notes.\n$end\n");
    writeFile(extras + "/dats/command.dat", "$info=galaga\n$cmd\nFire  _A\nDodge  _4 _6\n$end\n");
    writeFile(extras + "/GAMEINIT.DAT", "$info=galaga\n$mame\nSet the ships to 3.\n$end\n");
    box.setExtrasFolder(extras);
    GamesWindow *g = box.existingGames();
    child<QTabWidget>(g, "pictureTabs")->setCurrentIndex(1);
    return g;
}

QString details(Sandbox &box, const QString &name)
{
    GamesWindow *g = box.existingGames();
    child<QTreeView>(g, "gameList")->setCurrentIndex(g->proxy()->indexOfEntry(box.entryOf(name)));
    // The extras texts are read by a worker, and come a moment later.
    QTextBrowser *details = child<QTextBrowser>(g, "details");
    QTest::qWaitFor([details] { return !details->toPlainText().contains("Reading the texts"); }, 10000);
    return details->toPlainText();
}

} // namespace

class TestMachineTexts : public QObject
{
    Q_OBJECT

private slots:
    // A link in a text opens in the browser when clicked, and only a web one.
    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://www.arcade-history.com/?n=pong&page=detail&id=2160" << true;
        QTest::newRow("http") << "http://example.org/x" << true;
        QTest::newRow("a file") << "file:///etc/passwd" << false;
        QTest::newRow("a script") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///x" << false;
    }
    void onlyWebLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        Sandbox box;
        box.loadGames({{"astro", "1980", "M", "Astro"}});
        QList<QUrl> opened;
        WebLink::setHook([&opened](const QUrl &url) { opened << url; });
        auto restore = qScopeGuard([] { WebLink::setHook({}); });
        QTextBrowser *details = box.existingGames()->machinePane()->details();
        QCOMPARE(opened.size(), 0); // nothing opens by itself
        emit details->anchorClicked(QUrl(link));
        QCOMPARE(opened, opens ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    }

    void detailsSections_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("notShown");
        QTest::newRow("a machine") << "galaga"
                                   << QStringList{"History\nGalaga history.", "Emulator notes\nGalaga notes.",
                                                  "Move list\nFire  [A]\nDodge  ← →", "Set-up notes\nSet the ships to 3."}
                                   << QStringList{"of the parent", "no information"};
        QTest::newRow("a clone") << "gallag"
                                 << QStringList{"History of the parent, Galaga (Namco rev. B)\nGalaga history.",
                                                "Emulator notes of the parent, Galaga (Namco rev. B)\nGalaga notes.",
                                                "Move list of the parent, Galaga (Namco rev. B)"}
                                 << QStringList{"no information"};
        QTest::newRow("only the driver") << "pacman"
                                         << QStringList{"Driver notes (standin.cpp)\nStand-in driver notes."}
                                         << QStringList{"History\n", "Emulator notes", "Galaga"};
    }
    void detailsSections()
    {
        QFETCH(QString, machine);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, notShown);
        Sandbox box;
        gamesWithTexts(box);
        const QString text = details(box, machine);
        for (const QString &part : shown)
            QVERIFY2(text.contains(part), qPrintable(part + "\n---\n" + text));
        for (const QString &part : notShown)
            QVERIFY2(!text.contains(part), qPrintable(part + "\n---\n" + text));
        // The footer names the files read, where they were found, with their versions.
        QVERIFY2(text.contains("Read from the extras folder:\nHistory.xml: version 2.50 (2023-01-01)\n"
                               "dats/mameinfo.dat: MAMEINFO.DAT v0.262\ndats/command.dat\nGAMEINIT.DAT"),
                 qPrintable(text));
    }

    // The highlighted NES game's history shows below the list, its markup as
    // text; a clone shows its parent's, a game without one none.
    void softwareHistoryOfAnNesGame()
    {
        Sandbox box;
        GamesWindow *g = gamesWithTexts(box);
        child<QTabWidget>(g, "pictureTabs")->setCurrentIndex(2);
        g->selectEntry(box.entryOf("nes"));
        SoftwarePane *pane = g->machinePane()->software();
        QTRY_COMPARE_WITH_TIMEOUT(pane->rowCount(), 3, 5000);
        QTextBrowser *history = pane->history();
        QCOMPARE(history->accessibleName(), QStringLiteral("Software history"));
        const auto highlight = [pane](const QString &title) {
            for (int row = 0; row < pane->rowCount(); ++row) {
                const QModelIndex index = pane->list()->model()->index(row, 0);
                if (index.data().toString() == title)
                    pane->list()->setCurrentIndex(index);
            }
        };
        highlight("Super Mario Bros.");
        QVERIFY(!history->isHidden());
        QCOMPARE(history->toPlainText(), QStringLiteral("History\nSuper Mario Bros. history & a link <img src=\"file:" "///etc/x.png\">"));
        highlight("Super Mario Bros. (Japan)");
        QVERIFY(history->toPlainText().startsWith("History of the parent, Super Mario Bros.\n"));
        highlight("The Legend of Zelda");
        QVERIFY(history->isHidden());
    }

    // What the extras folder cannot give reaches the status line once,
    // however many machines are shown after.
    void aProblemReachesTheStatusLineOnce()
    {
        Sandbox box;
        GamesWindow *g = gamesWithTexts(box);
        const QString extras = box.path("other extras");
        QDir().mkpath(extras);
        writeFile(extras + "/history.xml", "<history version=\"1\" date=\"2\"></history>");
        QVERIFY(mkfifo(QFile::encodeName(extras + "/command.dat").constData(), 0600) == 0);
        QSignalSpy told(&box.session(), &Session::extrasProblem);
        box.setExtrasFolder(extras);
        for (const char *name : {"galaga", "gallag", "pacman", "galaga"})
            details(box, name);
        QCOMPARE(told.size(), 1);
        QVERIFY2(child<QLabel>(g, "extrasStatus")->toolTip().contains("command.dat cannot be read"),
                 qPrintable(child<QLabel>(g, "extrasStatus")->toolTip()));
    }

    // The window's thread never waits on a text file: a history.dat whose
    // one entry names millions of machines and holds a line of a MiB, and a
    // catver.ini of 20,000 categories, are read by the worker while the
    // window goes on, and the line is cut when shown.
    void theWindowGoesOnWhileAHostileTextIsRead()
    {
        Sandbox box;
        GamesWindow *g = gamesWithTexts(box);
        const QString hostile = box.path("hostile");
        QDir().mkpath(hostile);
        QByteArray dat = "$info=";
        dat.reserve(40 << 20);
        dat += "galaga,";
        for (int i = 0; i < 3000000; ++i)
            dat += "m" + QByteArray::number(i) + ',';
        dat += "\n$bio\n" + QByteArray(1 << 20, 'x') + "\n$end\n";
        dat += QByteArray("$info=pacman\n$bio\nshort line\n$end\n").repeated(200000);
        writeFile(hostile + "/history.dat", dat);
        // And a catver.ini of more categories than a menu offers.
        QByteArray catver = "[Category]\n";
        for (int i = 0; i < 300000; ++i)
            catver += "m" + QByteArray::number(i) + "=Genre " + QByteArray::number(i % 20000) + " / Sub\n";
        writeFile(hostile + "/catver.ini", catver);
        child<QTabWidget>(g, "pictureTabs")->setCurrentIndex(1);
        details(box, "galaga");

        StallWatch stalls;
        box.session().setExtrasFolder(hostile);
        QVERIFY(!box.session().extras().textsReady());
        QTRY_VERIFY_WITH_TIMEOUT(box.session().extras().textsReady(), 60000);
        QTest::qWait(50);
        QVERIFY2(stalls.worstMs() < 100,
                 qPrintable(QStringLiteral("the window's thread was busy %1 ms at a stretch").arg(stalls.worstMs())));
        QTRY_VERIFY(child<QTextBrowser>(g, "details")->toPlainText().contains("This line is cut here"));
        QVERIFY(child<QLabel>(g, "extrasStatus")->toolTip().contains("only the first 1000 were kept"));
    }
};

QTEST_MAIN(TestMachineTexts)
#include "tst_machinetexts.moc"
