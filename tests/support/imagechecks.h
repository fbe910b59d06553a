#pragma once

// Pixel comparisons of rendered or extracted pictures.

#include <QImage>

namespace sorrelin::checks {

// Whether the two images hold the same grey values (1-bit and 8-bit grey compared as grey).
bool samegrey(const QImage &a, const QImage &b);
bool samergb(const QImage &a, const QImage &b);

// The pixels of 1-bit `mono` (colour 0 black) that `rendered`, drawn at `scale` pixels a
// picture pixel, shows in the other colour at the pixel's centre; -1 when the sizes differ.
int wrongMonoPixels(const QImage &mono, const QImage &rendered, int scale);

// A pixel clearly red, or exactly white.
bool isred(const QImage &image, int x, int y);
bool iswhite(const QImage &image, int x, int y);

} // namespace sorrelin::checks
