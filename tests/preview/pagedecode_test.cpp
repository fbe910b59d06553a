/*
 * Writes input files into a test folder, passes each to decodepage as a PageRequest and checks the
 * PageDecode that comes back, on both the FirstShowing and the FullPage road. One test stores the
 * same portrait picture in the eight orientations, as JPEG and as TIFF, and expects it upright.
 * The other puts things that are not regular files at the requested path and expects the call to
 * come back in time without a picture.
 */
#include "preview/pagedecode.h"

#include "support/files.h"
#include "support/foldertest.h"
#include "support/imagefixtures.h"
#include "support/notregular.h"
#include "support/orientedpictures.h"

#include <gtest/gtest.h>

#include <memory>

#include <tiffio.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace ix = sorrelin::imagefixtures;
namespace ck = sorrelin::checks;

namespace {

class PageDecodeTest : public fx::FolderTest
{
};

// A portrait picture, stored as a camera turned or mirrored stores it.
constexpr int kWidth = 64, kHeight = 96;

// The pixels are rearranged for `orientation` before the tag is written, so a reader that applies
// the tag gets the portrait back. Orientations 5 to 8 swap the sides, which is why width and
// height come from the stored image and not from kWidth and kHeight.
bool writeorientedtiff(const QString &path, int orientation)
{
    const QImage stored =
        fx::storedfororientation(fx::quadrants(kWidth, kHeight), orientation).convertToFormat(QImage::Format_RGB888);
    ix::TiffImage tiff;
    tiff.width = stored.width();
    tiff.height = stored.height();
    tiff.samplesPerPixel = 3;
    tiff.photometric = PHOTOMETRIC_RGB;
    tiff.rowsPerStrip = 8; // read in bands, which a bottom-up file stacks from the bottom
    tiff.orientation = orientation;
    // QImage aligns scan lines to four bytes, so the rows are copied one by one at width * 3
    // bytes. The widths used here, 64 and 96, leave no padding (192 and 288 bytes), but other
    // widths could.
    for (int y = 0; y < stored.height(); ++y)
        tiff.samples.append(reinterpret_cast<const char *>(stored.constScanLine(y)), stored.width() * 3);
    return ix::writeTiffImages(path, {tiff});
}

} // namespace

TEST_F(PageDecodeTest, ThePaneAndTheFullPageShowPicturesUpright)
{
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        ASSERT_TRUE(fx::writeBytes(path("photo.jpg"), fx::orientedJpeg(fx::quadrants(kWidth, kHeight), o)));
        ASSERT_TRUE(writeorientedtiff(path("scan.tif"), o));
        for (const auto &[file, format] :
             {std::pair{"photo.jpg", PreviewFormat::Jpeg}, {"scan.tif", PreviewFormat::Tiff}}) {
            SCOPED_TRACE(file);
            for (const PreviewRoad road : {PreviewRoad::FirstShowing, PreviewRoad::FullPage}) {
                PageRequest request;
                request.road = road;
                request.path = path(QString::fromLatin1(file));
                request.format = format;
                // In a square pane an upright 64 x 96 picture is still taller than wide at any
                // scale, so a missed quarter turn shows without the test fixing the reduced size.
                request.pane = QSize(40, 40);
                const PageDecode decoded = decodepage(request);
                ASSERT_EQ(decoded.outcome, PageDecode::Outcome::Picture) << decoded.error.toStdString();
                if (road == PreviewRoad::FullPage)
                    EXPECT_EQ(decoded.image.size(), QSize(kWidth, kHeight));
                else
                    EXPECT_GT(decoded.image.height(), decoded.image.width());
                // Size and shape cannot reveal a mirrored or upside-down picture; the colours of
                // the quadrants do.
                EXPECT_EQ(ck::quadrantcolours(decoded.image), ck::kUprightQuadrants);
            }
        }
    }
}

TEST_F(PageDecodeTest, WhatIsNotARegularFileShowsNothingAndNeverHoldsThePool)
{
    const struct
    {
        const char *name;
        PreviewFormat format;
    } kinds[] = {
        {"scan.tif", PreviewFormat::Tiff},
        {"doc.pdf", PreviewFormat::Pdf},
        {"photo.jpg", PreviewFormat::Jpeg},
        {"picture.png", PreviewFormat::Png},
    };
    for (const auto &kind : kinds) {
        for (const fx::NotRegularCase &c : fx::notregularcases()) {
            for (const PreviewRoad road : {PreviewRoad::FirstShowing, PreviewRoad::FullPage}) {
                // Trap, road and file name together give each combination its own path, so none
                // meets what an earlier one left in the folder.
                const QString input = path(
                    QStringLiteral("%1 %2 %3").arg(int(c.kind)).arg(int(road)).arg(QString::fromLatin1(kind.name)));
                ASSERT_TRUE(fx::makenotregular(input, c.kind));
                PageRequest request;
                request.road = road;
                request.path = input;
                request.format = kind.format;
                request.pane = QSize(200, 150);
                // The lambda holds its own reference to the result and its own copy of the
                // request, so a decode that outlasts the wait still writes to live memory. The
                // ASSERT then leaves the test before the result is read.
                auto decoded = std::make_shared<PageDecode>();
                ASSERT_TRUE(fx::returnswithin([decoded, request] { *decoded = decodepage(request); }))
                    << kind.name << " as " << c.trap << " has not returned";
                EXPECT_NE(decoded->outcome, PageDecode::Outcome::Picture) << kind.name << " as " << c.trap;
                EXPECT_TRUE(decoded->image.isNull()) << kind.name << " as " << c.trap;
            }
        }
    }
}
