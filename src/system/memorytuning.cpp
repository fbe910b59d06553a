/*
 * Sets glibc malloc's mapping threshold to 32 MiB, its trimming threshold to 256 MiB.
 */
#include "system/memorytuning.h"

#include <malloc.h>

namespace sorrelin {

void keepfreedmemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace sorrelin
