#pragma once

#include "imaging/imageheader.h"
#include "imaging/picture.h"
#include "imaging/tiffreader.h"
#include "system/result.h"

#include <QString>

namespace sorrelin {

// The resolution of a TIFF image in dots per inch per axis: centimetres count 2.54 times,
// a missing axis takes the other's value, and a file without a unit keeps only the ratio
// (72 dpi vertically). 0 on both axes when the file gives no usable resolution.
void tiffresolution(const TiffImageInfo &info, double &xdpi, double &ydpi);

// Decodes single images of one TIFF file; a multi-page file stays open between pages.
// 1-bit bilevel images (uncompressed, G3, G4, PackBits, ...) become Mono, also when stored
// MINISWHITE; grey 2 to 16 bits becomes Grey; palette, RGB, CMYK, YCbCr, old-style JPEG,
// CIE L*a*b* and the rest libtiff's RGBA reader knows become Rgb. Alpha is composed onto
// white. The pixels keep the stored order, with the Orientation tag as the picture's
// orientation(). Images beyond the pixel limit are refused before anything is allocated, and so
// are those whose uncompressed, PackBits, LZW or Deflate data is too short to hold their pixels.
class TiffDecoder
{
public:
    // False when libtiff cannot open the file or it holds no image.
    bool open(const QString &path);
    const QString &path() const { return m_path; }
    int pageCount() const { return m_reader.imageCount(); }

    // Page `page`, from 1.
    Result<Picture> decode(qint64 page);
    Result<ImageHeader> header(qint64 page);

    // What went wrong when open() failed.
    QString openError() const { return m_openError; }
    // The most bytes the last decode() held for pixels at once: its picture's rows, reserved as
    // they decode, and a strip, tile or band buffer. A file that claims more than its data
    // gives fails before it costs that claim.
    qint64 reservedBytes() const { return m_reservedBytes; }

private:
    // The structure of page `page`, or why it cannot be read.
    Result<TiffImageInfo> directory(qint64 page);

    QString m_path;
    QString m_openError;
    TiffReader m_reader;
    qint64 m_reservedBytes = 0;
};

// One page (from 1) of the TIFF file at `path`.
Result<Picture> decodetiff(const QString &path, qint64 page);
Result<ImageHeader> tiffheader(const QString &path, qint64 page);

} // namespace sorrelin
