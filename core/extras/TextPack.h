#pragma once

#include "core/extras/MachineTexts.h"

#include <QString>
#include <QStringList>

#include <optional>

// One text file of the extras folder and where its entries lie. It is
// indexed once (by a worker: a real history.xml is 40 MB), and the index is
// kept in the cache folder for as long as the file keeps its size and time;
// each text is read from the file when it is shown, a bounded read.
class TextPack
{
public:
    // Files larger than this are not read: a real one is a few tens of MB.
    static constexpr qint64 Limit = qint64(256) << 20;

    struct Stamp {
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds since the epoch
        bool operator==(const Stamp &) const = default;
    };

    // Indexes the file (history.xml when xml, else a "$"-sectioned one), or
    // takes its index from the cache. Nothing, and why, when it cannot be read.
    // stopped, when given, is asked at least every MiB read: once it says
    // yes, nothing is given.
    static std::optional<TextPack> open(const QString &path, bool xml, QString *problem,
                                        const std::function<bool()> &stopped = {});
    // Keeps a new index in the cache folder for the next start (a cache
    // that cannot be written costs that start an indexing, nothing more).
    void keep() const;
    // Where the index of this file is kept.
    static QString cachePath(const QString &path);

    const QString &path() const { return m_path; }
    const MachineTexts &index() const { return m_index; }
    bool fromCache() const { return m_fromCache; }
    // The texts of the name's entries in the section, read from the file
    // now, in file order; none, and why, when the file changed since it was
    // indexed or cannot be read.
    QStringList read(const QString &key, QByteArrayView section, QString *problem) const;

private:
    QString m_path;
    Stamp m_stamp;
    MachineTexts m_index;
    bool m_fromCache = false;
    bool m_xml = false;
};
