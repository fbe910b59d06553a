/*
 * Feeds qpdf from a file descriptor, with pread() and a buffer of one block, so the descriptor's
 * own offset is never used. read() and findAndSkipNextEOL() work from m_position and share the
 * block that load() brings in; a small read near the last one therefore costs no system call. The
 * size is taken once at opening and bounds both, while a file cut short later ends a read early.
 * processpdffile() hands such a source to a QPDF.
 */
#include "pdf/pdfinputsource.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin {

namespace {

constexpr size_t blockSize = 64 * 1024;

// Reads errno, so it must be called before anything else can change it.
std::runtime_error failure(const std::string &what, const std::string &name)
{
    return std::runtime_error(what + " " + name + ": " + std::strerror(errno));
}

} // namespace

PdfInputSource::PdfInputSource(const std::string &path) : m_name(path), m_block(blockSize)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw failure("cannot open", path);
    struct stat info;
    if (::fstat(m_fd, &info) != 0) {
        // The error is built before close(), which may change errno. The descriptor is closed by
        // hand because the destructor does not run when a constructor throws.
        const auto error = failure("cannot examine", path);
        ::close(m_fd);
        throw error;
    }
    m_size = info.st_size;
}

PdfInputSource::~PdfInputSource()
{
    ::close(m_fd);
}

// Makes the block holding `offset` the current one and tells whether that byte could be read. The
// offset must be from 0 to below m_size, or the length computed here makes no sense; callers check
// this first.
bool PdfInputSource::load(qpdf_offset_t offset)
{
    if (offset >= m_blockStart && offset < m_blockStart + qpdf_offset_t(m_blockLength))
        return true;
    // Blocks start at multiples of blockSize: offset 70000 loads from 65536, and in a file of
    // 100000 bytes 34464 are wanted.
    const qpdf_offset_t start = offset - offset % qpdf_offset_t(blockSize);
    const size_t want = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(blockSize), m_size - start));
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(m_fd, m_block.data() + got, want - got, off_t(start + qpdf_offset_t(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw failure("cannot read", m_name);
        if (n == 0)
            break; // cut short since it was opened
        got += size_t(n);
    }
    m_blockStart = start;
    m_blockLength = got;
    return offset < start + qpdf_offset_t(got);
}

qpdf_offset_t PdfInputSource::findAndSkipNextEOL()
{
    const auto iseol = [](char c) { return c == '\r' || c == '\n'; };
    // The offset of the first end-of-line character from here; the position goes past all
    // the end-of-line characters that follow it.
    if (m_position >= m_size) {
        last_offset = m_position = m_size;
        return m_size;
    }
    // Kept outside the loop so that a run of end-of-line characters may cross into the next block.
    // For "ab\r\ncd" from 0 it returns 2 and leaves the position at 4; with no end of line both
    // are the end of the file.
    qpdf_offset_t found = -1;
    while (m_position < m_size && load(m_position)) {
        const char *data = m_block.data();
        const qpdf_offset_t end = m_blockStart + qpdf_offset_t(m_blockLength);
        for (; m_position < end; ++m_position) {
            const bool eol = iseol(data[m_position - m_blockStart]);
            if (found < 0 && eol)
                found = m_position;
            else if (found >= 0 && !eol)
                return found;
        }
    }
    m_position = std::min(m_position, m_size);
    return found < 0 ? m_position : found;
}

std::string const &PdfInputSource::getName() const
{
    return m_name;
}

qpdf_offset_t PdfInputSource::tell()
{
    return m_position;
}

void PdfInputSource::seek(qpdf_offset_t offset, int whence)
{
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR)
        base = m_position;
    else if (whence == SEEK_END)
        base = m_size;
    else if (whence != SEEK_SET)
        throw std::logic_error("invalid whence in a seek of " + m_name);
    // The overflow test comes first, so the sum after it can be formed. A position past the end is
    // allowed, and read() then returns 0.
    if ((offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset) || base + offset < 0)
        throw std::runtime_error("seek outside " + m_name);
    m_position = base + offset;
}

void PdfInputSource::rewind()
{
    m_position = 0;
}

size_t PdfInputSource::read(char *buffer, size_t length)
{
    if (m_position >= m_size) {
        last_offset = m_size;
        return 0;
    }
    // Set before the position moves, since qpdf asks for the place where the last read began.
    last_offset = m_position;
    length = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(length), m_size - m_position));
    size_t done = 0;
    // Large reads leave the current block as it is, so a small read after them can still use it.
    if (length >= blockSize) {
        // Stream data: straight into the caller's buffer.
        while (done < length) {
            const ssize_t n = ::pread(m_fd, buffer + done, length - done, off_t(m_position + qpdf_offset_t(done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw failure("cannot read", m_name);
            if (n == 0)
                break;
            done += size_t(n);
        }
    } else {
        // A read may span two blocks: 20 bytes at 65530 take 6 from the first and 14 from the
        // next.
        while (done < length && load(m_position + qpdf_offset_t(done))) {
            const qpdf_offset_t at = m_position + qpdf_offset_t(done) - m_blockStart;
            const size_t take = std::min(length - done, m_blockLength - size_t(at));
            std::memcpy(buffer + done, m_block.data() + at, take);
            done += take;
        }
    }
    m_position += qpdf_offset_t(done);
    return done;
}

// The character itself is not needed, because stepping back makes the next read fetch it again.
void PdfInputSource::unreadCh(char)
{
    if (m_position > 0)
        --m_position;
}

void processpdffile(QPDF &pdf, const std::string &path, const char *password)
{
    // The QPDF shares ownership of the source, so the descriptor stays open for objects it reads
    // later.
    pdf.processInputSource(std::make_shared<PdfInputSource>(path), password);
}

} // namespace sorrelin
