// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the process keeps memory it has freed.

namespace platform {

// Keeps freed memory in the process for the next allocation instead of handing it back to
// the system at once. Every PDF deflates each of its streams with a fresh zlib state of about
// a quarter of a megabyte, through buffers of 16 MiB; the C library would map such blocks
// anew for each stream and give them back on their release, and every page of them would
// fault in again. A program that
// writes page after page calls this once at its start. Does nothing where the C library has
// no such settings.
void KeepFreedMemoryForReuse();

} // namespace platform
