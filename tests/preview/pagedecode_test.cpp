#include "preview/pagedecode.h"
#include "support/foldertest.h"
#include "support/notregular.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

using PageDecodeTest = fx::FolderTest;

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
                const QString input = path(
                    QStringLiteral("%1 %2 %3").arg(int(c.kind)).arg(int(road)).arg(QString::fromLatin1(kind.name)));
                ASSERT_TRUE(fx::makenotregular(input, c.kind));
                PageRequest request;
                request.road = road;
                request.path = input;
                request.format = kind.format;
                request.pane = QSize(200, 150);
                auto decoded = std::make_shared<PageDecode>();
                ASSERT_TRUE(fx::returnswithin([decoded, request] { *decoded = decodepage(request); }))
                    << kind.name << " as " << c.trap << " has not returned";
                EXPECT_NE(decoded->outcome, PageDecode::Outcome::Picture) << kind.name << " as " << c.trap;
                EXPECT_TRUE(decoded->image.isNull()) << kind.name << " as " << c.trap;
            }
        }
    }
}
