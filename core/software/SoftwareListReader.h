#pragma once

#include <functional>

#include "core/software/SoftwareList.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Reads software lists as a stream, in chunks of any size: a hash file (one
// <softwarelist>) or the emulator's -listsoftware answer (several inside
// <softwarelists>). It keeps what the Software panel shows and a start needs;
// entries whose name is not plain are left out and counted.
class SoftwareListReader
{
public:
    static constexpr int MaxDescription = 1024;
    static constexpr int MaxSoftware = 200000; // per list; the largest real one has 23,000
    static constexpr int MaxParts = 32;        // per software; more than any machine has slots
    static constexpr int MaxLists = 256;
    // A hash file larger than this is refused unread (the largest real one is 20 MB).
    static constexpr qint64 MaxFileBytes = qint64(128) << 20;

    SoftwareListReader();
    ~SoftwareListReader();
    SoftwareListReader(const SoftwareListReader &) = delete;
    SoftwareListReader &operator=(const SoftwareListReader &) = delete;

    bool feed(const char *data, qsizetype size);
    bool finish();
    const QString &error() const { return m_error; }

    std::vector<SoftwareList> takeLists() { return std::move(m_lists); }

    struct FileResult {
        std::optional<SoftwareList> list;
        QString problem; // why the file gave no list
    };
    // Reads one hash file whole.
    // stopped, when given, is asked after each MiB read: once it says yes,
    // nothing is given.
    static FileResult readFile(const QString &path, const std::function<bool()> &stopped = {});

private:
    struct Parser;
    friend struct Parser;
    void fail(const QString &what);

    std::unique_ptr<Parser> m_parser;
    std::vector<SoftwareList> m_lists;
    QString m_error;
};
