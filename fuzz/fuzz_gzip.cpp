// SPDX-License-Identifier: GPL-3.0-or-later
// Unpacking gzip on the way: inputs are given a gzip header, so that the inflater sees them.
#include "fuzz/SessionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.rfind("\x1f\x8b", 0) != 0)
        bytes = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + bytes;
    fuzzsessions::ReadAndCheck(bytes, "fuzz.gz");
    return 0;
}
