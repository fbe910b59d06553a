#include "imaging/paralleldeflate.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace sorrelin::paralleldeflate {

namespace {

struct CompressorFree
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

Compressor newcompressor(int level)
{
    Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        throw std::runtime_error("No memory to compress the picture");
    return compressor;
}

void checkfits(size_t bytes)
{
    if (bytes > size_t(std::numeric_limits<qsizetype>::max()))
        throw std::runtime_error("The picture is too large to compress");
}

QByteArray inonepiece(const void *data, size_t size, int level)
{
    const Compressor compressor = newcompressor(level);
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    checkfits(bound);
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    const size_t written = libdeflate_zlib_compress(compressor.get(), data, size, out.data(), bound);
    if (written == 0)
        throw std::runtime_error("The picture cannot be compressed");
    out.truncate(qsizetype(written));
    return out;
}

// Chunks are coded by ISA-L's igzip, which ends a chunk with a full flush: byte-aligned, no final
// block and nothing carried over, so the chunks join as they are (libdeflate only ever writes a
// finished stream, whose last block would have to be found by inflating it again). Its level 2
// packs scans a little tighter than libdeflate's level 3, flat pictures somewhat looser, in
// about a seventh of the time.
constexpr int igzipLevel = 2;

// The most igzip writes for `n` bytes: stored blocks at worst, a header and the flush.
size_t igzipbound(size_t n)
{
    return n + 5 * (n / 0xFFFF + 1) + ISAL_DEF_MAX_HDR_SIZE + 16;
}

// igzip's working memory, one for each thread that codes chunks, kept from page to page.
unsigned char *igziplevelbuffer()
{
    thread_local std::unique_ptr<unsigned char[]> buffer;
    if (!buffer)
        buffer = std::make_unique_for_overwrite<unsigned char[]>(ISAL_DEF_LVL2_DEFAULT);
    return buffer.get();
}

// One input cut into chunks; chunk i is deflated into its own slot of `out`.
struct Job
{
    const unsigned char *in = nullptr;
    size_t size = 0;
    size_t chunkSize = 0;
    size_t count = 0;
    unsigned char *out = nullptr;
    size_t slot = 0;
    std::vector<size_t> lengths;
    std::vector<uLong> adlers;

    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t done = 0;
    bool failed = false;
};

bool deflatechunk(Job &job, size_t i)
{
    const size_t begin = i * job.chunkSize;
    const size_t length = std::min(job.chunkSize, job.size - begin);
    const bool last = i + 1 == job.count;
    isal_zstream stream;
    isal_deflate_stateless_init(&stream);
    stream.level = igzipLevel;
    stream.level_buf = igziplevelbuffer();
    stream.level_buf_size = ISAL_DEF_LVL2_DEFAULT;
    stream.flush = last ? NO_FLUSH : FULL_FLUSH;
    stream.end_of_stream = last ? 1 : 0;
    stream.next_in = const_cast<uint8_t *>(job.in + begin);
    stream.avail_in = uint32_t(length);
    stream.next_out = job.out + i * job.slot;
    stream.avail_out = uint32_t(job.slot);
    if (isal_deflate_stateless(&stream) != COMP_OK || stream.avail_in != 0)
        return false;
    job.lengths[i] = stream.total_out;
    job.adlers[i] = libdeflate_adler32(1, job.in + begin, length);
    return true;
}

// Takes chunks until none is left. Runs on the pool and on the calling thread; a pool thread
// that starts after the last chunk was taken finds nothing and touches only the job.
void work(const std::shared_ptr<Job> &job) noexcept
{
    for (;;) {
        const size_t i = job->next.fetch_add(1);
        if (i >= job->count)
            return;
        bool ok = false;
        try {
            ok = deflatechunk(*job, i);
        } catch (...) {
            ok = false;
        }
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->failed = job->failed || !ok;
        if (++job->done == job->count)
            job->finished.notify_all();
    }
}

// Helpers for every caller's chunks, one thread fewer than the cores: the calling threads
// (a conversion worker or two) work too. Never destroyed, so no exit order matters; idle
// threads expire.
QThreadPool &pool()
{
    static QThreadPool *const shared = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    return *shared;
}

// The zlib header libdeflate writes for `level`.
void zlibheader(unsigned char *to, int level)
{
    const unsigned hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = 0x7800u | (hint << 6);
    header |= 31 - header % 31;
    to[0] = (unsigned char)(header >> 8);
    to[1] = (unsigned char)(header & 0xFF);
}

} // namespace

QByteArray zlibcompress(const void *data, size_t size, int level, size_t chunkSize)
{
    if (chunkSize == 0 || chunkSize > (size_t(1) << 30))
        throw std::runtime_error("Unusable chunk size for compression");
    if (size <= chunkSize)
        return inonepiece(data, size, level);

    auto job = std::make_shared<Job>();
    job->in = static_cast<const unsigned char *>(data);
    job->size = size;
    job->chunkSize = chunkSize;
    job->count = (size - 1) / chunkSize + 1;
    job->slot = igzipbound(chunkSize);
    if (job->slot > (std::numeric_limits<size_t>::max() - 6) / job->count)
        throw std::runtime_error("The picture is too large to compress");
    const size_t room = 2 + job->count * job->slot + 4;
    checkfits(room);
    QByteArray out(qsizetype(room), Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    job->out = bytes + 2;
    job->lengths.resize(job->count);
    job->adlers.resize(job->count);

    const size_t helpers = std::min(job->count - 1, size_t(pool().maxThreadCount()));
    for (size_t h = 0; h < helpers; ++h) {
        try {
            pool().start([job] { work(job); });
        } catch (...) {
            break; // the calling thread takes the chunks alone
        }
    }
    work(job);
    {
        std::unique_lock<std::mutex> lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done == job->count; });
        if (job->failed)
            throw std::runtime_error("The picture cannot be compressed");
    }

    zlibheader(bytes, level);
    size_t at = 2;
    uLong adler = job->adlers[0];
    for (size_t i = 0; i < job->count; ++i) {
        std::memmove(bytes + at, job->out + i * job->slot, job->lengths[i]);
        at += job->lengths[i];
        if (i > 0)
            adler = adler32_combine(adler, job->adlers[i], z_off_t(std::min(chunkSize, size - i * chunkSize)));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes[at++] = (unsigned char)((adler >> shift) & 0xFF);
    out.truncate(qsizetype(at));
    return out;
}

} // namespace sorrelin::paralleldeflate
