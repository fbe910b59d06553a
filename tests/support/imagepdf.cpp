/*
 * Writes PDFs whose pages each carry one picture stretched over the whole page, plus a "Page N"
 * label. For each page, writeImagePdf() generates pixels, codes them as asked, wraps them in an
 * image object with the matching dictionary entries and draws that from a small content stream.
 * Document information and optional encryption follow once the pages are in place. The pixels come
 * from formulas and fixed seeds, so repeated runs of one build give the same pictures. Errors
 * thrown by qpdf end in a warning and a false result.
 */
#include "imagepdf.h"

#include "imagefixtures.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <cstdio>

#include <jpeglib.h>
#include <zlib.h>

#include <cmath>
#include <random>

namespace sorrelin::fixtures {

// A smooth wave with a little noise on top, so the data compresses somewhat like a photo. The
// offsets by c shift the wave between channels and so produce colour.
QByteArray photoPixels(int width, int height, int components, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    QByteArray pixels(qsizetype(width) * height * components, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(pixels.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                const double wave = std::sin((x + 37 * c) / 53.0) * std::cos((y - 11 * c) / 71.0);
                // The wave stays within 28 to 228 and the noise adds at most 6 either way, so
                // values run from 22 to 234 and the clamp is only a guard for changed constants.
                const int value = int(128 + 100 * wave) + noise(rng);
                *p++ = static_cast<unsigned char>(std::clamp(value, 0, 255));
            }
        }
    }
    return pixels;
}

// One component means grey; other counts are treated as RGB, so 3 is the only other count that
// fits. Density unit 0 with 1 by 1 states just square pixels and no resolution.
QByteArray encodeJpeg(const QByteArray &pixels, int width, int height, int components, int quality)
{
    const bool grey = components == 1;
    return imagefixtures::encodeJpeg({.width = width,
                                      .height = height,
                                      .components = components,
                                      .inSpace = grey ? JCS_GRAYSCALE : JCS_RGB,
                                      .jpegSpace = grey ? JCS_GRAYSCALE : JCS_YCbCr,
                                      .densityUnit = 0,
                                      .xDensity = 1,
                                      .yDensity = 1,
                                      .pixels = pixels,
                                      .quality = quality});
}

namespace {

std::string deflate(const QByteArray &data)
{
    // compressBound gives the worst case for the buffer. compress2 then replaces size with the
    // length really used, and the resize below drops the rest.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 6);
    out.resize(size);
    return out;
}

// Draws a checkerboard of 16-pixel squares, packed with the leftmost pixel in the highest bit.
// Pixel (16, 0) gives 1 + 0 = 1, an odd sum, so bit 0x80 of byte 2 is set. In /DeviceGray a set
// bit is white, which makes the top left square black.
QByteArray bitonal(int width, int height)
{
    const int row = (width + 7) / 8;
    QByteArray bits(qsizetype(row) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (((x / 16) + (y / 16)) % 2)
                bits[y * row + x / 8] = char(bits[y * row + x / 8] | (0x80 >> (x % 8)));
    return bits;
}

} // namespace

// Many pages at little cost: 50 x 50 grey pixels are 2500 bytes a page. On 36 points, half an
// inch, they come to 100 pixels per inch.
ImagePdfOptions tinyFlatGreyPages(int pages)
{
    ImagePdfOptions o;
    o.pages = pages;
    o.pageWidth = o.pageHeight = 36;
    o.imageWidth = o.imageHeight = 50;
    o.components = 1;
    o.filter = ImageFilter::None;
    o.flat = true;
    return o;
}

bool writeImagePdf(const QString &path, const ImagePdfOptions &o)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper pages(pdf);
        // An indirect object, so the pages refer to one font instead of holding copies.
        QPDFObjectHandle font =
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
        for (int n = 1; n <= o.pages; ++n) {
            QPDFObjectHandle image;
            // Indexed pictures store one palette index a pixel, whatever number of components was
            // asked for.
            const int components = o.indexed ? 1 : o.components;
            // A 1-bit picture is always the deflated checkerboard; the filter and flat options do
            // not affect it.
            if (o.bitsPerComponent == 1) {
                image = QPDFObjectHandle::newStream(&pdf, deflate(bitonal(o.imageWidth, o.imageHeight)));
                image.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
            } else {
                // Pages differ from their neighbours either way. Flat ones step through 16 greys,
                // 104 on page 1 up to 216 on page 15 and back to 96 on page 16; the others get a
                // seed of their own.
                const QByteArray pixels =
                    o.flat ? QByteArray(qsizetype(o.imageWidth) * o.imageHeight * components, char(96 + 8 * (n % 16)))
                           : photoPixels(o.imageWidth, o.imageHeight, components, 12345u + unsigned(n));
                if (o.filter == ImageFilter::Dct) {
                    const QByteArray jpeg = encodeJpeg(pixels, o.imageWidth, o.imageHeight, components, o.jpegQuality);
                    image = QPDFObjectHandle::newStream(&pdf, jpeg.toStdString());
                    image.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
                } else if (o.filter == ImageFilter::Flate) {
                    image = QPDFObjectHandle::newStream(&pdf, deflate(pixels));
                    image.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
                } else {
                    image = QPDFObjectHandle::newStream(&pdf, pixels.toStdString());
                }
            }
            QPDFObjectHandle dict = image.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(o.imageWidth));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(o.imageHeight));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(o.bitsPerComponent));
            if (o.indexed) {
                std::string palette;
                // Three bytes per entry, 768 in total, so index 200 becomes the colour 200, 55,
                // 100. The 255 below is the highest index and not the number of entries.
                for (int i = 0; i < 256; ++i)
                    palette += {char(i), char(255 - i), char(i / 2)};
                QPDFObjectHandle space = QPDFObjectHandle::newArray();
                space.appendItem(QPDFObjectHandle::newName("/Indexed"));
                space.appendItem(QPDFObjectHandle::newName("/DeviceRGB"));
                space.appendItem(QPDFObjectHandle::newInteger(255));
                space.appendItem(QPDFObjectHandle::newString(palette));
                dict.replaceKey("/ColorSpace", space);
            } else {
                // 1-bit data holds a single sample a pixel, so it must be declared grey even when
                // components says 3.
                dict.replaceKey("/ColorSpace",
                                QPDFObjectHandle::newName(components == 1 || o.bitsPerComponent == 1 ? "/DeviceGray"
                                                                                                     : "/DeviceRGB"));
            }
            if (o.softMask) {
                // The mask has the picture's size but a fixed seed, so its transparency pattern is
                // the same on each page.
                QPDFObjectHandle mask =
                    QPDFObjectHandle::newStream(&pdf, deflate(photoPixels(o.imageWidth, o.imageHeight, 1, 99)));
                QPDFObjectHandle md = mask.getDict();
                md.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
                md.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
                md.replaceKey("/Width", QPDFObjectHandle::newInteger(o.imageWidth));
                md.replaceKey("/Height", QPDFObjectHandle::newInteger(o.imageHeight));
                md.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                md.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
                md.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
                dict.replaceKey("/SMask", mask);
            }
            const std::string w = QUtil::double_to_string(o.pageWidth), h = QUtil::double_to_string(o.pageHeight);
            // PDF draws an image into a unit square, which cm scales to the page; q and Q keep
            // that scaling away from the text. The label sits 100 points below the top, at 692 on
            // a page 792 high. On a 36-point page that gives -64, so the label falls outside the
            // page.
            const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q BT /F1 24 Tf 72 " +
                                        std::to_string(int(o.pageHeight) - 100) + " Td (Page " + std::to_string(n) +
                                        ") Tj ET";
            QPDFObjectHandle page = pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + w + " " + h + "] >>"));
            QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
            fonts.replaceKey("/F1", font);
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im0", image);
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/Font", fonts);
            resources.replaceKey("/XObject", xobjects);
            page.replaceKey("/Resources", resources);
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
            // false adds the page at the end, which keeps the page order in step with the numbers
            // in the labels.
            pages.addPage(page, false);
        }
        QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        // Empty values leave their key out altogether, so a reader sees a missing entry and not an
        // empty one.
        const auto set = [&](const char *key, const QString &value) {
            if (!value.isEmpty())
                info.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
        };
        set("/Title", o.title);
        set("/Author", o.author);
        set("/Subject", o.subject);
        set("/Keywords", o.keywords);
        set("/Producer", QStringLiteral("Sorrelin tests"));
        pdf.getTrailer().replaceKey("/Info", info);

        // QPDFWriter keeps the file name and password pointers: keep their buffers alive.
        const QByteArray fileName = QFile::encodeName(path);
        const std::string user = o.userPassword.toStdString();
        // Without an owner password the user password serves as both. With only an owner password
        // the file is still encrypted but opens without asking, and the copy and print limits
        // apply.
        const std::string owner = (o.ownerPassword.isEmpty() ? o.userPassword : o.ownerPassword).toStdString();
        QPDFWriter writer(pdf, fileName.constData());
        if (o.filter == ImageFilter::None)
            writer.setCompressStreams(false); // every stream unfiltered, the page contents too
        // Two empty passwords leave the file unencrypted, in which case allowCopy and allowPrint
        // have no effect.
        if (!user.empty() || !owner.empty())
            writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, o.allowCopy, true, true, true, true,
                                             o.allowPrint ? qpdf_r3p_full : qpdf_r3p_none, true);
        writer.write();
        return true;
    } catch (const std::exception &e) {
        qWarning("writeImagePdf: %s", e.what());
        return false;
    }
}

} // namespace sorrelin::fixtures
