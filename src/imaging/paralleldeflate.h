#pragma once

// Flate compression of large buffers on several cores, still as one zlib stream.

#include <QByteArray>

#include <cstddef>

namespace sorrelin::paralleldeflate {

// Inputs longer than one chunk are cut into chunks of this many bytes.
constexpr size_t defaultChunkSize = size_t(1) << 20;

// The zlib data (what /FlateDecode reads) of `size` bytes at `data`. An input of one chunk or
// less is deflated by libdeflate at `level` on the calling thread as one piece; a longer one is
// cut into chunks of `chunkSize` bytes deflated independently by ISA-L's igzip on a small pool
// shared by all callers (the calling thread helps), then joined into one stream that any
// inflater reads: every chunk but the last ends with a full flush (byte-aligned, not final).
// Throws std::runtime_error when memory runs out or the input is too large.
QByteArray zlibcompress(const void *data, size_t size, int level, size_t chunkSize = defaultChunkSize);

} // namespace sorrelin::paralleldeflate
