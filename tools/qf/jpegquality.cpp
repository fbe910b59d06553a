#include "jpegquality.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sorrelin::qf {

namespace {

// The luminance table of the JPEG standard's annex K, in natural order.
constexpr std::array<int, 64> kStandardLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55, //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62, //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92, //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

// Position in natural order of the k-th value of a table as stored (zigzag order).
constexpr std::array<int, 64> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

using Table = std::array<int, 64>; // natural order

// The table an IJG encoder writes for `quality` (baseline: values 1..255).
int scaledvalue(int standard, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    return std::clamp((standard * scale + 50) / 100, 1, 255);
}

// The first luminance table (id 0) defined before the first scan.
std::optional<Table> luminancetable(const unsigned char *data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return std::nullopt;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return std::nullopt;
        const unsigned char marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt; // the scan starts without a table 0
        const size_t length = size_t(data[pos + 2]) << 8 | data[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return std::nullopt;
        if (marker == 0xDB) {
            size_t at = pos + 4;
            const size_t end = pos + 2 + length;
            while (at < end) {
                const int precision = data[at] >> 4;
                const int id = data[at] & 0x0F;
                const size_t bytes = precision ? 128 : 64;
                if (at + 1 + bytes > end)
                    return std::nullopt;
                if (id == 0) {
                    Table table{};
                    for (int k = 0; k < 64; ++k) {
                        const unsigned char *v = data + at + 1 + (precision ? 2 * k : k);
                        table[size_t(kNaturalOrder[size_t(k)])] = precision ? (v[0] << 8 | v[1]) : v[0];
                    }
                    return table;
                }
                at += 1 + bytes;
            }
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> estimatedjpegquality(const unsigned char *data, size_t size)
{
    const std::optional<Table> table = luminancetable(data, size);
    if (!table)
        return std::nullopt;
    // From the lowest up: where two qualities give the same table, the lower one is taken, so
    // a JPEG written at a quality is never judged above it.
    for (int quality = 1; quality <= 100; ++quality) {
        bool same = true;
        for (size_t i = 0; i < 64 && same; ++i)
            same = (*table)[i] == scaledvalue(kStandardLuminance[i], quality);
        if (same)
            return quality;
    }
    // Another encoder's table: the mean scale against the standard one, turned back into a
    // quality by the inverse of the IJG scaling.
    double scale = 0;
    for (size_t i = 0; i < 64; ++i)
        scale += 100.0 * (*table)[i] / kStandardLuminance[i];
    scale /= 64;
    const double quality = scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
    return std::clamp(int(std::lround(quality)), 1, 100);
}

} // namespace sorrelin::qf
