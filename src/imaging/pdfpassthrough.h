#pragma once

// Private helper of the PDF writer: image data a picture carries from its file, written as it is.

#include "imaging/pdfimagestreams.h"

namespace sorrelin::pdfimagestreams {

// When `picture` carries JPEG data a reader decodes to its pixels or a PNG file's zlib stream,
// writes that into `out`, finished, fills `encoding` and says true: DCTDecode, or FlateDecode
// with PNG's predictors (/Predictor 15). Never asks for the pixels.
bool encodepassthrough(const Picture &picture, Pipeline &out, ImageEncoding &encoding);

// The DecodeParms of 8-bit rows of `columns` pixels of `colours` components filtered by PNG's
// predictors, each row with its own (/Predictor 15).
QPDFObjectHandle pngpredictorparms(int colours, int columns);

} // namespace sorrelin::pdfimagestreams
