#pragma once

namespace sorrelin {

// Keeps freed picture-sized blocks in the process. qpdf buffers every stream it writes (a few
// megabytes for a scanned page), and glibc by default maps each such block afresh and hands it
// back at once, so every page of every write costs page faults and zeroing again. Called once
// at the start of a program, before its threads.
void keepfreedmemory();

} // namespace sorrelin
