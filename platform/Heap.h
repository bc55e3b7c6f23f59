// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the process keeps memory it has freed.

namespace platform {

// Keeps freed memory in the process for the next allocation instead of handing it back to
// the system at once. Every PDF deflates each of its streams with a fresh zlib state of about
// a quarter of a megabyte; the C library would map such a block anew for each stream and
// give it back on its release, and every page of it would fault in again. A program that
// writes page after page calls this once at its start. Does nothing where the C library has
// no such settings.
void KeepFreedMemoryForReuse();

} // namespace platform
