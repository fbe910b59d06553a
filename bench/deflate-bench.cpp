// sorrelin-deflate-bench FILE [REPEAT]
//
// Deflates the bytes of FILE (a page's raw pixels, say) as the PDF writer does, once in one piece
// on one core and once in chunks on the shared pool, and prints the best time of REPEAT runs
// (5 by default) and the size of each.

#include "imaging/paralleldeflate.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace sorrelin;

namespace {

constexpr int level = 3; // the writer's level

void measure(const char *label, const QByteArray &data, size_t chunk, int repeat)
{
    qint64 best = -1;
    qsizetype size = 0;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray out = paralleldeflate::zlibcompress(data.constData(), size_t(data.size()), level, chunk);
        const qint64 ns = timer.nsecsElapsed();
        if (best < 0 || ns < best)
            best = ns;
        size = out.size();
    }
    std::printf("%-10s %8.1f ms %12lld bytes\n", label, double(best) / 1e6, static_cast<long long>(size));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sorrelin-deflate-bench FILE [REPEAT]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sorrelin-deflate-bench: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray data = file.readAll();
    const int repeat = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        std::printf("%lld bytes in\n", static_cast<long long>(data.size()));
        measure("one piece", data, size_t(data.size()) + 1, repeat);
        measure("chunks", data, paralleldeflate::defaultChunkSize, repeat);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sorrelin-deflate-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
