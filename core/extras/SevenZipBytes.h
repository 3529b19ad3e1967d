#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <lzma.h>

#include <algorithm>
#include <vector>

// The bytes of a 7z's header, read a window at a time: from the file, or
// unpacked with LZMA or LZMA2 from a packed stream of it. Only the window is
// held, whatever the header's size.
namespace SevenZipBytes {

constexpr size_t Window = 64 << 10;

class Source
{
public:
    virtual ~Source() = default;
    bool byte(quint8 &b)
    {
        if (m_at == m_end && !more())
            return false;
        b = m_window[m_at++];
        return true;
    }
    bool skip(quint64 n);
    // The header's own number: the first byte's leading ones say how many bytes follow.
    bool number(quint64 &value);

    QString failure;    // why the bytes stopped short of their end
    bool late = false;  // they stopped at the deadline
    bool ended = false; // there were no more

protected:
    // Fills the window anew; false at the end, or with failure or late set.
    virtual bool more() = 0;
    std::vector<quint8> m_window = std::vector<quint8>(Window);
    size_t m_at = 0, m_end = 0;
};

// A stretch of the file.
class FileSource : public Source
{
public:
    FileSource(int fd, quint64 offset, quint64 length, const QDeadlineTimer &deadline)
        : m_fd(fd), m_offset(offset), m_left(length), m_deadline(deadline)
    {
    }
    // The next piece of the stretch, for a decoder.
    bool next(const quint8 *&data, size_t &length);

protected:
    bool more() override;

private:
    int m_fd;
    quint64 m_offset, m_left;
    QDeadlineTimer m_deadline;
};

// A packed stretch, unpacked as it is read, up to its unpacked size.
class LzmaSource : public Source
{
public:
    LzmaSource(FileSource &packed, quint64 unpacked) : m_packed(packed), m_left(unpacked) {}
    ~LzmaSource() override { lzma_end(&m_stream); }
    LzmaSource(const LzmaSource &) = delete;
    LzmaSource &operator=(const LzmaSource &) = delete;
    // filter: LZMA_FILTER_LZMA1 or LZMA_FILTER_LZMA2, with the coder's properties.
    bool start(lzma_vli filter, const QByteArray &properties);

protected:
    bool more() override;

private:
    FileSource &m_packed;
    quint64 m_left;
    lzma_stream m_stream = LZMA_STREAM_INIT;
};

} // namespace SevenZipBytes
