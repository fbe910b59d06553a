#pragma once

#include "system/result.h"

#include <QImage>

#include <atomic>

namespace sorrelin {

class TiffReader;

// The most a preview read holds of decoded rows at once.
constexpr qint64 kTiffBandBytes = qint64(256) * 1024 * 1024;

// How much of the decoded rows a read may hold, and how much it held (the tests lower the bound).
struct TiffBandBound
{
    qint64 maxBytes = kTiffBandBytes;
    qint64 peakBytes = 0; // set by the read
};

// Reads image `index` of the open `reader` keeping every `step`-th pixel of every `step`-th
// row, the step raised where needed so the picture has at most `pixelCap` pixels. Rows are
// decoded a band at a time, or one at a time from a strip larger than a band, so memory stays
// near `bound` plus the result. RGB32 on white.
Result<QImage> readtiffpreview(TiffReader &reader, int index, int step, qint64 pixelCap,
                               const std::atomic<bool> *cancel = nullptr, TiffBandBound *bound = nullptr);

} // namespace sorrelin
