#pragma once

#include <string>

namespace sorrelin::qf {

// Where the scaling module is, for code that runs outside the qf program (tests, fuzzing);
// before the first scaling only.
void setscalemodulepath(const std::string &path);

// Scales 8-bit pixels (`components` bytes a pixel, rows unpadded) into `out`, smoothly or by
// nearest pixel, through the scaling module beside the qf program. False when the module
// cannot be loaded or the scaling fails.
bool scalepixels(const unsigned char *pixels, int width, int height, int components, unsigned char *out, int outWidth,
                 int outHeight, bool smooth);

} // namespace sorrelin::qf
