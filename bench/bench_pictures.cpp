// Picture packs: opening a snap.zip of 40,000 members (ArchiveIndex, and
// for comparison libzip and libarchive listing the same zip), then the
// picture of a highlighted game, found, read and decoded, and the same
// through the Games window, from the move of its highlighted row to the
// picture drawn. The pack is made in a temporary folder: 320 x 240 PNGs of a
// few KB to some tens of KB with something drawn on them (17 KB on average),
// one in four deflated, the rest stored.
//   build-rel/bin/bench_pictures [--pack <zip>]   (the opening benchmarks open that zip instead)
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/extras/ArchiveIndex.h"
#include "core/extras/PictureFinder.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/MachinePane.h"
#include "gui/games/PicturePane.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTreeView>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Members = 40000;
constexpr int Machines = 39446;
constexpr int Distinct = 64; // different pictures, repeated over the members

QString memberName(int i)
{
    return QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0'));
}

// A snapshot-like picture: a gradient, shapes, text, and for some a band of
// noise, which PNG cannot pack small (so sizes spread as real ones do).
QByteArray snapshotPng(int seed)
{
    quint32 state = 2654435761u * quint32(seed + 1);
    auto next = [&state](quint32 below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 240);
    gradient.setColorAt(0, QColor::fromHsv(int(next(360)), 200, 80));
    gradient.setColorAt(1, QColor::fromHsv(int(next(360)), 255, 200));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 30; ++i) {
        painter.setBrush(QColor::fromHsv(int(next(360)), 255, 255));
        const QRect box(int(next(300)), int(next(220)), 4 + int(next(60)), 4 + int(next(40)));
        if (i % 2)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    painter.setPen(Qt::white);
    painter.drawText(10, 20, QStringLiteral("SCORE %1  HI %2").arg(next(99999)).arg(next(999999)));
    painter.end();
    const int noisyRows = int(next(4)) * 6;
    for (int y = 0; y < noisyRows; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(120 + 2 * y));
        for (int x = 0; x < 320; ++x)
            line[x] = qRgb(int(next(256)), int(next(256)), int(next(256)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// snap.zip in folder: member i is picture i % Distinct; every fourth deflated.
QString makePack(const QString &folder, qint64 *pictureBytes)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/snap.zip");
    std::vector<QByteArray> pictures;
    for (int i = 0; i < Distinct; ++i)
        pictures.push_back(snapshotPng(i));
    int error = 0;
    zip *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        qFatal("cannot write %s", qPrintable(path));
    *pictureBytes = 0;
    for (int i = 0; i < Members; ++i) {
        const QByteArray &bytes = pictures[size_t(i % Distinct)];
        *pictureBytes += bytes.size();
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index =
            zip_file_add(archive, (memberName(i) + QStringLiteral(".png")).toUtf8().constData(), source, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), i % 4 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString givenPack; // --pack

struct Pack {
    QTemporaryDir dir;
    QString path;
    QString folder;

    Pack()
    {
        folder = dir.path() + QStringLiteral("/extras");
        QElapsedTimer made;
        made.start();
        qint64 bytes = 0;
        path = makePack(folder, &bytes);
        fprintf(stderr, "made %s: %d members, %.0f MB, mean picture %.1f KB, in %.1f s\n", qPrintable(path),
                Members, double(QFileInfo(path).size()) / 1e6, double(bytes) / 1e3 / Members,
                double(made.elapsed()) / 1e3);
    }
};

// The generated pack, made at the first ask.
Pack &pack()
{
    static Pack shared;
    return shared;
}

// The zip the opening benchmarks open: --pack's, else the generated one.
QString openedPath()
{
    return givenPack.isEmpty() ? pack().path : givenPack;
}

// What ArchiveIndex builds from a listing: each member by its case-folded name.
struct Listed {
    qint64 index;
    qint64 size;
    QString name;
};

void BM_OpenIndex(benchmark::State &state)
{
    const QString path = openedPath();
    int count = 0;
    for (auto _ : state) {
        QString problem;
        const auto index = ArchiveIndex::open(path, &problem);
        if (!index)
            qFatal("%s", qPrintable(problem));
        count = index->count();
    }
    state.counters["members"] = count;
}
BENCHMARK(BM_OpenIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

// libzip as ArchiveIndex used it: zip_open, then each member's name and size
// into the same table. Arg 1: with ZIP_CHECKCONS.
void BM_OpenLibzip(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(openedPath());
    const int flags = ZIP_RDONLY | (state.range(0) ? ZIP_CHECKCONS : 0);
    qsizetype count = 0;
    for (auto _ : state) {
        int code = 0;
        zip *archive = zip_open(path.constData(), flags, &code);
        if (!archive)
            qFatal("libzip cannot open the pack: %d", code);
        QHash<QString, Listed> members;
        const zip_int64_t entries = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            zip_stat_t stat;
            if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
                continue;
            const QString name = QString::fromUtf8(stat.name);
            members.insert(name.toCaseFolded(), Listed{i, qint64(stat.size), name});
        }
        count = members.size();
        zip_discard(archive);
    }
    state.counters["members"] = double(count);
}
BENCHMARK(BM_OpenLibzip)->ArgName("checkcons")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// libarchive's seekable zip reader (it reads the central directory, as a
// pack needs for reading single members later), the same table made.
void BM_OpenLibarchive(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(openedPath());
    qsizetype count = 0;
    for (auto _ : state) {
        archive *a = archive_read_new();
        archive_read_support_format_zip_seekable(a);
        if (archive_read_open_filename(a, path.constData(), 1 << 16) != ARCHIVE_OK)
            qFatal("libarchive cannot open the pack: %s", archive_error_string(a));
        QHash<QString, Listed> members;
        archive_entry *entry = nullptr;
        qint64 position = 0;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            const char *utf8 = archive_entry_pathname_utf8(entry);
            const QString name = QString::fromUtf8(utf8 ? utf8 : "");
            members.insert(name.toCaseFolded(), Listed{position++, archive_entry_size(entry), name});
        }
        count = members.size();
        archive_read_free(a);
    }
    state.counters["members"] = double(count);
}
BENCHMARK(BM_OpenLibarchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Members in an order that jumps about the pack, as choices do.
QString scattered(int step)
{
    return memberName(int((qint64(step) * 7919) % Members));
}

// A game's picture with the pack's index already read: found, read, decoded.
void BM_FindAndDecode(benchmark::State &state)
{
    PictureFinder finder(pack().folder);
    finder.find(QStringLiteral("snap"), memberName(0), {}); // opens the index
    int step = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const PictureFinder::Found found = finder.find(QStringLiteral("snap"), scattered(++step), {});
        const QImage image = QImage::fromData(found.bytes);
        if (image.isNull())
            qFatal("no picture: %s", qPrintable(found.problem));
        bytes += found.bytes.size();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["KB"] = benchmark::Counter(double(bytes) / 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first picture from the pack: its index opened, then the picture found,
// read and decoded.
void BM_FirstPicture(benchmark::State &state)
{
    int step = 0;
    for (auto _ : state) {
        PictureFinder finder(pack().folder);
        const PictureFinder::Found found = finder.find(QStringLiteral("snap"), scattered(++step), {});
        benchmark::DoNotOptimize(QImage::fromData(found.bytes).constBits());
    }
}
BENCHMARK(BM_FirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Games window on a catalogue of 39,446 machines, one in three a clone
// (a clone's own picture is in the pack too), with the pack's folder as the
// extras folder and no snapshot folder.
struct Window {
    Sandbox box;
    GamesWindow *games = nullptr;
    QTreeView *list = nullptr;
    QLabel *picture = nullptr;

    Window()
    {
        const QString emu = box.path(QStringLiteral("emu"));
        QDir().mkpath(emu);
        box.session().setFolder(Folders::Emulator, emu);
        CatalogueStore::Catalogue catalogue;
        catalogue.program = box.session().emulatorProgram();
        catalogue.version = QStringLiteral("0.251 (bench)");
        for (int i = 0; i < Machines; ++i) {
            MachineInfo m;
            m.name = memberName(i);
            m.description = QStringLiteral("Game %1").arg(i);
            if (i % 3)
                m.cloneOf = m.romOf = memberName(i - i % 3);
            m.year = QString::number(1975 + i % 40);
            m.manufacturer = QStringLiteral("Maker");
            m.sourceFile = QStringLiteral("drivers/x.cpp");
            m.status = MachineInfo::Status::Good;
            m.needsFiles = true;
            m.coins = 1;
            catalogue.machines.push_back(std::move(m));
        }
        if (const QString problem = CatalogueStore::save(catalogue); !problem.isEmpty())
            qFatal("%s", qPrintable(problem));
        box.session().setExtrasFolder(pack().folder);
        box.mainWindow()->show();
        box.mainWindow()->loadGameList();
        QCoreApplication::processEvents();
        games = box.existingGames();
        list = child<QTreeView>(games, QStringLiteral("gameList"));
        picture = child<QLabel>(games, QStringLiteral("snapshot"));
    }
};

std::unique_ptr<Window> shared;

Window &window()
{
    if (!shared)
        shared = std::make_unique<Window>();
    return *shared;
}

// The highlighted row moves (as a click or a key moves it), until the
// picture is drawn: the window's own path from the list's current row to the
// label, the picture kinds looked for, the snapshot found in the pack, read
// and decoded by the window's worker, taken in and painted. Arg 0: to a row far away; arg 1: the next row down.
void BM_SelectionMoves(benchmark::State &state)
{
    Window &w = window();
    const int rows = w.games->proxy()->rowCount();
    w.list->setFocus();
    w.list->setCurrentIndex(w.list->model()->index(0, 0)); // the index is opened here
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        ++step;
        const int row = state.range(0) ? step % rows : int((qint64(step) * 7919) % rows);
        w.list->setCurrentIndex(w.list->model()->index(row, 0));
        // A worker finds and decodes the picture; the window takes it in when
        // it arrives.
        const PicturePane *pane = w.games->machinePane()->picture();
        while (pane->waiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        w.picture->repaint();
        w.list->viewport()->repaint();
    }
    const QPixmap shown = w.picture->pixmap();
    if (shown.width() != 320)
        qFatal("the pack's picture is not shown (%d wide)", shown.width());
}
BENCHMARK(BM_SelectionMoves)->ArgName("next")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--pack") {
            givenPack = QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
            for (int k = i; k + 2 < argc + 1; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            break;
        }
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (shared)
        shared->box.closeWindows();
    return 0;
}
