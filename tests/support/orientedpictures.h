#pragma once

// Pictures with a clear "up", and what a camera held sideways or upside down stores for them
// with each EXIF/TIFF orientation (1 to 8).

#include <QByteArray>
#include <QImage>

#include <string>

namespace sorrelin::fixtures {

// RGB888 in four quadrants: red top left, green top right, blue bottom left, yellow bottom right.
QImage quadrants(int width, int height);

// The stored pixels whose `orientation` shows `upright`, mapped pixel by pixel from the
// orientation's definition (which visual side the stored first row and first column are).
QImage storedfororientation(const QImage &upright, int orientation);

// A phone-style JPEG of `upright`: the stored pixels for `orientation`, EXIF and no JFIF
// header (72 dpi), through the tests' one JPEG encoder.
QByteArray orientedJpeg(const QImage &upright, int orientation, bool bigEndian = false);

} // namespace sorrelin::fixtures

namespace sorrelin::checks {

// The colours at the middle of the four quadrants (top left, top right, bottom left, bottom
// right), each a letter: R red, G green, B blue, Y yellow, K black, W white, ? anything else.
// Coarse on purpose: JPEG loss and smoothing do not change them.
std::string quadrantcolours(const QImage &image);

// quadrantcolours of quadrants().
inline const std::string kUprightQuadrants = "RGBY";

} // namespace sorrelin::checks
