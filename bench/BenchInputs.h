#pragma once

// Inputs several benchmarks share: Debian's hash lists (and the option that
// names another folder of them), and a catver.ini the size of a real one.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace BenchInputs {

// Takes "--hash <folder>" out of the arguments, before the benchmark library
// reads them, into hashFolder.
inline void takeHashFolder(int &argc, char **argv, QString &hashFolder)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--hash") {
            hashFolder = QString::fromLocal8Bit(argv[i + 1]);
            for (int k = i; k + 2 < argc + 1; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            return;
        }
    }
}

// The largest list of a hash folder.
inline QString largestList(const QString &hashFolder)
{
    const QFileInfoList files = QDir(hashFolder).entryInfoList({"*.xml"}, QDir::Files, QDir::Size);
    return files.isEmpty() ? QString() : files.first().completeBaseName();
}

// The list of the most entries (known from the lists of 0.251; any list works).
inline QString mostEntries(const QString &hashFolder)
{
    return QFile::exists(hashFolder + "/cpc_flop.xml") ? QStringLiteral("cpc_flop") : largestList(hashFolder);
}

// A catver.ini of 50,000 machines in 700 categories, one in twenty marked
// mature, with the version each was added in.
inline QByteArray generatedCatver()
{
    QByteArray catver = "[FOLDER_SETTINGS]\nRootFolderIcon mame\n\n[Category]\n";
    for (int i = 0; i < 50000; ++i)
        catver += QStringLiteral("m%1=Genre %2 / Kind %3%4\n")
                      .arg(i, 6, 10, QLatin1Char('0'))
                      .arg(i % 70)
                      .arg(i % 700 / 70)
                      .arg(i % 20 ? "" : " * Mature *")
                      .toUtf8();
    catver += "\n[VerAdded]\n";
    for (int i = 0; i < 50000; ++i)
        catver += QStringLiteral("m%1=0.%2\n").arg(i, 6, 10, QLatin1Char('0')).arg(i % 289).toUtf8();
    return catver;
}

} // namespace BenchInputs
