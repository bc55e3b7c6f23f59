// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the process keeps memory it has freed.

namespace platform {

// Keeps freed memory in the process for the next allocation instead of handing it back to
// the system at once. Every PDF deflates each of its streams with a fresh zlib state of about
// a quarter of a megabyte, through buffers of 16 MiB; reading a recording takes and frees
// about half a megabyte. The C library would map such blocks anew, or grow and shrink its
// heap, for each stream and each file, and every page would fault in again: reading 1,000
// one-hour files took five times as long. Both programs call this once at their start.
// Does nothing where the C library has no such settings.
void KeepFreedMemoryForReuse();

} // namespace platform
