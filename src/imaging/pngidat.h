#pragma once

#include <QByteArray>
#include <QString>

namespace sorrelin {

// The image data of the PNG file at `path`: its IDAT chunks joined, one zlib stream of rows
// filtered by PNG's predictors, as a PDF's Flate filter with /Predictor 15 reads it. Empty
// when the file cannot be read or has no IDAT chunk. The caller has decoded the file already.
QByteArray pngimagedata(const QString &path);

} // namespace sorrelin
