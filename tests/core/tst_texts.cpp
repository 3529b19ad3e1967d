// What a history, notes or category file may cost is bounded, and text from
// them is made safe to lay out before a window shows it.
#include "Fixtures.h"

#include "core/extras/DisplayText.h"
#include "core/extras/Categories.h"
#include "core/extras/ExtrasLibrary.h"
#include "core/extras/MachineTexts.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

// Checks the limits on what is kept from history and category files, and how their text is turned
// into something a window can show. The first tests build input that goes just past a limit,
// taking the limit from the class's own constant so that they follow when it changes, and then
// look at the last name kept and the first left out. The later ones give strings to DisplayText,
// whose plain cuts long text, html escapes markup and moveList replaces move codes. A slot ending
// in _data supplies the rows for the slot of the same name.
QByteArray names(int first, int count, const char *prefix = "m")
{
    QByteArray list;
    // The numbers run from first to first + count - 1, and a comma follows the last one too:
    // names(0, 3) gives "m0,m1,m2,".
    for (int i = first; i < first + count; ++i)
        list += prefix + QByteArray::number(i) + ',';
    return list;
}

} // namespace

class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    void textFilesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("xml");
        QTest::addColumn<QString>("lastKept");
        QTest::addColumn<QString>("firstLeftOut");
        QTest::addColumn<QString>("note");
        // Names count from 0, so with a limit of N the last one kept is m(N-1) and the first left
        // out is mN.
        const int perEntry = MachineTexts::MaxNamesPerEntry;
        const QString kept = QStringLiteral("m%1").arg(perEntry - 1);
        const QString dropped = QStringLiteral("m%1").arg(perEntry);
        QTest::newRow("history.dat: one entry names 200,000 machines")
            << "$info=" + names(0, 200000) + "\n$bio\nText.\n$end\n" << false << kept << dropped << "named more than";
        QByteArray systems;
        for (int i = 0; i < perEntry + 50; ++i)
            systems += "<system name=\"m" + QByteArray::number(i) + "\"/>";
        QTest::newRow("history.xml: one entry names more systems than kept")
            << "<history><entry><systems>" + systems + "</systems><text>Text.</text></entry></history>" << true
            << kept << dropped << "named more than";
        QByteArray many;
        // The "<=" makes one entry more than the limit, g0 up to g(MaxEntries), so exactly the
        // last is left out.
        for (int i = 0; i <= MachineTexts::MaxEntries; ++i)
            many += "$info=g" + QByteArray::number(i) + "\n$bio\nx\n$end\n";
        QTest::newRow("history.dat: more entries than kept")
            << many << false << QStringLiteral("g%1").arg(MachineTexts::MaxEntries - 1)
            << QStringLiteral("g%1").arg(MachineTexts::MaxEntries) << "entries past the first";
        QByteArray wide;
        // Each entry is filled just to its own limit, so only the total can be exceeded. The added
        // 1 makes up for the rounding down: with a total of 10 and 4 per entry, 10 / 4 + 1 gives 3
        // entries and 12 names.
        for (int i = 0; i < MachineTexts::MaxNames / perEntry + 1; ++i)
            wide += "$info=" + names(i * perEntry, perEntry) + "\n$bio\nx\n$end\n";
        QTest::newRow("history.dat: more machines than kept in all")
            << wide << false << QStringLiteral("m%1").arg(MachineTexts::MaxNames - 1)
            << QStringLiteral("m%1").arg(MachineTexts::MaxNames) << "names past the first";
        // The empty strings switch off the check for a dropped name and ask that leftOut() says
        // nothing.
        QTest::newRow("a real file leaves nothing out")
            << QByteArray("$info=pacman,puckman,\n$bio\nText.\n$end\n") << false << "puckman" << "" << "";
    }
    void textFilesAreBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, xml);
        QFETCH(QString, lastKept);
        QFETCH(QString, firstLeftOut);
        QFETCH(QString, note);
        QString problem;
        // Only the XML reader can fail here. fromDat returns a plain MachineTexts, which the
        // conditional turns into a filled optional.
        const std::optional<MachineTexts> texts =
            xml ? MachineTexts::fromHistoryXml(bytes, &problem) : MachineTexts::fromDat(bytes);
        QVERIFY2(texts, qPrintable(problem));
        // The text is looked up with the same bytes the index was made from, since the index is
        // passed them again for each lookup.
        QVERIFY(!texts->text(bytes, lastKept, "$bio").isEmpty());
        if (!firstLeftOut.isEmpty())
            QVERIFY(texts->text(bytes, firstLeftOut, "$bio").isEmpty());
        QVERIFY(texts->count() <= MachineTexts::MaxNames);
        if (note.isEmpty())
            QCOMPARE(texts->leftOut(), QString());
        else
            QVERIFY2(texts->leftOut().contains(note), qPrintable(texts->leftOut()));
    }

    void categoriesAreBounded()
    {
        QByteArray ini = "[Category]\n";
        // Each line brings a new category, one more than the limit, so the last, g(MaxCategories),
        // is dropped.
        for (int i = 0; i <= Categories::MaxCategories; ++i)
            ini += "g" + QByteArray::number(i) + "=Category " + QByteArray::number(i) + "\n";
        ini += "late=Category 7\n"; // a category already kept still counts
        const Categories::Read read = Categories::parse(ini);
        // The names kept are g0 to g(MaxCategories - 1) and "late". The limit is on different
        // categories and not on names, so "late" fits in with Category 7 even when the limit is
        // reached.
        QCOMPARE(read.byName.size(), Categories::MaxCategories + 1);
        QCOMPARE(read.leftOut, 1);
        QVERIFY(!read.byName.contains(QStringLiteral("g%1").arg(Categories::MaxCategories)));
        QCOMPARE(read.byName.value("late"), QStringLiteral("Category 7"));
    }

    void oversizedCatverIsNotReadForTheMenu()
    {
        ScratchHome box;
        const QString extras = box.path("extras");
        QDir().mkpath(extras);
        QByteArray ini = "[Category]\npacman=Maze\n";
        // The 23 bytes before the filler put the file just past the limit. They hold a valid
        // category, so an empty list below shows that the file was not used, not that it had
        // nothing to give.
        ini += QByteArray(ExtrasLibrary::CategoryLimit, ';');
        writeFile(extras + "/catver.ini", ini);
        ExtrasLibrary library;
        // The spy is connected before setFolder, so a problem told during the reading is not
        // missed.
        QSignalSpy problems(&library, &ExtrasLibrary::problemFound);
        library.setFolder(extras);
        QTRY_VERIFY(library.textsReady());
        QVERIFY(library.categories().isEmpty());
        // Waits as well, because the signal may arrive after textsReady() has turned true.
        QTRY_COMPARE(problems.size(), 1);
        const QString told = problems.at(0).at(0).toString();
        QVERIFY2(told.contains("catver.ini"), qPrintable(told));
    }

    void displayTextIsSafeToLayOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: checked by the bounds only
        QTest::newRow("short lines stay") << "Pac-Man.\n\nSecond line." << "Pac-Man.\n\nSecond line.";
        QTest::newRow("one line of a MiB without spaces") << QString(1 << 20, u'x') << "";
        QTest::newRow("a MiB of short lines") << QString("short line\n").repeated(100000) << "";
        QTest::newRow("a long line among short ones")
            << "before\n" + QString(DisplayText::MaxLine + 5, u'y') + "\nafter"
            << "before\n" + QString(DisplayText::MaxLine, u'y')
                   + " [This line is cut here: 5 more characters are not shown.]\nafter";
        // Each of these characters takes two QChars, so the string is twice MaxLine long. In the
        // last row, with a MaxLine of 10, an x and five pairs make 11 units. A cut at 10 would
        // split the fifth pair, so 9 units stay and the note counts 2.
        QString surrogates;
        for (int i = 0; i < DisplayText::MaxLine; ++i)
            surrogates += QStringLiteral("\U0001F47E");
        QTest::newRow("a line of characters outside the BMP") << surrogates << "";
        // One character more in front puts a pair across the cut: it goes whole.
        QTest::newRow("a pair across the cut")
            << u'x' + surrogates.left(DisplayText::MaxLine)
            << u'x' + surrogates.left(DisplayText::MaxLine - 2)
                   + " [This line is cut here: 2 more characters are not shown.]";
    }
    void displayTextIsSafeToLayOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString shown = DisplayText::plain(text);
        // An empty expectation means that the output is too long to spell out, and only the bounds
        // below apply.
        if (!expected.isEmpty())
            QCOMPARE(shown, expected);
        // The result may pass MaxLength by one line and the notes on what was cut.
        QVERIFY(shown.size() <= DisplayText::MaxLength + DisplayText::MaxLine + 200);
        // The 100 leaves room for the note at the end of a cut line, which takes 58 characters
        // when the count has one digit.
        for (const QStringView line : QStringView(shown).split(u'\n'))
            QVERIFY(line.size() <= DisplayText::MaxLine + 100);
        QVERIFY(!shown.back().isHighSurrogate() || shown.size() == 0);
        // Leaving something out must be said in the text itself.
        if (text.size() > DisplayText::MaxLength)
            QVERIFY(shown.contains("more characters are not shown"));
        // Stops one short of the end because it looks at the next unit. A high surrogate without
        // its low half would mean that a cut went through a character.
        for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
            if (shown[i].isHighSurrogate())
                QVERIFY(shown[i + 1].isLowSurrogate());
        }
    }

    void displayHtmlShowsMarkupAsText()
    {
        // Escaping has to happen in one pass: the lone ampersand is escaped once, and those that
        // the escaping adds are left alone. The line break becomes a break element.
        const QString html = DisplayText::html(u"<img src=\"file:///etc/passwd\"> & <b>bold</b>\nnext");
        QCOMPARE(html, QStringLiteral("&lt;img src=&quot;file:///etc/passwd&quot;&gt; &amp; &lt;b&gt;bold&lt;/b&gt;<br>next"));
    }

    // Only a web link in the texts' own form becomes a link; a rule becomes
    // a line as wide as the view.
    void displayHtmlLinksAndRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The link is kept, but the ampersands in its address are still escaped.
        QTest::newRow("history's edit link")
            << "Pac-Man.\n<a href=\"https://www.arcade-history.com/?n=pac-man&page=detail&id=1\">Edit this entry</a>"
            << "Pac-Man.<br><a href=\"https://www.arcade-history.com/?n=pac-man&amp;page=detail&amp;id=1\">Edit this entry</a>";
        QTest::newRow("http, inside a line") << "See <a href=\"http://a.example/x\">here</a>, or not."
                                             << "See <a href=\"http://a.example/x\">here</a>, or not.";
        QTest::newRow("a file link stays text") << "<a href=\"file:///etc/passwd\">x</a>"
                                                << "&lt;a href=&quot;file:///etc/passwd&quot;&gt;x&lt;/a&gt;";
        QTest::newRow("script address stays text") << "<a href=\"javascript:alert(1)\">x</a>"
                                                   << "&lt;a href=&quot;javascript:alert(1)&quot;&gt;x&lt;/a&gt;";
        // Markup between the tags turns the whole link back into text, not just the inner part.
        QTest::newRow("markup in the words stays text") << "<a href=\"https://a.example\"><img src=x></a>"
                                                        << "&lt;a href=&quot;https://a.example&quot;&gt;&lt;img src=x&gt;&lt;/a&gt;";
        // A further attribute after the address is not the accepted form, so nothing of the tag is
        // kept.
        QTest::newRow("a quote cannot leave the address")
            << "<a href=\"https://a.example\" onclick=\"x\">y</a>"
            << "&lt;a href=&quot;https://a.example&quot; onclick=&quot;x&quot;&gt;y&lt;/a&gt;";
        QTest::newRow("unclosed link stays text") << "<a href=\"https://a.example\">y" << "&lt;a href=&quot;https://a.example&quot;&gt;y";
        // The line break before the rule stays a break, while the one after it is taken up by the
        // rule.
        QTest::newRow("48 dashes") << "Moves\n" + QString(48, u'-') + "\nnext" << "Moves<br><hr>next";
        QTest::newRow("48 equals, last") << "Moves\n" + QString(48, u'=') << "Moves<br><hr>";
        // A rule must be made of one character throughout.
        QTest::newRow("a mixed line is text") << "--==--==--" << "--==--==--";
        // Three dashes are too few and 48 are enough; the rows do not fix where between them the
        // border lies.
        QTest::newRow("a short dash line is text") << "---" << "---";
    }
    void displayHtmlLinksAndRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DisplayText::html(text), expected);
    }

    // Every code of command.dat shows as what it means, wherever it stands.
    void moveCodesAreReadable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("six buttons") << "^E ^F ^G ^H ^I ^J" << "[Light Punch] [Medium Punch] [Strong Punch] [Light Kick] "
                                                               "[Medium Kick] [Strong Kick]";
        QTest::newRow("charge, close, away") << "^4 (2 sec) _6 + ^2 ^- ^=" << "(charge ←) (2 sec) → + (charge ↓) (close) (away)";
        // The digits are places on a numeric keypad: 2 is down, 3 down and right, 6 right.
        QTest::newRow("keypad and buttons") << "_2_3_6 + _P" << "↓↘→ + [Punch]";
        // Small letters count the buttons, a for 1 and so on to j for 10.
        QTest::newRow("numbered buttons") << "_a _j" << "[1] [10]";
        // Here one letter stands for a whole motion, so a single code gives several arrows.
        QTest::newRow("motions") << "_k _t _L" << "→↘↓↙← ↓↘→ →→";
        QTest::newRow("conditions") << "_| _O _- _= _~" << "(jump) (hold) (in the air) (crouching) (charge)";
        QTest::newRow("marks") << "_( _) _* _&" << "● ○ ☆ ★";
        // Case matters: the same word in capitals and in small letters gives two different texts.
        QTest::newRow("words") << "@qcf @A-button @L-punch @AIR @air @-->" << "↓↘→ [A] [Light Punch] (AIR) (in the air) ▶";
        // A code counts only as a whole word, so a longer word is not replaced in part.
        QTest::newRow("a word in a word stays") << "@upper" << "@upper";
        // A code that is not in the table, or a mark with nothing after it, passes through
        // unchanged.
        QTest::newRow("unknown codes stay") << "^Z _Ä ^ _" << "^Z _Ä ^ _";
        // Each code of the table, between words.
        for (const auto &[code, shown] : DisplayText::moveCodes())
            QTest::addRow("%s", qPrintable(code)) << "x " + code + " y" << "x " + shown + " y";
    }
    void moveCodesAreReadable()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DisplayText::moveList(text), expected);
    }
};

// No window is needed, since the tests compare strings. The application object is still there for
// the event loop that the waiting checks run.
QTEST_GUILESS_MAIN(TestTexts)
#include "tst_texts.moc"
