#pragma once

#include <cstddef>
#include <optional>

namespace sorrelin::qf {

// The quality (1..100, on the IJG scale every common encoder uses) a JPEG was written at, read
// from its first luminance quantisation table: the lowest quality whose standard table it
// matches exactly, else the nearest by the table's mean scale. Nothing when the data holds no
// such table before its first scan.
std::optional<int> estimatedjpegquality(const unsigned char *data, size_t size);

} // namespace sorrelin::qf
