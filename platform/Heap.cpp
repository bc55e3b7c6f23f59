// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Heap.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Blocks below 32 MiB (the most glibc allows here) come from the heap, not from a mapping
    // of their own: the PDF engine takes a 16 MiB buffer for each page it deflates. Up to
    // 64 MiB of free heap stay in the process; only what was touched counts as resident, so
    // a squad overview's peak grows by a few megabytes, whatever the squad's size.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace platform
