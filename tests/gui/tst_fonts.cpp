// The game list draws every character of its titles, each as itself, in the
// list's own font or the faces that stand in for it.
#include "Sandbox.h"
#include "gui/games/GamesWindow.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>

namespace {

QFont listFont(Sandbox &box)
{
    return child<QTreeView>(box.games(), "gameList")->font();
}

// The share of the glyph's ink rows that reach its outer edge (left for an
// opening mark, right for a closing one): a bracket's straight stem reaches
// it all the way down, a parenthesis only near its middle.
double edgeShare(QFont font, QChar mark, bool opening)
{
    font.setPixelSize(96);
    QImage image(160, 160, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(mark));
    painter.end();
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return 0;
    const int edge = opening ? left : right;
    const int inward = opening ? 1 : -1;
    int reaching = 0;
    for (int y = top; y <= bottom; ++y)
        reaching += inked(edge, y) || inked(edge + inward, y) || inked(edge + 2 * inward, y);
    return double(reaching) / (bottom - top + 1);
}

} // namespace

class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    // Titles as Debian's emulator gives them, with every kind of character its
    // list has beside letters and digits.
    void titlesHaveEveryCharacter_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("brackets") << "Breakout [TTL]";
        QTest::newRow("brackets and parentheses") << "Pong (Rev E) [TTL]";
        QTest::newRow("slash, comma, apostrophe") << "10-Yard Fight '85 (US, Taito license)";
        QTest::newRow("ampersand and plus") << "New HyperMan (3-in-1 with Cookie & Bibi & HyperMan) (set 1)";
        QTest::newRow("question mark") << "1942 (Tecfri PCB, bootleg?)";
        QTest::newRow("quotes") << "Chess Challenger \"10\" (model CCX, rev. B)";
        QTest::newRow("hash, colon, exclamation") << "E-Touch Mahjong Series #2: Joshiryou de NE! (Japan)";
        QTest::newRow("percent") << "Double Joker Poker (45%-75% payout)";
        QTest::newRow("semicolon") << "Color Computer 3 (NTSC; HDB-DOS)";
        QTest::newRow("asterisk") << "Dance Dance Revolution 3rd Mix Plus (G*A22 VER. JAA)";
        QTest::newRow("dollar") << "Bra$il (Version 3)";
        QTest::newRow("tilde") << "3 Count Bout / Fire Suplex (NGM-043 ~ NGH-043)";
        QTest::newRow("at, bar, underscore") << "Pippin @mark WE|AT&T DSP16 24_130";
        QTest::newRow("pound") << QString::fromUtf8("Roller Coaster (JPM) (IMPACT) (RC11 C30, 30p Stake, £15 Jackpot)");
        QTest::newRow("accents") << QString::fromUtf8("Attaché, TourVisión, Problemlösungs, Travemünde, miljonääriksi");
        QTest::newRow("micro, beta, squared") << QString::fromUtf8("Super Note Club µ (Japan), FM-16β, Luna 88K²");
    }
    void titlesHaveEveryCharacter()
    {
        QFETCH(QString, title);
        Sandbox box;
        const QFont font = listFont(box);
        QStringList families = font.families();
        if (families.isEmpty())
            families << font.family();
        QTextLayout layout(title, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            // Glyph 0 is the font's box for a character it lacks.
            for (const quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(title));
            // Drawn by the list's faces, not by whatever else is installed.
            const QString drawnBy = run.rawFont().familyName().section(QStringLiteral(" ["), 0, 0); // less the foundry
            QVERIFY2(families.contains(drawnBy, Qt::CaseInsensitive),
                     qPrintable(QStringLiteral("%1 drawn by %2, not %3").arg(title, drawnBy, families.join(", "))));
        }
    }

    // A stand-in once drew "Breakout [TTL]" as "Breakout (TTL)". The
    // parentheses show that the measure tells the two apart.
    void bracketsAreSquare_data()
    {
        QTest::addColumn<QChar>("mark");
        QTest::addColumn<bool>("opening");
        QTest::addColumn<bool>("straight");
        QTest::newRow("[") << QChar('[') << true << true;
        QTest::newRow("]") << QChar(']') << false << true;
        QTest::newRow("(") << QChar('(') << true << false;
        QTest::newRow(")") << QChar(')') << false << false;
    }
    void bracketsAreSquare()
    {
        QFETCH(QChar, mark);
        QFETCH(bool, opening);
        QFETCH(bool, straight);
        Sandbox box;
        const double share = edgeShare(listFont(box), mark, opening);
        if (straight)
            QVERIFY2(share > 0.8, qPrintable(QString::number(share)));
        else
            QVERIFY2(share < 0.6, qPrintable(QString::number(share)));
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
