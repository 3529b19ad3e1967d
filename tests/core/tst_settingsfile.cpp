// The settings file's format: how it is read and written.
#include "Fixtures.h"

#include "core/settings/Folders.h"
#include "core/settings/SettingsFile.h"

#include <QTest>

// Checks that the settings file's bytes turn into five folder paths and back. parse takes values
// separated by commas or line ends, quoted or not, and reports how many it read along with a
// problem text. format writes one fixed layout, four quoted values on the first line and the fifth
// on the second. The reader is therefore tested with many layouts, the writer with exact bytes.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void readerFollowsTheInputRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("read");
        const QStringList empty5{"", "", "", "", ""};
        QTest::newRow("writer's layout") << QByteArray("\"C:\\EMU\",\"r\",\"s\",\"p\"\r\n\"i\"\r\n")
                                         << QStringList{"C:\\EMU", "r", "s", "p", "i"} << 5;
        QTest::newRow("all empty") << QByteArray("\"\",\"\",\"\",\"\"\r\n\"\"\r\n") << empty5 << 5;
        QTest::newRow("comma inside quotes") << QByteArray("\"/games,old\",\"b\",\"c\",\"d\"\r\n\"e\"\r\n")
                                             << QStringList{"/games,old", "b", "c", "d", "e"} << 5;
        QTest::newRow("unquoted, one per line") << QByteArray("/emu\r\n/roms\r\n/samples\r\n/snap\r\n/icons\r\n")
                                                << QStringList{"/emu", "/roms", "/samples", "/snap", "/icons"} << 5;
        QTest::newRow("all on one line") << QByteArray("a,b,c,d,e")
                                         << QStringList{"a", "b", "c", "d", "e"} << 5;
        QTest::newRow("leading spaces: quoted kept, unquoted dropped")
            << QByteArray("\"  /a\",   /b,c,d\r\ne\r\n") << QStringList{"  /a", "/b", "c", "d", "e"} << 5;
        // Both the empty field and the blank line count as values, so c is the fifth and not the
        // third.
        QTest::newRow("blank line and empty field") << QByteArray("a,,b\r\n\r\nc\r\n")
                                                    << QStringList{"a", "", "b", "", "c"} << 5;
        QTest::newRow("LF line ends") << QByteArray("\"a\",\"b\",\"c\",\"d\"\n\"e\"\n")
                                      << QStringList{"a", "b", "c", "d", "e"} << 5;
        // The line end after d does not begin an empty fifth value: the count stays at 4 and the
        // last path is left empty.
        QTest::newRow("only the first line") << QByteArray("\"a\",\"b\",\"c\",\"d\"\r\n")
                                             << QStringList{"a", "b", "c", "d", ""} << 4;
        QTest::newRow("empty file") << QByteArray() << empty5 << 0;
        // The value is /a, and what follows the second quote is dropped up to the comma, so the
        // later values keep their places.
        QTest::newRow("a quote inside a path ends the value")
            << QByteArray("\"/a\"b\",\"c\",\"d\",\"e\"\r\n\"f\"\r\n") << QStringList{"/a", "c", "d", "e", "f"} << 5;
        QTest::newRow("UTF-8 path") << QByteArray("\"/jeux/\xc3\xa9t\xc3\xa9\",b,c,d,e")
                                    << QStringList{"/jeux/été", "b", "c", "d", "e"} << 5;
    }
    void readerFollowsTheInputRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, values);
        QFETCH(int, read);
        const SettingsFile::ReadResult result = SettingsFile::parse(file);
        QCOMPARE(result.valuesRead, read);
        QStringList got;
        for (int i = 0; i < Folders::Count; ++i)
            got << result.paths[i];
        QCOMPARE(got, values);
        // A file with fewer than five values still gives those it has, but with a problem text.
        // Five empty values are no problem.
        QCOMPARE(result.problem.isEmpty(), read == 5);
    }

    void writerIsByteExactAndRoundTrips()
    {
        // The comma and the leading spaces would be lost without the quotes, so these two paths
        // show that the writer's quoting survives a read.
        Folders paths{"/emu", "/games,old", "  /lead", "/snap", "/icons"};
        const QByteArray bytes = SettingsFile::format(paths);
        QCOMPARE(bytes, QByteArray("\"/emu\",\"/games,old\",\"  /lead\",\"/snap\"\r\n\"/icons\"\r\n"));
        QCOMPARE(SettingsFile::parse(bytes).paths, paths);
        QCOMPARE(SettingsFile::format(Folders{}), QByteArray("\"\",\"\",\"\",\"\"\r\n\"\"\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
