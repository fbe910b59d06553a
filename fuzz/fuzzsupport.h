#pragma once

// What every fuzz target shares: a private scratch folder for inputs that the code under test
// reads by path, and quiet Qt messages.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace sorrelin::fuzz {

// Pictures larger than this are not decoded by the targets: the decoders' own limit
// (kMaxPixels) would take a gigabyte or more a picture, beyond the fuzzers' memory limit.
// Their headers are still read.
constexpr qint64 kMaxFuzzPixels = qint64(1) << 22;

// The private folder (0700, under $TMPDIR), made on first use and removed at exit.
const QString &scratchfolder();

// Writes `size` bytes into the scratch file `name` and returns its path.
QString writeinput(const QString &name, const uint8_t *data, size_t size);

// The scratch path for `name`, without writing anything.
QString scratchpath(const QString &name);

} // namespace sorrelin::fuzz
