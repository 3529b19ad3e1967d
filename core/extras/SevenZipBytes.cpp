/*
 * Gives a parser single bytes, skips and variable-length numbers out of a 64 KiB window. When the
 * window is used up, the base class calls more(): FileSource reads the next piece of the file,
 * while LzmaSource unpacks one, drawing its input from a FileSource through next(). A false from
 * more() leaves its cause in ended, late or failure. start() must have succeeded before an
 * LzmaSource is read, and its FileSource must stay alive meanwhile.
 */
#include "core/extras/SevenZipBytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace SevenZipBytes {

bool Source::skip(quint64 n)
{
    while (n > 0) {
        if (m_at == m_end && !more())
            return false;
        // At most what the window still holds: skipping 100,000 bytes over full windows takes
        // 65,536 and then 34,464.
        const size_t step = size_t(std::min<quint64>(n, m_end - m_at));
        m_at += step;
        n -= step;
    }
    return true;
}

bool Source::number(quint64 &value)
{
    quint8 first = 0, next = 0;
    if (!byte(first))
        return false;
    value = 0;
    quint8 mask = 0x80;
    for (int i = 0; i < 8; ++i, mask >>= 1) {
        // The first clear bit ends the count, and the bits below it are the value's highest: 0x81
        // 0x23 gives 0x23 + (1 << 8) = 291. For 0xFF no bit is clear, and eight bytes follow.
        if (!(first & mask)) {
            value |= quint64(first & (mask - 1)) << (8 * i);
            return true;
        }
        if (!byte(next))
            return false;
        value |= quint64(next) << (8 * i);
    }
    return true;
}

bool FileSource::next(const quint8 *&data, size_t &length)
{
    if (!more())
        return false;
    data = m_window.data();
    length = m_end;
    // The window counts as used up, so byte() does not give out the same bytes again. The data is
    // good only until the next refill.
    m_at = m_end;
    return true;
}

bool FileSource::more()
{
    if (m_left == 0) {
        ended = true;
        return false;
    }
    if (m_deadline.hasExpired()) {
        late = true;
        return false;
    }
    ssize_t got = 0;
    // pread leaves the descriptor's own position alone. A signal only repeats the call, and a
    // short read is fine, as offset and rest go by what came.
    do
        got = ::pread(m_fd, m_window.data(), size_t(std::min<quint64>(Window, m_left)), off_t(m_offset));
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        failure = got < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("it is cut short");
        return false;
    }
    m_offset += quint64(got);
    m_left -= quint64(got);
    m_at = 0;
    m_end = size_t(got);
    return true;
}

bool LzmaSource::start(lzma_vli filter, const QByteArray &properties)
{
    lzma_filter filters[2] = {{filter, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const uint8_t *>(properties.constData()),
                               size_t(properties.size()))
        != LZMA_OK)
        return false;
    // Its window need be no larger than what it unpacks to, whatever it asks for.
    auto *options = static_cast<lzma_options_lzma *>(filters[0].options);
    // With 100,000 bytes to unpack, a request for 64 MiB becomes 100,000. This has to come before
    // the decoder is set up with the options.
    options->dict_size = uint32_t(std::min<quint64>(options->dict_size, std::max<quint64>(m_left, LZMA_DICT_SIZE_MIN)));
    const bool started = lzma_raw_decoder(&m_stream, filters) == LZMA_OK;
    std::free(filters[0].options);
    return started;
}

bool LzmaSource::more()
{
    if (m_left == 0) {
        ended = true;
        return false;
    }
    const size_t room = size_t(std::min<quint64>(Window, m_left));
    m_stream.next_out = m_window.data();
    m_stream.avail_out = room;
    // The decoder may take in bytes without giving any out, so this goes on until there is output.
    // Input left over stays valid for the next call, since the packed window is refilled only once
    // avail_in is 0.
    while (m_stream.avail_out == room) {
        if (m_stream.avail_in == 0) {
            const quint8 *data = nullptr;
            size_t length = 0;
            if (!m_packed.next(data, length)) {
                // The lower source's state is passed up. At the deadline failure is set as well,
                // so late has to be looked at first.
                late = m_packed.late;
                failure = m_packed.failure.isEmpty() ? QStringLiteral("its packed list of members ends too soon")
                                                     : m_packed.failure;
                return false;
            }
            m_stream.next_in = data;
            m_stream.avail_in = length;
        }
        const lzma_ret status = lzma_code(&m_stream, LZMA_RUN);
        if (status == LZMA_STREAM_END)
            break;
        if (status != LZMA_OK) {
            failure = QStringLiteral("its packed list of members cannot be unpacked (liblzma error %1)").arg(int(status));
            return false;
        }
    }
    m_at = 0;
    m_end = room - m_stream.avail_out;
    m_left -= m_end;
    if (m_end == 0)
        failure = QStringLiteral("its packed list of members ends too soon");
    return m_end > 0;
}

} // namespace SevenZipBytes
