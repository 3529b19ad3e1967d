// The extras folder's text files at the size of the real ones: indexing a
// 40 MB history.xml (by the worker, after the extras folder is set), the
// same from its kept index, and a machine's texts shown once the index is
// ready (read from the file, made safe and laid out in a text view), and
// today's catver.ini read into machine folders.
//   build/bin/bench_texts
#include "Fixtures.h"

#include "core/extras/DisplayText.h"
#include "core/extras/ExtrasLibrary.h"
#include "core/extras/MachineFolders.h"
#include "core/extras/TextPack.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextBrowser>

#include "BenchInputs.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 60000;

struct Folder {
    ScratchHome home;
    QString path;
    QString history;
};

// 60,000 entries of one to three machines or software and about 650 bytes
// of text each, as the real file has: 40 MB.
Folder &folder()
{
    static Folder f = [] {
        Folder made;
        made.path = made.home.path(QStringLiteral("extras"));
        QDir().mkpath(made.path);
        made.history = made.path + QStringLiteral("/history.xml");
        QFile out(made.history);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(made.history));
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<history version=\"2.50\" date=\"2023-01-01\">\n");
        const QByteArray line = "- A line of the history, with names &amp; dates (1980), as the real texts have them.\n";
        for (int i = 0; i < Entries; ++i) {
            QByteArray entry = "<entry>\n";
            if (i % 3 == 0)
                entry += "\t<software>\n\t\t<item list=\"nes\" name=\"s" + QByteArray::number(i) + "\"/>\n\t</software>\n";
            else
                entry += "\t<systems>\n\t\t<system name=\"m" + QByteArray::number(i) + "\"/>\n\t\t<system name=\"m"
                         + QByteArray::number(i) + "a\"/>\n\t</systems>\n";
            entry += "\t<text>" + line.repeated(7) + "</text>\n</entry>\n";
            out.write(entry);
        }
        out.write("</history>\n");
        out.close();
        // The longest text a file may give one machine: 1 MiB of short lines.
        writeFile(made.path + QStringLiteral("/gameinit.dat"),
                  "$info=long\n$mame\n" + QByteArray("a short line of set-up notes\n").repeated((1 << 20) / 29) + "$end\n");
        writeFile(made.path + QStringLiteral("/mameinfo.dat"),
                  "$info=m1\n$mame\nTODO: sound.\n$end\n$info=standin.cpp\n$drv\nDriver notes.\n$end\n");
        return made;
    }();
    return f;
}

void BM_IndexHistoryXml(benchmark::State &state)
{
    Folder &f = folder();
    qint64 names = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(TextPack::cachePath(f.history));
        state.ResumeTiming();
        QString problem;
        const std::optional<TextPack> pack = TextPack::open(f.history, true, &problem);
        if (!pack || pack->fromCache())
            qFatal("not indexed: %s", qPrintable(problem));
        names = pack->index().count();
    }
    state.counters["names"] = double(names);
    state.counters["MB"] = double(QFileInfo(f.history).size()) / 1e6;
}
BENCHMARK(BM_IndexHistoryXml)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IndexFromCache(benchmark::State &state)
{
    Folder &f = folder();
    QString problem;
    TextPack::open(f.history, true, &problem)->keep();
    for (auto _ : state) {
        const std::optional<TextPack> pack = TextPack::open(f.history, true, &problem);
        if (!pack || !pack->fromCache())
            qFatal("not from the cache: %s", qPrintable(problem));
    }
}
BENCHMARK(BM_IndexFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// From setting the folder to its texts being ready, the worker indexing
// afresh; the window's thread only waits for events meanwhile.
void BM_FolderReadInTheBackground(benchmark::State &state)
{
    Folder &f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(TextPack::cachePath(f.history));
        ExtrasLibrary library;
        state.ResumeTiming();
        library.setFolder(f.path);
        while (!library.textsReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}
BENCHMARK(BM_FolderReadInTheBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

// Once the index is ready: a machine's texts read from the file, made safe
// and laid out, as the Details tab does at each choice.
void BM_MachineTextsShown(benchmark::State &state)
{
    Folder &f = folder();
    ExtrasLibrary library;
    library.setFolder(f.path);
    while (!library.textsReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QTextBrowser view;
    view.resize(600, 500);
    int i = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("m%1a").arg((i++ * 7919 % Entries) / 3 * 3 + 1);
        QString html;
        for (const ExtrasLibrary::Section &section : library.machineTexts(name, {}, {}, QStringLiteral("standin.cpp")))
            html += QStringLiteral("<h4>%1</h4><p>%2</p>").arg(section.title.toHtmlEscaped(), DisplayText::html(section.text));
        if (!html.contains(QStringLiteral("History")))
            qFatal("no history for %s", qPrintable(name));
        view.setHtml(html);
        benchmark::DoNotOptimize(view.document()->size());
    }
}
BENCHMARK(BM_MachineTextsShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst a text file can ask of the window: a machine whose set-up notes
// are a MiB of short lines, cut to what is shown and laid out.
void BM_LongestTextShown(benchmark::State &state)
{
    Folder &f = folder();
    ExtrasLibrary library;
    library.setFolder(f.path);
    while (!library.textsReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QTextBrowser view;
    view.resize(600, 500);
    for (auto _ : state) {
        QString html;
        for (const ExtrasLibrary::Section &section : library.machineTexts(QStringLiteral("long"), {}, {}, {}))
            html += QStringLiteral("<h4>%1</h4><p>%2</p>").arg(section.title.toHtmlEscaped(), DisplayText::html(section.text));
        view.setHtml(html);
        benchmark::DoNotOptimize(view.document()->size());
    }
}
BENCHMARK(BM_LongestTextShown)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// A catver.ini of 50,000 machines in 700 categories, one in twenty marked
// mature, and the version each was added in, read into folders.
void BM_CatverFolders(benchmark::State &state)
{
    const QByteArray catver = BenchInputs::generatedCatver();
    for (auto _ : state) {
        MachineFolders folders;
        benchmark::DoNotOptimize(folders.add(QStringLiteral("catver.ini"), catver));
        state.counters["folders"] = folders.count();
    }
}
BENCHMARK(BM_CatverFolders)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
