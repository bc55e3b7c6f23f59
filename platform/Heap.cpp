// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Heap.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Blocks up to 16 MiB come from the heap, not from a mapping of their own, and up to
    // 32 MiB of free heap stay in the process; peak memory is unchanged by either.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

} // namespace platform
