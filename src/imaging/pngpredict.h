#pragma once

// PNG's row filters for a PDF image under /FlateDecode with /Predictor 15.

#include <QByteArray>

#include <cstddef>

namespace sorrelin {

// The `height` rows of `width` pixels of `components` bytes each at `bits` (`stride` bytes from
// one row to the next), each row led by its filter type byte and filtered by the one of PNG's
// five filters whose bytes, taken as signed, sum smallest in magnitude, as libpng chooses.
// Throws std::bad_alloc when memory runs out.
QByteArray pngpredicted(const unsigned char *bits, size_t stride, int width, int height, int components);

} // namespace sorrelin
