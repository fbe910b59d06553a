/*
 * Writes PDFs and TIFFs whose grey values can be worked out beforehand, so that a test can tell
 * which page or pixel it was shown. writeShadedPdf fills each page with the grey pageshade gives
 * for its number, and a test can call the same function for the expected value. writeGreyTiff gets
 * each sample from the caller's function and leaves the encoding to imagefixtures.
 */
#include "previewfixtures.h"

#include "imagefixtures.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <vector>

namespace sorrelin::fixtures {

// Page 1 gives 67 and page 2 gives 104. Values stay within 30 to 229, clear of black and white,
// and repeat only after 200 pages because 37 and 200 share no factor.
int pageshade(int page)
{
    return 30 + (page * 37) % 200;
}

bool writeShadedPdf(const QString &path, const ShadedPdf &options)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper pages(pdf);
        const std::string w = QUtil::double_to_string(options.width), h = QUtil::double_to_string(options.height);
        for (int n = 1; n <= options.pages; ++n) {
            // PDF greys run from 0 to 1. Four decimals are enough to get the byte back: 67 becomes
            // 0.2627, and times 255 that rounds to 67.
            const std::string grey = QUtil::double_to_string(pageshade(n) / 255.0, 4);
            const std::string content = grey + " g 0 0 " + w + " " + h + " re f";
            QPDFObjectHandle page = pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + w + " " + h + "] /Resources << >> >>"));
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
            if (!options.cropBox.isEmpty()) {
                // PDF counts upwards from the bottom, so the rectangle's top is the lower edge
                // here. Adding width and height avoids QRect::right() and bottom(), which are one
                // less: (10, 20) sized 100 x 50 becomes [10 20 110 70].
                const QRect c = options.cropBox;
                page.replaceKey("/CropBox",
                                QPDFObjectHandle::parse("[" + std::to_string(c.left()) + " " + std::to_string(c.top()) +
                                                        " " + std::to_string(c.left() + c.width()) + " " +
                                                        std::to_string(c.top() + c.height()) + "]"));
            }
            pages.addPage(page, false);
        }
        const QByteArray fileName = QFile::encodeName(path);
        QPDFWriter writer(pdf, fileName.constData());
        writer.write();
        return true;
    } catch (const std::exception &e) {
        qWarning("writeShadedPdf: %s", e.what());
        return false;
    }
}

// Builds the samples of the whole file before writing. The orientation is passed on without
// turning the samples, so pixel() is asked about stored positions.
bool writeGreyTiff(const QString &path, const GreyTiff &o)
{
    std::vector<imagefixtures::TiffImage> images;
    for (int page = 0; page < o.pages; ++page) {
        QByteArray samples(qsizetype(o.width) * o.height, Qt::Uninitialized);
        // Only the low 8 bits of the result are kept, so 256 would be stored as 0.
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x)
                samples[qsizetype(y) * o.width + x] = static_cast<char>(o.pixel(x, y, page));
        images.push_back({.width = o.width,
                          .height = o.height,
                          .compression = o.compression,
                          .tileSize = o.tileSize,
                          .rowsPerStrip = o.rowsPerStrip,
                          .samples = samples,
                          .orientation = o.orientation});
    }
    return imagefixtures::writeTiffImages(path, images);
}

} // namespace sorrelin::fixtures
