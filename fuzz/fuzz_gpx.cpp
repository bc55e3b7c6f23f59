// SPDX-License-Identifier: GPL-3.0-or-later
// The GPX reader: inputs that do not start as XML are put inside a document's track.
#include "fuzz/SessionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.empty() || bytes[0] != '<' || bytes.rfind("<?", 0) != 0)
        bytes = R"(<?xml version="1.0"?><gpx version="1.1"><trk><trkseg>)" + bytes;
    fuzzsessions::ReadAndCheck(bytes, "fuzz.gpx");
    return 0;
}
