// The extras folder in the windows: Options > Extras Folder..., the picture
// kinds above the picture, and the Details tab.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/extras/ExtrasFolder.h"
#include "gui/ExtrasFolderDialog.h"
#include "gui/FolderPicker.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/DetailsPane.h"
#include "gui/games/MachinePane.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include <zip.h>

namespace {

// Builds a small extras folder on disk and checks which pictures and texts the Games window draws
// from it. gamesWithExtras stores the three-game list, writes the packs and text files, and only
// then sets the folder. choose and showKind act as a person would, and offeredKinds waits for the
// picture before it reads the combo box. A test that changes the extras files later clears the
// folder and sets it again before it looks. The first test does without that fixture and works the
// folder dialog through a picker hook.
const QList<FixtureGame> Games = {{"galaga", "1981", "Namco", "Galaga (Namco rev. B)"},
                                  {"gallag", "1982", "bootleg", "Gallag"},
                                  {"pacman", "1980", "Midway", "Pac-Man (Midway)"}};
// gallag is the one clone: the parent's picture, the "Clone of" line and the "Clones:" line all
// rest on this entry.
const QHash<QString, QString> Flags = {{"gallag", "clone=galaga"}};

// ZIP_TRUNCATE drops what an archive at this path held, so a second call replaces the pack instead
// of adding to it.
void zipOf(const QString &path, const QList<QPair<QString, QByteArray>> &members)
{
    int error = 0;
    zip *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // zip_source_buffer keeps only a pointer, and the final 0 tells it not to free the bytes. They
    // must live until zip_close, which they do because the caller holds members.
    for (const auto &[name, bytes] : members)
        zip_file_add(archive, name.toUtf8().constData(),
                     zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0), ZIP_FL_OVERWRITE);
    // libzip writes the archive here; before this call the members are only queued.
    zip_close(archive);
}

// Gives the encoded bytes of a picture by saving it to a temporary file and reading that back, as
// a zip member needs bytes and not a path.
QByteArray png(QColor colour)
{
    // Counts the calls so that each gets its own file name: the first writes quarnel-extras-1.png,
    // the second quarnel-extras-2.png.
    static int n = 0;
    const QString path = QDir::temp().filePath(QStringLiteral("quarnel-extras-%1.png").arg(++n));
    savePng(path, colour);
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    return bytes;
}

// Today's emulator's list of the three games, and an extras folder holding
// a titles pack (galaga and pacman), a cabinet of pacman, a history and a
// category file.
GamesWindow *gamesWithExtras(Sandbox &box, const QString &extras)
{
    box.refreshedCurrentStandin(Games, Flags);
    QDir().mkpath(extras + "/cabinets");
    // Each picture has its own colour, so the shown colour tells which one was taken: green is
    // galaga's title, blue pacman's title, yellow pacman's cabinet. gallag gets none of its own.
    zipOf(extras + "/titles.zip", {{"galaga.png", png(Qt::green)}, {"pacman.png", png(Qt::blue)}});
    savePng(extras + "/cabinets/pacman.png", Qt::yellow);
    // One entry names both systems, so gallag has a history text too. The &amp; shows whether the
    // text went through an XML parser: it must come out as a plain &.
    writeFile(extras + "/history.xml",
              "<history><entry><systems><system name=\"galaga\"/><system name=\"gallag\"/></systems>"
              "<text>Galaga history &amp; more.</text></entry></history>");
    writeFile(extras + "/catver.ini", "[Category]\ngalaga=Shooter / Flying Vertical\n");
    box.setExtrasFolder(extras);
    return box.existingGames();
}

// The proxy turns the entry into a row, so the right game is chosen however the list is sorted.
void choose(Sandbox &box, const QString &name)
{
    GamesWindow *g = box.existingGames();
    child<QTreeView>(g, "gameList")->setCurrentIndex(g->proxy()->indexOfEntry(box.entryOf(name)));
}

QStringList offeredKinds(GamesWindow *g)
{
    waitForPicture(g);
    QComboBox *kinds = child<QComboBox>(g, "pictureKind");
    QStringList offered;
    for (int i = 0; i < kinds->count(); ++i)
        offered << kinds->itemText(i);
    return kinds->isVisible() || kinds->isHidden() ? offered : QStringList();
}

// The caption must be one the machine offers: findText gives -1 for others, which leaves nothing
// chosen.
void showKind(GamesWindow *g, const QString &caption)
{
    QComboBox *kinds = child<QComboBox>(g, "pictureKind");
    kinds->setCurrentIndex(kinds->findText(caption));
    // Qt sends activated only when a person picks an item, not after setCurrentIndex, so it is
    // sent by hand to count as a person's pick.
    emit kinds->activated(kinds->currentIndex());
}

} // namespace

class TestExtrasWindow : public QObject
{
    Q_OBJECT

private slots:
    void extrasFolderIsChosenAndKept()
    {
        Sandbox box;
        const QString extras = box.path("my extras");
        QDir().mkpath(extras);
        {
            // The dialog was given the session and the main window, so it lives in this block only
            // and is gone before box.restart().
            ExtrasFolderDialog dialog(box.session(), box.mainWindow());
            QLineEdit *edit = child<QLineEdit>(&dialog, "extrasFolderEdit");
            QCOMPARE(edit->accessibleName(), QStringLiteral("Extras folder"));
            // The hook answers in place of a person, so no picker waits for input.
            FolderPicker::setHook([&](FolderPicker &) { return extras; });
            child<QPushButton>(&dialog, "extrasFolderButton")->click();
            // The hook belongs to the class and holds a reference to a local variable, so it is
            // taken away as soon as the click is done.
            FolderPicker::setHook({});
            QCOMPARE(edit->text(), extras);
            child<QPushButton>(&dialog, "okButton")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(box.session().extras().folder(), extras);
            // The session and the file are checked apart: the line above shows the choice is in
            // use, this one that it was saved.
            QCOMPARE(ExtrasFolder::read().folder, extras);
            QVERIFY(!QFile::exists(box.configDir() + "/qnini.txt")); // the settings file stays as it was

        }

        // The next start takes it from its file.
        box.restart();
        writeFile(box.configDir() + "/qnini.txt", "\"\",\"\",\"\",\"\"\r\n\"\"\r\n");
        box.mainWindow()->start();
        QCOMPARE(box.session().extras().folder(), extras);
    }

    // The first kind the machine has shows; the kind a person picks stays
    // picked for the next machines that have it, and a clone shows its parent's.
    void kindsTheMachineHasAreOffered()
    {
        Sandbox box;
        GamesWindow *g = gamesWithExtras(box, box.path("extras"));
        box.mainWindow()->show();
        choose(box, "pacman");
        // No snapshot: the title, not the placeholder.
        QCOMPARE(offeredKinds(g), (QStringList{"Title", "Cabinet"}));
        QCOMPARE(box.shownColour(), QColor(Qt::blue));
        showKind(g, "Cabinet");
        QCOMPARE(box.shownColour(), QColor(Qt::yellow));
        // This makes Title the person's pick, which the later step relies on: gallag goes on
        // showing its title although Snapshot has become its first kind.
        showKind(g, "Title");
        QCOMPARE(box.shownColour(), QColor(Qt::blue));

        // titles.zip holds no gallag.png, so the green picture can only be the one of its parent
        // galaga.
        choose(box, "gallag");
        QCOMPARE(offeredKinds(g), (QStringList{"Title"}));
        QCOMPARE(child<QComboBox>(g, "pictureKind")->currentText(), QStringLiteral("Title"));
        QCOMPARE(box.shownColour(), QColor(Qt::green));

        // A snapshot comes first once there is one, unless a person picked
        // another kind the machine has.
        zipOf(box.path("extras") + "/snap.zip", {{"gallag.png", png(Qt::magenta)}});
        box.setExtrasFolder({});
        box.setExtrasFolder(box.path("extras"));
        QCOMPARE(offeredKinds(g), (QStringList{"Snapshot", "Title"}));
        QCOMPARE(box.shownColour(), QColor(Qt::green));
        showKind(g, "Snapshot");
        QCOMPARE(box.shownColour(), QColor(Qt::magenta));
        choose(box, "pacman"); // has no snapshot: its first kind
        QCOMPARE(box.shownColour(), QColor(Qt::blue));
        QVERIFY(box.messages.isEmpty());
    }

    void badPicturesShowThePlaceholderAndOneLine()
    {
        Sandbox box;
        const QString extras = box.path("extras");
        GamesWindow *g = gamesWithExtras(box, extras);
        // Replaces the whole titles pack: pacman.png is still a member, but its bytes are not an
        // image. The cabinet picture stays good, which is why Title is picked by name below.
        zipOf(extras + "/titles.zip", {{"pacman.png", "this is no picture"}});
        box.setExtrasFolder({});
        box.setExtrasFolder(extras);
        choose(box, "pacman");
        showKind(g, "Title");
        QCOMPARE(box.shownColour(), placeholderColour());
        // The reason goes to the status label's tooltip; no message box may open for it.
        QVERIFY(child<QLabel>(g, "extrasStatus")->toolTip().contains("not a picture"));
        QVERIFY(box.messages.isEmpty());
    }

    void detailsTellWhatIsKnown()
    {
        Sandbox box;
        GamesWindow *g = gamesWithExtras(box, box.path("extras"));
        QTextBrowser *details = g->machinePane()->details();
        QCOMPARE(details->accessibleName(), QStringLiteral("Details"));
        QTabWidget *tabs = child<QTabWidget>(g, "pictureTabs");
        QCOMPARE(tabs->tabText(1), QStringLiteral("Details"));
        choose(box, "gallag");
        tabs->setCurrentIndex(1); // written once its tab is up
        // The extras texts are read by a worker, and come a moment later.
        QTRY_VERIFY(!details->toPlainText().contains("Reading the texts"));
        const QString text = details->toPlainText();
        QVERIFY2(text.contains("Gallag") && text.contains("Clone of Galaga (Namco rev. B)"), qPrintable(text));
        // What the emulator's list told of it, read back from the store.
        QVERIFY2(text.contains("Driver: colours good, sound good") && text.contains("ROM files: 1 (4.00 KiB)")
                     && text.contains("Source file: standin.cpp"),
                 qPrintable(text));
        QVERIFY(text.contains("Galaga history & more."));

        // The parent is a link that chooses it.
        emit details->anchorClicked(QUrl("machine:galaga"));
        // Following the link changes the session's selection, not just the text in the pane.
        QCOMPARE(box.session().selectedName(), QStringLiteral("galaga"));
        QTRY_VERIFY(!details->toPlainText().contains("Reading the texts"));
        QVERIFY(details->toPlainText().contains("Category: Shooter / Flying Vertical"));
        QVERIFY(details->toPlainText().contains("Clones: Gallag"));

        choose(box, "pacman");
        // Neither history.xml nor catver.ini names pacman. Waiting for the final words also covers
        // the time the worker is still reading.
        QTRY_VERIFY(details->toPlainText().contains("no information"));
    }

    void historyThatIsNotXmlSaysSoOnce()
    {
        Sandbox box;
        const QString extras = box.path("extras");
        GamesWindow *g = gamesWithExtras(box, extras);
        // The elements are never closed, so an XML parser must fail on it.
        writeFile(extras + "/history.xml", "<history><entry>cut");
        box.setExtrasFolder({});
        box.setExtrasFolder(extras);
        child<QTabWidget>(g, "pictureTabs")->setCurrentIndex(1);
        // Two machines are chosen with the Details tab up, so the broken file matters to both;
        // still no box may open.
        choose(box, "galaga");
        choose(box, "pacman");
        QTRY_VERIFY(child<QTextBrowser>(g, "details")->toPlainText().contains("no information"));
        QVERIFY(child<QLabel>(g, "extrasStatus")->toolTip().contains("history.xml"));
        QVERIFY(box.messages.isEmpty());
    }
};

QTEST_MAIN(TestExtrasWindow)
#include "tst_extraswindow.moc"
