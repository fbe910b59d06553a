#pragma once

// PDFs with image XObjects, made by the tests of the PDF finishing tools and of qf.

#include <QByteArray>
#include <QString>

namespace sorrelin::fixtures {

enum class ImageFilter { Flate, Dct, None }; // None: the file has no filtered stream at all

struct ImagePdfOptions
{
    int pages = 1;
    double pageWidth = 612; // points; the image fills the page
    double pageHeight = 792;
    int imageWidth = 1275; // pixels: 150 dpi across a Letter page
    int imageHeight = 1650;
    int components = 3;       // 1 grey, 3 RGB
    int bitsPerComponent = 8; // 8, or 1 for a black-and-white image (Flate only)
    ImageFilter filter = ImageFilter::Flate;
    int jpegQuality = 95;
    bool softMask = false; // give the image a grey /SMask
    bool indexed = false;  // an /Indexed colour space over RGB (8-bit samples)
    bool flat = false;     // one shade of grey over the whole image instead of a photo-like picture
    QString userPassword;  // non-empty: an open password is needed
    QString ownerPassword;
    bool allowPrint = true;
    bool allowCopy = true;
    QString title, author, subject, keywords;
};

// A photo-like picture (smooth gradients with a little seeded noise) as rows of bytes.
QByteArray photoPixels(int width, int height, int components, unsigned seed = 12345);
// Those rows as a baseline JFIF JPEG (4:2:0 for colour), through the one JPEG encoder.
QByteArray encodeJpeg(const QByteArray &pixels, int width, int height, int components, int quality);

// Half-inch pages each filled by 50 x 50 pixels of one grey (100 dpi), every stream unfiltered:
// the Flate coding a writer gives such an image is far smaller than any JPEG of it.
ImagePdfOptions tinyFlatGreyPages(int pages);

// Writes a PDF whose pages each show one image over the whole page and the text "Page N".
bool writeImagePdf(const QString &path, const ImagePdfOptions &options = ImagePdfOptions());

} // namespace sorrelin::fixtures
