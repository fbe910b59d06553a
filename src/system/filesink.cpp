/*
 * Collects small writes in a 1 MiB buffer and passes them to a file descriptor in larger pieces.
 * Bytes go out when the next write would overfill the buffer and, for the rest, at finish(); both
 * ways end in writefully(), which also works without a sink.
 */
#include "system/filesink.h"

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
    // With 1,048,000 bytes held, 1,000 more would pass 1,048,576, so the held bytes go out first.
    // This also keeps the order when a large block bypasses the buffer.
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
    if (m_error == 0)
        m_error = writefully(m_fd, data, len);
}

int writefully(int fd, const void *data, size_t length)
{
    const FileSink::WriteCall call = g_writeCall.load();
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (length > 0) {
        const ssize_t done = call ? call(fd, bytes, length) : ::write(fd, bytes, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done < 0 && errno != 0 ? errno : EIO;
        bytes += done;
        length -= size_t(done);
    }
    return 0;
}

void FileSink::setwritecallfortests(WriteCall call)
{
    g_writeCall.store(call);
}

} // namespace sorrelin
