// fuzz_seeds <folder>: writes the seed corpora, one sub-folder per target, of small files made
// here through the same C libraries the tests use.
#include "options/optionfixtures.h"
#include "support/fixtures.h"
#include "support/imagefixtures.h"
#include "support/imagepdf.h"

#include "options/optionset.h"
#include "options/settingsprofile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace sorrelin;
namespace img = sorrelin::imagefixtures;

namespace {

// Set once in main before the first put(), which builds its paths from it.
QString g_root;
int g_count = 0;

// Writes one seed into the target's sub-folder. A failure to open or a short write ends the
// program with exit code 1, so a corpus with a gap is not reported as done. A folder that could
// not be made shows up here as a file that does not open. Running again overwrites files of the
// same name and leaves others in place.
void put(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(g_root + u'/' + target);
    QFile file(g_root + u'/' + target + u'/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    ++g_count;
}

// Makes a file through `writer` in a scratch folder and returns its bytes (empty on failure).
QByteArray made(const std::function<bool(const QString &)> &writer)
{
    // The folder and the file in it vanish on return, so the bytes are read into memory first. Its
    // validity is tested before the writer runs, so nothing is written to a path in a folder that
    // was not made.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("seed"));
    if (!scratch.isValid() || !writer(path))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives bytes that look irregular but are the same in each run, so the seeds do not change between
// runs. With seed 1, byte 0 is 11 and byte 7 is (259 + 11 + 3) & 255 = 17; the i / 7 term breaks
// up the even step of 37.
QByteArray pattern(int bytes, unsigned seed)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char((i * 37 + seed * 11 + (i / 7) * 3) & 0xff);
    return out;
}

// The base for the TIFF seeds. Ten rows in strips of 4 make strips of 4, 4 and 2 rows, so a short
// last strip is covered. The samples are sized from the fields set above them: a caller that
// changes the width or height afterwards has to make them again, as the JPEG and tiled cases below
// do.
img::TiffImage tiffimage(int bits, int samples, int photometric, int compression)
{
    img::TiffImage im;
    im.width = 24;
    im.height = 10;
    im.bitsPerSample = bits;
    im.samplesPerPixel = samples;
    im.photometric = photometric;
    im.compression = compression;
    im.rowsPerStrip = 4;
    im.samples = pattern(img::rowBytes(im) * im.height, unsigned(bits * 7 + samples + compression));
    return im;
}

std::vector<std::pair<QString, QByteArray>> tiffs()
{
    std::vector<std::pair<QString, QByteArray>> out;
    // Several images in the list become the pages of one file. An image that cannot be made gives
    // empty bytes and is left out, so for instance a codec missing from libtiff costs its own seed
    // and not the whole run.
    auto add = [&](const QString &name, std::vector<img::TiffImage> images) {
        const QByteArray bytes = made([&](const QString &p) { return img::writeTiffImages(p, images); });
        if (!bytes.isEmpty())
            out.emplace_back(name, bytes);
    };
    add("bilevel-none", {tiffimage(1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE)});
    add("bilevel-white-g4", {tiffimage(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)});
    add("bilevel-g3", {tiffimage(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3)});
    add("bilevel-packbits", {tiffimage(1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS)});
    add("grey4-lzw", {tiffimage(4, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW)});
    add("grey8-deflate", {tiffimage(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE)});
    add("grey16", {tiffimage(16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE)});
    add("rgb-lzw", {tiffimage(8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW)});
    img::TiffImage turned = tiffimage(8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW);
    // In TIFF, orientation 6 is a quarter turn, so the sides swap when the picture is set upright.
    turned.orientation = 6;
    add("rgb-turned", {turned});
    img::TiffImage mirrored = tiffimage(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
    // Orientation 7 is a quarter turn combined with mirroring, here on bilevel data, where pixels
    // are packed eight to a byte.
    mirrored.orientation = 7;
    add("bilevel-g4-mirrored", {mirrored});
    img::TiffImage jpeg = tiffimage(8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG);
    jpeg.height = jpeg.rowsPerStrip = 16; // JPEG strips are whole blocks high
    // The base samples cover 10 rows; at 16 rows they have to be made again to fill the strip.
    jpeg.samples = pattern(img::rowBytes(jpeg) * jpeg.height, 8);
    add("rgb-jpeg", {jpeg});
    add("cmyk", {tiffimage(8, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_NONE)});
    img::TiffImage alpha = tiffimage(8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE);
    alpha.extraSamples = 2;
    add("rgba", {alpha});
    img::TiffImage palette = tiffimage(4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_NONE);
    // A TIFF colour map holds all the reds, then all the greens, then all the blues, so the
    // component is the outer loop. Four bits need 16 entries of each, and the largest value, 15 *
    // 4096 + 2 * 1000 = 63440, still fits in 16 bits.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i)
            palette.palette.push_back(uint16_t(i * 4096 + c * 1000));
    add("palette4", {palette});
    img::TiffImage tiled = tiffimage(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE);
    // 32 x 32 pixels in tiles of 16 make four whole tiles, two by two. TIFF wants tile sides in
    // multiples of 16, which the base size of 24 x 10 would not fill evenly.
    tiled.width = tiled.height = 32;
    tiled.tileSize = 16;
    tiled.samples = pattern(img::rowBytes(tiled) * tiled.height, 5);
    add("tiled-grey", {tiled});
    img::TiffImage tiledMono = tiffimage(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE);
    tiledMono.width = tiledMono.height = 32;
    tiledMono.tileSize = 16;
    tiledMono.samples = pattern(img::rowBytes(tiledMono) * tiledMono.height, 6);
    add("tiled-bilevel", {tiledMono});
    img::TiffImage centimetres = tiffimage(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE);
    centimetres.resolutionUnit = RESUNIT_CENTIMETER;
    // 118 pixels per centimetre is 118 * 2.54, about 300 dpi, so a reader that overlooks the unit
    // would get a page of the wrong size.
    centimetres.xResolution = 118;
    // The three pages differ in depth, compression and resolution unit, so what was read for one
    // page does not hold for the next.
    add("pages-3", {tiffimage(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4), centimetres,
                    tiffimage(8, 3, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS)});
    img::JpegImage grey;
    grey.components = 1;
    grey.inSpace = grey.jpegSpace = 1; // JCS_GRAYSCALE
    grey.width = 24;
    grey.height = 10;
    grey.pixels = pattern(24 * 10, 9);
    const QByteArray greyJpeg = img::encodeJpeg(grey);
    // This seed skips `add`, which takes only TiffImage lists. The 24 and 10 given here are the
    // size of the JPEG just encoded and have to change together with it.
    const QByteArray oldJpeg = made([&](const QString &p) { return img::writeOldStyleJpegTiff(p, 24, 10, greyJpeg); });
    if (!oldJpeg.isEmpty())
        out.emplace_back("old-style-jpeg", oldJpeg);
    return out;
}

std::vector<std::pair<QString, QByteArray>> jpegs()
{
    std::vector<std::pair<QString, QByteArray>> out;
    // The image is taken by value and its pixels are made here, after the caller has set its
    // fields. The variants below can therefore copy another image and change the number of
    // components without touching the pixels: grey needs 24 * 10 = 240 bytes, CMYK 960.
    auto add = [&](const QString &name, img::JpegImage im) {
        im.pixels = pattern(im.width * im.height * im.components, unsigned(im.components + im.jpegSpace));
        const QByteArray bytes = img::encodeJpeg(im);
        if (!bytes.isEmpty())
            out.emplace_back(name, bytes);
    };
    img::JpegImage rgb;
    rgb.width = 24;
    rgb.height = 10;
    add("ycbcr", rgb);
    img::JpegImage plainRgb = rgb;
    plainRgb.jpegSpace = 2; // JCS_RGB
    // libjpeg takes three components under a JFIF marker as YCbCr, so a JPEG that stores plain RGB
    // goes without one. Its resolution is given in Exif instead.
    plainRgb.jfif = false;
    plainRgb.exif = img::exifResolution(200, 100, 2, true);
    add("rgb-exif", plainRgb);
    img::JpegImage grey = rgb;
    grey.components = 1;
    grey.inSpace = grey.jpegSpace = 1;
    // Density unit 2 is dots per centimetre in JFIF: 118 and 59 are about 300 and 150 dpi. The
    // uneven pair shows up a mix-up of the two directions.
    grey.densityUnit = 2;
    grey.xDensity = 118;
    grey.yDensity = 59;
    add("grey-cm", grey);
    img::JpegImage cmyk = rgb;
    cmyk.components = 4;
    cmyk.inSpace = cmyk.jpegSpace = 4; // JCS_CMYK
    add("cmyk", cmyk);
    // Takes the same four-component input as the CMYK seed and differs in the space it is stored
    // in, so the decoder has a conversion to undo.
    img::JpegImage ycck = cmyk;
    ycck.jpegSpace = 5; // JCS_YCCK
    add("ycck", ycck);
    img::JpegImage arithmetic = rgb;
    // Arithmetic coding is an optional part of libjpeg. If the encoder gives no bytes for it,
    // `add` leaves the seed out.
    arithmetic.arithmetic = true;
    add("arithmetic", arithmetic);
    img::JpegImage littleExif = grey;
    littleExif.jfif = false;
    littleExif.exif = img::exifResolution(300, 300, 3, false);
    add("grey-exif-le", littleExif);
    img::JpegImage phone = rgb;
    phone.jfif = false;
    // The same quarter turn as in the turned TIFF, this time told by Exif.
    phone.exif = img::exifOrientation(6, true);
    add("ycbcr-exif-orientation", phone);
    return out;
}

std::vector<std::pair<QString, QByteArray>> pngs()
{
    std::vector<std::pair<QString, QByteArray>> out;
    auto add = [&](const QString &name, img::PngImage im) {
        // The rows are made from the final colour type and depth, so `make` can leave them empty
        // and the cases below are free to change other fields first.
        im.rows = pattern(img::pngRowBytes(im) * im.height, unsigned(im.colourType * 5 + im.bitDepth));
        const QByteArray bytes = img::encodePng(im);
        if (!bytes.isEmpty())
            out.emplace_back(name, bytes);
    };
    // The colour types are PNG's own codes: 0 grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGB
    // with alpha.
    auto make = [](int colourType, int bitDepth) {
        img::PngImage im;
        im.width = 24;
        im.height = 10;
        im.colourType = colourType;
        im.bitDepth = bitDepth;
        return im;
    };
    add("grey1", make(0, 1));
    img::PngImage grey8 = make(0, 8);
    // PNG counts pixels per metre: 11811 * 0.0254 is 300 dpi and 5906 is 150 dpi, uneven as in the
    // grey JPEG.
    grey8.xPixelsPerMetre = 11811;
    grey8.yPixelsPerMetre = 5906;
    add("grey8-phys", grey8);
    img::PngImage grey16 = make(0, 16);
    grey16.transparentGrey = 7;
    add("grey16-trns", grey16);
    add("greyalpha8", make(4, 8));
    img::PngImage rgb = make(2, 8);
    // PNG interlaces in blocks of 8 x 8 pixels; a height of 10 leaves the second row of blocks
    // incomplete.
    rgb.interlaced = true;
    add("rgb8-interlaced", rgb);
    add("rgb16", make(2, 16));
    add("rgba8", make(6, 8));
    img::PngImage palette = make(3, 4);
    // Four bits can name 16 colours and all 16 are given, so no pixel points outside the palette.
    // The products stay within a byte: at i = 15 they are 240, 15 and 75.
    for (int i = 0; i < 16; ++i)
        palette.palette.insert(palette.palette.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5)});
    // PNG allows fewer alpha values than colours; entries 3 to 15 have none and count as opaque.
    palette.paletteAlpha = {0, 128, 255};
    add("palette4-trns", palette);
    return out;
}

std::vector<std::pair<QString, QByteArray>> pdfs()
{
    std::vector<std::pair<QString, QByteArray>> out;
    auto add = [&](const QString &name, const std::function<bool(const QString &)> &writer) {
        const QByteArray bytes = made(writer);
        if (!bytes.isEmpty())
            out.emplace_back(name, bytes);
    };
    add("text-2pages", [](const QString &p) {
        fixtures::PdfOptions o;
        o.pages = 2;
        o.width = 300;
        o.height = 200;
        o.title = QStringLiteral("Seed");
        return fixtures::writePdf(p, o);
    });
    add("text-owner-password", [](const QString &p) {
        fixtures::PdfOptions o;
        o.ownerPassword = QStringLiteral("owner");
        return fixtures::writePdf(p, o);
    });
    add("text-user-password", [](const QString &p) {
        fixtures::PdfOptions o;
        // The pdfpages target tries exactly this password on a locked file. With another one here,
        // that target would stop at opening this seed.
        o.userPassword = QStringLiteral("user");
        return fixtures::writePdf(p, o);
    });
    // Returns fresh options on each call, so the soft-mask and indexed cases below change only
    // their own copy.
    auto image = [](int components, int bits, fixtures::ImageFilter filter) {
        fixtures::ImagePdfOptions o;
        o.pageWidth = 144;
        o.pageHeight = 72;
        o.imageWidth = 32;
        o.imageHeight = 16;
        o.components = components;
        o.bitsPerComponent = bits;
        o.filter = filter;
        return o;
    };
    add("image-rgb-flate",
        [&](const QString &p) { return fixtures::writeImagePdf(p, image(3, 8, fixtures::ImageFilter::Flate)); });
    add("image-grey-dct",
        [&](const QString &p) { return fixtures::writeImagePdf(p, image(1, 8, fixtures::ImageFilter::Dct)); });
    add("image-rgb-dct",
        [&](const QString &p) { return fixtures::writeImagePdf(p, image(3, 8, fixtures::ImageFilter::Dct)); });
    add("image-mono-flate",
        [&](const QString &p) { return fixtures::writeImagePdf(p, image(1, 1, fixtures::ImageFilter::Flate)); });
    add("image-raw",
        [&](const QString &p) { return fixtures::writeImagePdf(p, image(3, 8, fixtures::ImageFilter::None)); });
    add("image-smask", [&](const QString &p) {
        auto o = image(3, 8, fixtures::ImageFilter::Flate);
        o.softMask = true;
        return fixtures::writeImagePdf(p, o);
    });
    add("image-indexed-2pages", [&](const QString &p) {
        auto o = image(3, 8, fixtures::ImageFilter::Flate);
        o.indexed = true;
        o.pages = 2;
        return fixtures::writeImagePdf(p, o);
    });
    // A hand-written one: inherited MediaBox, a turned page, a form XObject and an old-style xref.
    const QByteArray body =
        "%PDF-1.4\n"
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /Rotate 90 /Contents 5 0 R /Resources << /XObject << /F 6 0 R >> >> >> "
        "endobj\n"
        "4 0 obj << /Type /Page /Parent 2 0 R /MediaBox [10 10 -50 300.5] /CropBox [0 0 20 20] >> endobj\n"
        "5 0 obj << /Length 31 >> stream\nq 2 0 0 2 0 0 cm /F Do Q 0 0 m\nendstream endobj\n"
        "6 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 10 >> stream\n0 0 5 5 re\nendstream "
        "endobj\n"
        "trailer << /Root 1 0 R /Size 7 >>\n%%EOF\n";
    // The body has no xref table, so a reader has to find the objects by scanning the file. The
    // first page inherits its MediaBox; the second has its own with the x corners in reverse
    // order, 10 and -50, which put right is 60 wide and 290.5 high. The stream lengths 31 and 10
    // match the text and have to be kept in step with it.
    out.emplace_back("handmade-no-xref", body);
    return out;
}

std::vector<std::pair<QString, QByteArray>> profiles()
{
    std::vector<std::pair<QString, QByteArray>> out;
    OptionSet defaults;
    out.emplace_back("defaults", profileDocument(defaults));
    out.emplace_back("distinct", profileDocument(fixtures::distinctOptions()));
    // Written as text and not through profileDocument, so that it can have its own shape: the
    // element name in small and in capital letters, settings spread over several elements, an
    // attribute `other` and an element `x` among them.
    out.emplace_back("hand-written",
                     "<?xml version=\"1.0\"?>\n<sorrelin><hf FileFormat=\"1\" other=\"x\"/><HF dotsperinch=\"MzAw\"/>"
                     "<x pdfpassword=\"\"/><HF resizeto=\"99\"/></sorrelin>\n");
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = QFile::decodeName(argv[1]);

    // Each image kind seeds its decoder and the examination (the first byte picks the kind).
    const struct
    {
        std::vector<std::pair<QString, QByteArray>> files;
        const char *decoder, *ending;
        // This has to agree with the table of names in the examine target, which takes the first
        // byte modulo 4: 0 is TIFF, 1 PDF, 2 JPEG and 3 PNG.
        char kind;
    } images[] = {{tiffs(), "tiffdecode", ".tif", '\0'},
                  {jpegs(), "jpegdecode", ".jpg", '\2'},
                  {pngs(), "pngdecode", ".png", '\3'}};
    for (const auto &image : images)
        for (const auto &[name, bytes] : image.files) {
            // The decoder target gets the file as it stands, since it reads its whole input as one
            // image; only the examine target expects a byte in front.
            put(image.decoder, name + image.ending, bytes);
            // The decoder's name in front keeps seeds apart that share a name, such as "cmyk" of
            // the TIFFs and the JPEGs. The brackets make the inner sum a QString first; without
            // them the character would be added to a char pointer. The kind byte is built by count
            // because TIFF's is zero, which would end a C string.
            put("examine", image.decoder + (u'-' + name), QByteArray(1, image.kind) + bytes);
        }
    const auto pdfFiles = pdfs();
    for (const auto &[name, bytes] : pdfFiles) {
        put("pdfpages", name + ".pdf", bytes);
        put("examine", "pdf-" + name, QByteArray(1, '\1') + bytes);
        // qf: lossless and JPEG at 36 and 72 dpi, and no resolution limit.
        put("qfimages", "jpeg36-" + name, QByteArray(1, '\x01') + bytes);
        // As qfimages reads it, 0x42 has 2 in the low two bits, which picks 72 dpi, and bit 0x40
        // set, which turns JPEG off.
        put("qfimages", "lossless72-" + name, QByteArray(1, '\x42') + bytes);
        // 0x30 has zero in the low bits, so no resolution is set, and 3 in bits 4 and 5, which
        // picks quality 1; bit 0x40 is clear, so JPEG stays on.
        put("qfimages", "none-" + name, QByteArray(1, '\x30') + bytes);
    }
    for (const auto &[name, bytes] : profiles())
        put("settingsprofile", name + ".wbx", bytes);
    // Besides plain ranges these hold reversed and equal ends, missing numbers, stray signs,
    // spaces and letters, page 0, and a number of twenty digits, more than a qint64 can hold.
    const char *const ranges[] = {
        "1",     "1-5", "3-1,7",    "2.7-+4", " 1 - 3 , 5-", "-", "1-2-3", ",,", "0-0", "5-5", "99999999999999999999-1",
        "a-b,c", "1--", "12-10,4-4"};
    int k = 0;
    for (const char *range : ranges) {
        // The first byte picks the page count in the target, so the texts go round its eight
        // counts: range-1, "1-5", meets a document of one page, and range-7, ",,", the largest
        // count. From range-8 on the counts start again at 0, so moving a text in the list also
        // changes its count.
        put("pageranges", QStringLiteral("range-%1").arg(k), QByteArray(1, char(k % 8)) + range);
        ++k;
    }
    std::printf("fuzz_seeds: %d files in %s\n", g_count, qPrintable(g_root));
    return 0;
}
