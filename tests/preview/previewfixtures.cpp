/*
 * Writes the PDF and TIFF inputs for the preview tests, with contents a test can compute for
 * itself instead of keeping expected pictures. A PDF page is filled with the flat grey that
 * pageshade gives for its number; TIFF samples come from the caller's pixel callback, asked with
 * x, y and the page. Both writers return false when a step reports an error, so a test asserts the
 * result before it reads the file.
 */
#include "previewfixtures.h"

#include "support/fixtures.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <tiffio.h>

#include <vector>

namespace sorrelin::fixtures {

// The remainder keeps the grey between 30 and 229 for page numbers from 0 up. Page 1 gives 67,
// page 5 gives 215, and page 6 wraps round to 30 + 222 % 200 = 52.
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
            // PDF grey runs from 0 to 1. Four decimals are enough to get the byte back: page 1 is
            // 67 / 255 = 0.2627, and 0.2627 x 255 rounds to 67.
            const std::string grey = QUtil::double_to_string(pageshade(n) / 255.0, 4);
            const std::string content = grey + " g 0 0 " + w + " " + h + " re f";
            QPDFObjectHandle page = pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + w + " " + h + "] /Resources << >> >>"));
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
            if (!options.cropBox.isEmpty()) {
                // CropBox takes two corners. left() + width() is used because QRect::right() is
                // one less: a rectangle at 10, 20 of size 100 x 50 becomes [10 20 110 70]. PDF y
                // grows upwards, so top() is the lower edge here.
                const QRect c = options.cropBox;
                page.replaceKey("/CropBox", QPDFObjectHandle::parse("[" + std::to_string(c.left()) + " " +
                                                                   std::to_string(c.top()) + " " +
                                                                   std::to_string(c.left() + c.width()) + " " +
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

bool writeGreyTiff(const QString &path, const GreyTiff &o)
{
    TIFF *tif = openTiffForWriting(path);
    if (!tif)
        return false;
    bool ok = true;
    for (int page = 0; page < o.pages && ok; ++page) {
        // Tags belong to one directory, so they are set again for every page. TIFFSetField is
        // variadic, and the casts pass the types libtiff reads back.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(o.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(o.height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(o.compression));
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(o.orientation));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
        if (o.tileSize > 0) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(o.tileSize));
            TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(o.tileSize));
            // Tiles are stored at full size even where they cross the image's edge, so pixel is
            // also asked for points outside the image: at width 80 and tile size 32 the last
            // column runs to x = 95.
            std::vector<unsigned char> tile(size_t(o.tileSize) * o.tileSize);
            for (int y0 = 0; y0 < o.height && ok; y0 += o.tileSize) {
                for (int x0 = 0; x0 < o.width && ok; x0 += o.tileSize) {
                    for (int y = 0; y < o.tileSize; ++y)
                        for (int x = 0; x < o.tileSize; ++x)
                            tile[size_t(y) * o.tileSize + x] = static_cast<unsigned char>(o.pixel(x0 + x, y0 + y, page));
                    ok = TIFFWriteTile(tif, tile.data(), uint32_t(x0), uint32_t(y0), 0, 0) >= 0;
                }
            }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(o.rowsPerStrip > 0 ? o.rowsPerStrip : o.height));
            std::vector<unsigned char> row(size_t(o.width));
            for (int y = 0; y < o.height && ok; ++y) {
                for (int x = 0; x < o.width; ++x)
                    row[size_t(x)] = static_cast<unsigned char>(o.pixel(x, y, page));
                ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
            }
        }
        // Ends this page's directory; tags set after it belong to the next page.
        ok = ok && TIFFWriteDirectory(tif) == 1;
    }
    TIFFClose(tif);
    return ok;
}

} // namespace sorrelin::fixtures
