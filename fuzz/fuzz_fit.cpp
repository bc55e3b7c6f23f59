// SPDX-License-Identifier: GPL-3.0-or-later
// The FIT reader. Half of the inputs are taken as they are; the other half as the data of a
// file with a good header and CRC, so that the fuzzer reaches the messages.
#include "fuzz/SessionFuzz.h"
#include "sessions/FitProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        std::string file(14, '\0');
        file[0] = 14;
        file[1] = 0x20;
        const auto n = std::uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i)
            file[std::size_t(4 + i)] = char(n >> (8 * i));
        file.replace(8, 4, ".FIT");
        const auto crc = [](const std::string& s) {
            return sessions::fit::Crc(0, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        };
        const std::uint16_t h = crc(file.substr(0, 12));
        file[12] = char(h & 0xFF);
        file[13] = char(h >> 8);
        file += bytes;
        const std::uint16_t c = crc(file);
        file += char(c & 0xFF);
        file += char(c >> 8);
        bytes = file;
    }
    fuzzsessions::ReadAndCheck(bytes, "fuzz.fit");
    return 0;
}
