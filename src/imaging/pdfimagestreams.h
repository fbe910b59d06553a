#pragma once

// Private helper of the PDF writer: the image data of a page made from a picture.

#include "imaging/picture.h"

#include <QByteArray>
#include <QImage>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>

namespace sorrelin::pdfimagestreams {

struct ImageEncoding
{
    std::string filter;           // "/FlateDecode", "/CCITTFaxDecode" or "/DCTDecode"
    QPDFObjectHandle decodeParms; // null when the filter takes none
    std::string colourSpace;      // "/DeviceGray" or "/DeviceRGB"
    int bitsPerComponent = 8;
};

// Writes the image data of `picture` into `out`, finished, and says how it is encoded:
// a picture with usable JPEG data embeds it as it is (DCTDecode); Mono is 1 bit per pixel,
// CCITT G4 or Flate, whichever is smaller; Grey and Rgb are 8 bits per component, Flate.
// Throws std::runtime_error when the picture is null or `out` fails.
ImageEncoding encodeimage(const Picture &picture, Pipeline &out);

// Whether `jpeg` is a JPEG a PDF reader decodes to exactly a picture of `size` with
// `components` components: 8-bit baseline, extended or progressive Huffman coding.
bool jpegembeddable(const QByteArray &jpeg, QSize size, int components);

// The CCITT group 4 data (0 bits white, as fax has it) of a 1-bit image whose colour 0 is
// black, through libtiff's codec; empty on failure.
QByteArray ccittg4(const QImage &mono);

} // namespace sorrelin::pdfimagestreams
