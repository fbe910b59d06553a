/*
 * Checks that data compressed in chunks comes out as one valid zlib stream, whatever the chunk
 * size and however many threads call at once. Repeatable input from bytes goes through compressed,
 * and inflated undoes it with zlib itself, so the result is not judged by the code that made it.
 * The other tests compare compressed streams with each other, to see when input is cut and what
 * cutting costs, or expect a bad chunk size to throw.
 */
#include "imaging/paralleldeflate.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace sorrelin;

namespace {

enum class Fill { Noise, Flat, Scan };

// Noise compresses barely, flat data to almost nothing, a scan-like mix somewhere between.
QByteArray bytes(size_t size, Fill fill, unsigned seed = 99)
{
    QByteArray data(qsizetype(size), '\0');
    // A fixed seed gives the same data on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    // In a scan, byte 100 is light (0xE0 to 0xEB) because 100 is not above 200, while byte 300
    // passes both tests and is dark (0x20 to 0x2F).
    for (size_t i = 0; i < size; ++i) {
        if (fill == Fill::Noise)
            data[qsizetype(i)] = char(rng());
        else if (fill == Fill::Flat)
            data[qsizetype(i)] = char(0xE4);
        else
            data[qsizetype(i)] = char(i % 2480 > 200 && i % 7919 < 900 ? 0x20 + rng() % 16 : 0xE0 + rng() % 12);
    }
    return data;
}

// Inflates `stream` with zlib as one zlib stream that must end exactly at its last byte.
// Empty with a failure recorded when it does not.
QByteArray inflated(const QByteArray &stream, size_t expected)
{
    // The spare byte gives zlib a buffer even for empty input, and lets output that is one byte
    // too long show up in the comparison.
    QByteArray out(qsizetype(expected + 1), '\0');
    // Zeroed fields make zlib use its own allocator.
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int ret = inflate(&z, Z_FINISH);
    // Bytes left over mean the stream ended early, as it would if the chunks were separate zlib
    // streams set end to end.
    const bool whole = ret == Z_STREAM_END && z.avail_in == 0;
    const size_t produced = z.total_out;
    inflateEnd(&z);
    EXPECT_TRUE(whole) << "inflate returned " << ret << " with " << z.avail_in << " bytes left";
    if (!whole)
        return QByteArray();
    out.truncate(qsizetype(produced));
    return out;
}

QByteArray compressed(const QByteArray &data, size_t chunk)
{
    // The third argument stays at 3 throughout, so two results for the same data can differ only
    // through `chunk`.
    return paralleldeflate::zlibcompress(data.constData(), size_t(data.size()), 3, chunk);
}

struct SizeCase
{
    const char *name;
    size_t size;
    Fill fill;
    size_t chunk;
};

constexpr size_t small = 64 * 1024;
constexpr size_t big = paralleldeflate::defaultChunkSize;

} // namespace

TEST(ParallelDeflateTest, JoinedStreamInflatesToTheExactInput)
{
    const std::vector<SizeCase> cases{
        {"empty", 0, Fill::Noise, small},
        {"one byte", 1, Fill::Scan, small},
        {"one byte short of a chunk", small - 1, Fill::Noise, small},
        {"one chunk", small, Fill::Noise, small},
        {"one byte over a chunk", small + 1, Fill::Noise, small},
        {"two chunks less one byte", 2 * small - 1, Fill::Scan, small},
        {"two chunks and a byte", 2 * small + 1, Fill::Flat, small},
        {"many small chunks of a scan", 40 * small + 17, Fill::Scan, small},
        {"megabytes of noise", 5 * big + 12345, Fill::Noise, big},
        {"megabytes of flat data", 6 * big + 1, Fill::Flat, big},
        {"a scan-like page", 8'699'840, Fill::Scan, big},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = bytes(c.size, c.fill);
        const QByteArray stream = compressed(data, c.chunk);
        EXPECT_EQ(inflated(stream, c.size), data);
    }
}

TEST(ParallelDeflateTest, InputsOfOneChunkAreCompressedAsOnePiece)
{
    // One piece is what libdeflate gives for the whole input; cutting it can only change a long one.
    const QByteArray data = bytes(small, Fill::Scan);
    EXPECT_EQ(compressed(data, small), compressed(data, 4 * small));
    // A limit one byte below the input's size forces a second piece.
    EXPECT_NE(compressed(data, small - 1), compressed(data, small));
}

TEST(ParallelDeflateTest, ChunksCostLittleSpace)
{
    for (const Fill fill : {Fill::Noise, Fill::Flat, Fill::Scan}) {
        SCOPED_TRACE(int(fill));
        const QByteArray data = bytes(6 * big + 999, fill);
        const qsizetype whole = compressed(data, size_t(data.size())).size();
        const qsizetype joined = compressed(data, big).size();
        // The fixed 64 bytes matter for flat data, whose single piece is so small that 5 % of it
        // leaves little room for the joins.
        EXPECT_LE(double(joined), 1.05 * double(whole) + 64) << whole << " bytes in one piece";
    }
}

TEST(ParallelDeflateTest, CallersOnSeveralThreadsGetTheirOwnStreams)
{
    std::vector<QByteArray> inputs;
    for (unsigned i = 0; i < 3; ++i)
        inputs.push_back(bytes(3 * small + i * 1001, i == 1 ? Fill::Noise : Fill::Scan, 7 + i));
    // Sized before any thread starts, so that each of the twelve threads writes its own element
    // without a lock and nothing moves. Four threads share each input, which they only read.
    std::vector<QByteArray> outputs(inputs.size() * 4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < outputs.size(); ++t)
        threads.emplace_back([&, t] { outputs[t] = compressed(inputs[t % inputs.size()], small / 4); });
    // All threads must finish before the outputs are read.
    for (std::thread &thread : threads)
        thread.join();
    for (size_t t = 0; t < outputs.size(); ++t) {
        SCOPED_TRACE(t);
        const QByteArray &input = inputs[t % inputs.size()];
        EXPECT_EQ(inflated(outputs[t], size_t(input.size())), input);
    }
}

TEST(ParallelDeflateTest, UnusableChunkSizesAreRefused)
{
    const QByteArray data = bytes(10, Fill::Flat);
    EXPECT_THROW(compressed(data, 0), std::runtime_error);
    // The cast comes before the shift because 1 << 31 does not fit an int. Ten bytes of input show
    // that the chunk size alone is refused.
    EXPECT_THROW(compressed(data, size_t(1) << 31), std::runtime_error);
}
