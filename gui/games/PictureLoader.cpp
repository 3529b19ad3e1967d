/*
 * Answers each picture request with the kinds a machine has and one decoded image. load() numbers
 * the request and hands it to a single worker thread; serve() runs there and sends its result back
 * to this object's thread, where loaded() is emitted. The finder and m_packsSeen belong to the
 * worker, and the two atomic counters are what both threads touch. The receiver compares numbers,
 * since a request already being served is answered even when a newer one has come.
 */
#include "gui/games/PictureLoader.h"

#include "core/extras/PictureFinder.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "gui/PictureDecoder.h"

PictureLoader::PictureLoader(QObject *parent) : QObject(parent), m_finder(std::make_unique<PictureFinder>())
{
    qRegisterMetaType<PictureLoader::Result>();
    // One thread keeps requests in order and lets serve() use the finder without a lock.
    m_pool.setMaxThreadCount(1);
}

PictureLoader::~PictureLoader()
{
    m_latest = std::numeric_limits<quint64>::max(); // what waits is skipped
    // The tasks use this object's members, so the running one must end before those are destroyed.
    m_pool.waitForDone();
}

quint64 PictureLoader::load(const Request &request)
{
    const quint64 number = ++m_latest;
    m_pool.start([this, number, request] {
        if (number != m_latest)
            return; // overtaken: nobody waits for this one
        Result result = serve(number, request);
        QMetaObject::invokeMethod(this, [this, result] { emit loaded(result); }, Qt::QueuedConnection);
    });
    return number;
}

PictureLoader::Result PictureLoader::serve(quint64 number, const Request &request)
{
    Result result;
    result.number = number;
    if (m_packsSeen != m_packsChanged || m_finder->folder() != request.extrasFolder) {
        // Noted before the finder is made: a change that comes meanwhile makes the next request
        // build another.
        m_packsSeen = m_packsChanged;
        m_finder = std::make_unique<PictureFinder>(request.extrasFolder);
    }
    const QStringList &kinds = PictureFinder::kinds();
    const QString &snapshot = kinds.constFirst();
    const bool extras = !request.extrasFolder.isEmpty();
    const bool snapshotFile = Platform::fileExists(request.snapshotPath);
    if (snapshotFile || (extras && m_finder->has(snapshot, request.name, request.parent)))
        result.offered << snapshot;
    for (qsizetype i = 1; extras && i < kinds.size(); ++i) {
        if (m_finder->has(kinds[i], request.name, request.parent))
            result.offered << kinds[i];
    }
    // With titles and flyers offered and pcb preferred, titles is shown; with nothing offered, the
    // kind stays empty.
    result.kind = result.offered.contains(request.preferredKind) ? request.preferredKind
                                                                 : result.offered.value(0);
    if (result.kind.isEmpty())
        return result;

    if (result.kind == snapshot && snapshotFile) {
        // Read whole and bounded first: the decoder would read a FIFO or a
        // device as long as it gives bytes.
        const SafeFile::Read file = SafeFile::readRegular(request.snapshotPath, SafeFile::SnapshotLimit);
        if (file.ok()) {
            PictureDecoder::Decoded decoded = PictureDecoder::decode(file.bytes, request.snapshotPath);
            result.image = std::move(decoded.image);
            result.problem = decoded.problem;
        }
        // A snapshot that gave no image falls through to the extras folder, and its problem stays
        // in the result unless a later one replaces it.
        if (!result.image.isNull() || !extras)
            return result;
    }
    // The extras folder's snapshots stand in where the snapshot folder has none.
    const PictureFinder::Found found = m_finder->find(result.kind, request.name, request.parent);
    if (found.bytes.isEmpty()) {
        if (!found.problem.isEmpty())
            result.problem = found.problem;
        return result;
    }
    PictureDecoder::Decoded decoded = PictureDecoder::decode(found.bytes, found.source);
    result.image = std::move(decoded.image);
    if (!decoded.problem.isEmpty())
        result.problem = decoded.problem;
    return result;
}
