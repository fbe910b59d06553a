/*
 * Checks the quality estimated from a JPEG's bytes, first on images encoded at known qualities,
 * then on hand-built quantization tables, where only the order of the estimates is fixed, and last
 * on data that must give no estimate.
 */
#include "jpegquality.h"

#include "support/imagepdf.h"

#include <gtest/gtest.h>

using namespace sorrelin;

namespace {

std::optional<int> estimate(const QByteArray &jpeg)
{
    return qf::estimatedjpegquality(reinterpret_cast<const unsigned char *>(jpeg.constData()), size_t(jpeg.size()));
}

} // namespace

TEST(JpegQuality, EstimateGivesTheQualityAFileWasWrittenAt)
{
    for (const int components : {1, 3}) {
        const QByteArray pixels = fixtures::photoPixels(32, 24, components);
        for (const int quality : {5, 10, 26, 39, 50, 55, 69, 81, 91, 95}) {
            const QByteArray jpeg = fixtures::encodeJpeg(pixels, 32, 24, components, quality);
            ASSERT_FALSE(jpeg.isEmpty());
            EXPECT_EQ(estimate(jpeg), quality) << components << " components";
        }
        // At the very top several qualities share one table: never judged above its own.
        const auto top = estimate(fixtures::encodeJpeg(pixels, 32, 24, components, 100));
        ASSERT_TRUE(top);
        EXPECT_GE(*top, 96);
    }
}

TEST(JpegQuality, OtherTablesAreEstimatedAndBrokenDataGivesNothing)
{
    // Tables no IJG encoder writes: the coarser one is judged of a lower quality.
    const auto flat = [](char value) {
        // The length field 0x43 is 67: its own two bytes, one byte for the table's number and 64
        // entries. The size 7 is given because the bytes contain zeros, which would end a plain C
        // string.
        return QByteArray("\xff\xd8\xff\xdb\x00\x43\x00", 7) + QByteArray(64, value) + QByteArray("\xff\xda", 2);
    };
    std::optional<int> last;
    for (const char value : {2, 8, 50}) {
        const auto other = estimate(flat(value));
        ASSERT_TRUE(other) << int(value);
        EXPECT_GE(*other, 1);
        EXPECT_LE(*other, 100);
        // The entries grow from 2 to 50, so each estimate must fall strictly; the first has
        // nothing to compare with.
        if (last) {
            EXPECT_LT(*other, *last) << int(value);
        }
        last = other;
    }

    const QByteArray good = fixtures::encodeJpeg(fixtures::photoPixels(16, 16, 1), 16, 16, 1, 50);
    for (const QByteArray &bad : {QByteArray(), QByteArray("not a jpeg"), good.left(10),
                                  QByteArray("\xff\xd8\xff\xda", 4), QByteArray("\xff\xd8\xff\xdb\xff\xff", 6)})
        EXPECT_FALSE(estimate(bad)) << bad.toHex().toStdString();
}
