/*
 * Gathers small writes in memory and sends them to the descriptor in blocks. Bytes leave in the
 * order they came, because the buffer is flushed before a large block goes out directly. The tail
 * is sent only by finish().
 */
#include "filesink.h"

#include <atomic>
#include <cerrno>

#include <unistd.h>

namespace sorrelin {

namespace {

constexpr size_t bufferSize = 1 << 20;
std::atomic<FileSink::WriteCall> g_writeCall{nullptr};

} // namespace

FileSink::FileSink(int fd) : Pipeline("file", nullptr), m_fd(fd)
{
    m_buffer.reserve(bufferSize);
}

void FileSink::write(unsigned char const *data, size_t len)
{
    if (m_error != 0)
        return;
    // Nothing is split: data that would overflow the buffer empties it first.
    if (m_buffer.size() + len > bufferSize)
        flush();
    if (len >= bufferSize)
        writeall(data, len);
    else
        m_buffer.insert(m_buffer.end(), data, data + len);
}

void FileSink::finish()
{
    flush();
}

void FileSink::flush()
{
    writeall(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void FileSink::writeall(unsigned char const *data, size_t len)
{
    const WriteCall call = g_writeCall.load();
    while (len > 0 && m_error == 0) {
        const ssize_t done = call ? call(m_fd, data, len) : ::write(m_fd, data, len);
        if (done < 0 && errno == EINTR)
            continue;
        // A write that takes 0 bytes makes no progress, so it ends as EIO instead of looping.
        if (done <= 0) {
            m_error = done < 0 && errno != 0 ? errno : EIO;
            return;
        }
        data += done;
        len -= size_t(done);
    }
}

void FileSink::setwritecallfortests(WriteCall call)
{
    g_writeCall.store(call);
}

} // namespace sorrelin
