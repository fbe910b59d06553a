#pragma once

#include "platform/result.h"

#include <QImage>

#include <atomic>

namespace sorrelin {

class TiffReader;

// Reads image `index` of the open `reader` keeping every `step`-th pixel of every `step`-th
// row, the step raised where needed so the picture has at most `pixelCap` pixels. Rows are
// decoded a band at a time, so memory stays near one band plus the result. RGB32 on white.
Result<QImage> readtiffpreview(TiffReader &reader, int index, int step, qint64 pixelCap,
                               const std::atomic<bool> *cancel = nullptr);

} // namespace sorrelin
