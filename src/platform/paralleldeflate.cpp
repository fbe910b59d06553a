#include "paralleldeflate.h"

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

// Room for the empty stored block that byte-aligns a chunk's end: a byte for a header that
// does not fit into the last byte's spare bits, then LEN and NLEN.
constexpr size_t joinRoom = 5;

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

// Makes the raw deflate data of one chunk (`n` bytes at `data`, inflating to `length` bytes)
// continuable: clears the final-block bit of its last block and appends an empty stored block,
// so it ends on a byte boundary. zlib's inflate, stopping at every block boundary, finds the
// last block's header and how many bits of the last byte are spare. Returns the new length,
// 0 when the data is not one complete deflate stream of `length` bytes.
size_t makecontinuable(unsigned char *data, size_t n, size_t length)
{
    std::vector<unsigned char> scratch(size_t(1) << 16);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return 0;
    z.next_in = data;
    z.avail_in = uInt(n);
    size_t headerByte = 0; // where the final-block bit of the block being read is
    unsigned headerBit = 1;
    int spare = -1;
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = uInt(scratch.size());
        if (inflate(&z, Z_BLOCK) != Z_OK)
            break;
        if (!(z.data_type & 128)) // not at a block boundary
            continue;
        const int bits = z.data_type & 7;
        if (z.data_type & 64) { // that was the final block
            spare = bits;
            break;
        }
        const size_t at = size_t(z.next_in - data);
        headerByte = bits ? at - 1 : at;
        headerBit = bits ? 0x100u >> bits : 1u;
    }
    const bool whole = spare >= 0 && z.avail_in == 0 && z.total_out == length && (data[headerByte] & headerBit);
    inflateEnd(&z);
    if (!whole)
        return 0;
    data[headerByte] &= ~headerBit;
    if (spare > 0)
        data[n - 1] &= (0x100u >> spare) - 1; // spare bits zero, as the stored block's header and padding
    if (spare < 3)
        data[n++] = 0;
    const unsigned char emptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(data + n, emptyStored, sizeof emptyStored);
    return n + sizeof emptyStored;
}

// One input cut into chunks; chunk i is deflated into its own slot of `out`.
struct Job
{
    const unsigned char *in = nullptr;
    size_t size = 0;
    size_t chunkSize = 0;
    size_t count = 0;
    int level = 0;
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

bool deflatechunk(Job &job, libdeflate_compressor *compressor, size_t i)
{
    const size_t begin = i * job.chunkSize;
    const size_t length = std::min(job.chunkSize, job.size - begin);
    unsigned char *to = job.out + i * job.slot;
    size_t written = libdeflate_deflate_compress(compressor, job.in + begin, length, to, job.slot - joinRoom);
    if (written != 0 && i + 1 < job.count)
        written = makecontinuable(to, written, length);
    if (written == 0)
        return false;
    job.lengths[i] = written;
    job.adlers[i] = libdeflate_adler32(1, job.in + begin, length);
    return true;
}

// Takes chunks until none is left. Runs on the pool and on the calling thread; a pool thread
// that starts after the last chunk was taken finds nothing and touches only the job.
void work(const std::shared_ptr<Job> &job) noexcept
{
    Compressor compressor;
    for (;;) {
        const size_t i = job->next.fetch_add(1);
        if (i >= job->count)
            return;
        bool ok = false;
        try {
            if (!compressor)
                compressor = newcompressor(job->level);
            ok = deflatechunk(*job, compressor.get(), i);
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
    job->level = level;
    job->slot = libdeflate_deflate_compress_bound(nullptr, chunkSize) + joinRoom;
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
