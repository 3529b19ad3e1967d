#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

class PictureFinder;

// Finds and decodes the chosen machine's picture away from the window's
// thread: a pack's member may have to be unpacked, and a picture decoded,
// that take longer than a person waits for a row to move. Requests are
// served in turn by one worker, which keeps its own picture finder (the
// packs' indexes); one that a newer request has overtaken is skipped, so
// holding an arrow key down reads only the rows it stops on.
class PictureLoader final : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QString extrasFolder;
        QString snapshotPath; // the snapshot file looked for first
        QString name;
        QString parent;
        QString preferredKind; // shown when the machine has it
    };
    struct Result {
        quint64 number = 0;
        QStringList offered; // the kinds the machine has, in order
        QString kind;        // the kind shown (empty: none, the placeholder)
        QImage image;        // null: the placeholder
        QString problem;     // what could not be read, in a line
    };

    explicit PictureLoader(QObject *parent);
    ~PictureLoader() override;

    // Queues a request; loaded() answers it with this number.
    quint64 load(const Request &request);
    // The extras folder changed, or was set again: its packs are read afresh.
    void forgetPacks() { ++m_packsChanged; }

signals:
    void loaded(const PictureLoader::Result &result);

private:
    Result serve(quint64 number, const Request &request);

    QThreadPool m_pool;
    std::unique_ptr<PictureFinder> m_finder; // used by the worker only
    std::atomic<quint64> m_latest{0};
    std::atomic<quint64> m_packsChanged{0};
    quint64 m_packsSeen = 0; // by the worker
};
