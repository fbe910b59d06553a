/*
 * Turns raw pixel rows into the filtered rows PNG's predictors expect. Each row is run through all
 * five filters at once, and the one whose bytes sum to the least magnitude is copied out behind
 * its type byte. Filters read the unfiltered input, so rows depend on the source pixels and not on
 * the filter chosen for the row above.
 */
#include "imaging/pngpredict.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sorrelin {

namespace {

// The values are both the type byte written to the output and the index into `v`, `sum` and
// `trial`, so the order is fixed.
enum Filter { None, Sub, Up, Average, Paeth };

inline unsigned char paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // Ties go to a, then b, then c, and a decoder must break them alike. With a = 10, b = 20, c =
    // 15, p is 15 and the distances are 5, 5 and 0, giving c.
    if (pa <= pb && pa <= pc)
        return static_cast<unsigned char>(a);
    return static_cast<unsigned char>(pb <= pc ? b : c);
}

inline unsigned magnitude(unsigned char v)
{
    // 255 stands for -1 and counts 1; 128 counts 128.
    return v < 128 ? v : 256u - v;
}

} // namespace

QByteArray pngpredicted(const unsigned char *bits, size_t stride, int width, int height, int components)
{
    const size_t rowBytes = size_t(width) * size_t(components);
    const size_t bpp = size_t(components);
    QByteArray out(qsizetype((rowBytes + 1) * size_t(height)), Qt::Uninitialized);
    const std::vector<unsigned char> zeros(rowBytes, 0);
    std::array<std::vector<unsigned char>, 5> trial;
    for (auto &t : trial)
        t.resize(rowBytes);
    for (int y = 0; y < height; ++y) {
        const unsigned char *x = bits + stride * size_t(y);
        const unsigned char *b = y > 0 ? bits + stride * size_t(y - 1) : zeros.data(); // the row above
        std::array<unsigned, 5> sum{};
        for (size_t i = 0; i < rowBytes; ++i) {
            // Left of the first pixel counts as zero.
            const int a = i >= bpp ? x[i - bpp] : 0;
            const int c = i >= bpp ? b[i - bpp] : 0;
            const unsigned char v[5] = {
                x[i],
                static_cast<unsigned char>(x[i] - a),
                static_cast<unsigned char>(x[i] - b[i]),
                static_cast<unsigned char>(x[i] - ((a + b[i]) >> 1)),
                static_cast<unsigned char>(x[i] - paeth(a, b[i], c)),
            };
            for (int f = None; f <= Paeth; ++f) {
                trial[size_t(f)][i] = v[f];
                sum[size_t(f)] += magnitude(v[f]);
            }
        }
        int best = None;
        // The strict comparison leaves a tie with the lower filter number.
        for (int f = Sub; f <= Paeth; ++f)
            if (sum[size_t(f)] < sum[size_t(best)])
                best = f;
        char *to = out.data() + (rowBytes + 1) * size_t(y);
        to[0] = char(best);
        std::memcpy(to + 1, trial[size_t(best)].data(), rowBytes);
    }
    return out;
}

} // namespace sorrelin
