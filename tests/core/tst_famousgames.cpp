// The game a player most likely means comes first: well-known arcade and
// console titles, typed as players type them (misspelt too), searched in
// the machines of Debian's emulator that any of them can find (made by
// tests/fixtures/ranking/make-list.py from its -listxml), each family whole.
#include "core/catalogue/CatalogueStore.h"
#include "core/catalogue/GameFilter.h"
#include "core/catalogue/GameTable.h"
#include "core/catalogue/ListXmlReader.h"
#include "core/catalogue/SearchRank.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <optional>

class TestFamousGames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(QUARNEL_FIXTURES "/ranking/list.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        ListXmlReader reader;
        QVERIFY(reader.feed(xml.constData(), xml.size()) && reader.finish());
        CatalogueStore::Catalogue catalogue;
        catalogue.program = QStringLiteral("/usr/games/mame");
        catalogue.machines = reader.takeMachines();
        CatalogueStore::Loaded loaded = CatalogueStore::deserialize(CatalogueStore::serialize(catalogue));
        QVERIFY2(loaded.catalogue, qPrintable(loaded.problem));
        m_table.emplace(loaded.catalogue->machines);
        QVERIFY(m_table->count() > 7000);
    }

    void firstRowIsTheFamousGame_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QFile file(QStringLiteral(QUARNEL_FIXTURES "/ranking/queries.tsv"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
            if (fields.size() == 2)
                QTest::newRow(fields[0].constData()) << QString::fromUtf8(fields[0]) << QString::fromUtf8(fields[1]);
        }
    }
    void firstRowIsTheFamousGame()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        GameFilter::Index index(*m_table);
        std::vector<int> all(size_t(m_table->count()));
        std::iota(all.begin(), all.end(), 1);
        const std::vector<int> ranked = index.ranked(SearchRank::parse(query), all);
        QStringList firstFive;
        for (size_t i = 0; i < ranked.size() && i < 5; ++i)
            firstFive << m_table->gameName(ranked[i]);
        QVERIFY2(!firstFive.isEmpty() && firstFive.first() == expected, qPrintable(firstFive.join(u' ')));
    }

    // The maker is searched as whole words: "nes" is no part of "Business".
    void makerWordsAreWhole()
    {
        GameFilter::Index index(*m_table);
        std::vector<int> all(size_t(m_table->count()));
        std::iota(all.begin(), all.end(), 1);
        std::vector<int> cameAlong; // parents shown for their clones' sake
        for (const int entry : index.ranked(SearchRank::parse(QStringLiteral("nes")), all, &cameAlong)) {
            if (std::find(cameAlong.cbegin(), cameAlong.cend(), entry) != cameAlong.cend())
                continue;
            // Its letters, the punctuation taken out ("Flintstone's" holds "nes").
            QString title = m_table->title(entry).toLower() + u' ' + m_table->gameName(entry);
            title.removeIf([](QChar c) { return !c.isLetterOrNumber() && c != u' '; });
            QVERIFY2(title.remove(u' ').contains(QLatin1String("nes")), qPrintable(title + QStringLiteral(" / ") + m_table->maker(entry)));
        }
    }

private:
    std::optional<GameTable> m_table;
};

QTEST_MAIN(TestFamousGames)
#include "tst_famousgames.moc"
