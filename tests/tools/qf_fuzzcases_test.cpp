// Inputs the fuzz targets (fuzz/qfimages.cpp) found faults with, through qf's image pass.
#include "recompress.h"
#include "scaler.h"
#include "support/files.h"

#include <QDir>
#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

using namespace sorrelin;

namespace {

QByteArray fuzzcase(const char *name)
{
    return sorrelin::fixtures::fileBytes(
        QDir(QStringLiteral(SORRELIN_FUZZCASES_DIR)).filePath(QString::fromLatin1(name)));
}

TEST(QfFuzzCases, ImageWhoseSidesMultiplyBeyondSixtyFourBitsStaysAsItIs)
{
    // 2^32 x 2^32 pixels: the product wrapped to 0 and passed the pixel limit, and the
    // image came out as a 0 x 0 stream.
    const QByteArray bytes = fuzzcase("qfimages-image-size-product-overflow.pdf");
    ASSERT_FALSE(bytes.isEmpty());
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("case", bytes.constData(), size_t(bytes.size()));
    QPDFObjectHandle image = pdf.getObjectByID(5, 0);
    ASSERT_TRUE(image.isStream());
    const std::string before = image.getDict().unparse();
    const size_t rawSize = image.getRawStreamData()->getSize();

    const qf::RecompressCounts counts = qf::recompressimages(pdf, qf::FilterSettings());
    EXPECT_EQ(counts.images, 1);
    EXPECT_EQ(counts.recompressed, 0);
    EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), 4294967296LL);
    EXPECT_EQ(image.getDict().unparse(), before);
    EXPECT_EQ(image.getRawStreamData()->getSize(), rawSize);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    EXPECT_NO_THROW(writer.write());
}

// The image at the bottom of the form chain, drawn 10 points square: 64 pixels are far above
// 72 dpi there.
struct FormChain
{
    qf::RecompressCounts counts;
    std::string imageDict;
};

FormChain recompressformchain(const QByteArray &bytes)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("case", bytes.constData(), size_t(bytes.size()));
    qf::setscalemodulepath(SORRELIN_QFSCALE_MODULE);
    qf::FilterSettings filter;
    filter.resolution = 72;
    FormChain out;
    out.counts = qf::recompressimages(pdf, filter);
    out.imageDict = pdf.getObjectByID(5, 0).getDict().unparse();
    return out;
}

TEST(QfFuzzCases, FormsThatEachDrawTheNextEightTimesEndQuicklyAndTouchNoImage)
{
    // Twelve forms, each drawing the next one eight times: 8^11 walks to the image, hours
    // of qf's time in 3.5 kilobytes.
    const QByteArray bytes = fuzzcase("qfimages-form-fan-out-hang.pdf");
    ASSERT_FALSE(bytes.isEmpty());
    QPDF original;
    original.processMemoryFile("case", bytes.constData(), size_t(bytes.size()));
    const std::string before = original.getObjectByID(5, 0).getDict().unparse();

    const FormChain chain = recompressformchain(bytes);
    EXPECT_EQ(chain.counts.recompressed, 0);
    EXPECT_EQ(chain.imageDict, before);
}

TEST(QfFuzzCases, TheSameFormsDrawnOnceEachStillLetTheImageBeDownsampled)
{
    QByteArray bytes = fuzzcase("qfimages-form-fan-out-hang.pdf");
    const QByteArray eight = QByteArray("/F Do ").repeated(8);
    const QByteArray once = QByteArray("/F Do ") + QByteArray(eight.size() - 6, ' ');
    ASSERT_EQ(bytes.count(eight), 11);
    bytes.replace(eight, once); // same length: the cross-reference table stays right

    const FormChain chain = recompressformchain(bytes);
    EXPECT_EQ(chain.counts.downsampled, 1);
    EXPECT_NE(chain.imageDict.find("/Width 10"), std::string::npos) << chain.imageDict;
}

} // namespace
