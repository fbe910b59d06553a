#pragma once

// Image files of every kind the decoders meet, made by the tests through the C libraries.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace sorrelin::imagefixtures {

// One TIFF image. `samples` holds the raw rows as libtiff takes them (contiguous samples,
// rows padded to whole bytes); it is cut into strips or tiles as asked.
struct TiffImage
{
    int width = 16;
    int height = 16;
    int bitsPerSample = 8;
    int samplesPerPixel = 1;
    int photometric = 1;  // PHOTOMETRIC_MINISBLACK
    int compression = 1;  // COMPRESSION_NONE
    int extraSamples = 0; // 2: one unassociated alpha sample
    int fillOrder = 1;
    int tileSize = 0;     // 0: strips
    int rowsPerStrip = 0; // 0: one strip
    float xResolution = 300;
    float yResolution = 300;
    int resolutionUnit = 2;
    std::vector<uint16_t> palette; // 3 x 2^bits entries: reds, greens, blues
    QByteArray samples;
    int orientation = 0;   // 0: no Orientation tag
    QByteArray codedStrip; // when set, the one strip as it is (hand-made coded data), not `samples`
};

// The tests' one TIFF writer: one directory an image, pages of a document when several.
bool writeTiffImages(const QString &path, const std::vector<TiffImage> &images);

// One 8-bit grey image stored as a single strip, written a row at a time, so an image far
// larger than the test's memory is cheap to make: `row(y, bytes)` fills row y.
bool writeStreamedGreyTiff(const QString &path, int width, int height, int compression,
                           const std::function<void(int y, unsigned char *row)> &row);

// A TIFF whose one strip is a whole JPEG stream under the old-style JPEG compression (6),
// as old scanners wrote them; libtiff cannot write these itself.
bool writeOldStyleJpegTiff(const QString &path, int width, int height, const QByteArray &jpeg);

// Bytes per row of packed samples.
int rowBytes(const TiffImage &image);

// Raw JPEG encoding through libjpeg: `pixels` are rows of `components` bytes a pixel in
// `inSpace` (a J_COLOR_SPACE), stored as `jpegSpace`. `exif` goes into an APP1 marker.
struct JpegImage
{
    int width = 16;
    int height = 16;
    int components = 3;
    int inSpace = 2;   // JCS_RGB
    int jpegSpace = 3; // JCS_YCbCr
    bool jfif = true;
    int densityUnit = 1;
    int xDensity = 72;
    int yDensity = 72;
    bool arithmetic = false;
    QByteArray exif;
    QByteArray pixels;
    int quality = 95;
};

// The tests' one JPEG encoder.
QByteArray encodeJpeg(const JpegImage &image);

// An EXIF block ("Exif\0\0" + TIFF) with XResolution, YResolution and ResolutionUnit.
QByteArray exifResolution(double x, double y, int unit, bool bigEndian = false);
// An EXIF block whose IFD0 holds only Orientation, a SHORT.
QByteArray exifOrientation(int orientation, bool bigEndian = false);

// Raw PNG encoding through libpng; rows as libpng takes them.
struct PngImage
{
    int width = 16;
    int height = 16;
    int colourType = 0; // PNG_COLOR_TYPE_GRAY
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> palette; // r, g, b triples
    std::vector<uint8_t> paletteAlpha;
    int transparentGrey = -1;     // tRNS for grey images
    uint32_t xPixelsPerMetre = 0; // 0: no pHYs
    uint32_t yPixelsPerMetre = 0;
    QByteArray rows;
};

QByteArray encodePng(const PngImage &image);
int pngRowBytes(const PngImage &image);

// Replaces the width and height in a PNG's IHDR, with a fresh CRC.
QByteArray withPngSize(QByteArray png, uint32_t width, uint32_t height);
// Replaces the width and height of a baseline JPEG's SOF0.
QByteArray withJpegSize(QByteArray jpeg, uint16_t width, uint16_t height);
// Replaces the width and height entries of a little-endian TIFF's first directory.
QByteArray withTiffSize(QByteArray tiff, uint16_t width, uint16_t height);

} // namespace sorrelin::imagefixtures
