// SPDX-License-Identifier: GPL-3.0-or-later
// The FIT reader. A third of the inputs are taken as they are; a third as the data of a
// file with a good header and CRC, so that the fuzzer reaches the messages; a third as the
// recipe of definitions of 0 to 255 fields, of any sizes and types, naming the fields the
// reader plans for again and again, on any local type, each followed by its data.
#include "fuzz/SessionFuzz.h"
#include "sessions/FitProfile.h"

namespace {

std::string Wrapped(const std::string& data) {
    std::string file(14, '\0');
    file[0] = 14;
    file[1] = 0x20;
    const auto n = std::uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        file[std::size_t(4 + i)] = char(n >> (8 * i));
    file.replace(8, 4, ".FIT");
    const auto crc = [](const std::string& s) {
        return sessions::fit::Crc(0, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    const std::uint16_t h = crc(file.substr(0, 12));
    file[12] = char(h & 0xFF);
    file[13] = char(h >> 8);
    file += data;
    const std::uint16_t c = crc(file);
    file += char(c & 0xFF);
    file += char(c >> 8);
    return file;
}

// Each recipe step: local type and message (record, event, session, hr, lap, workout step
// or other), a field count, then per field one byte choosing a field number the reader
// knows (or any), a size and a base type; then two data messages of that definition from
// the following bytes.
std::string FromRecipe(const std::uint8_t* p, std::size_t n) {
    static const std::uint16_t mesgs[] = {20, 21, 18, 132, 0, 7, 19, 27};
    static const std::uint8_t nums[] = {253, 3, 5, 6, 73, 0, 1, 2, 9, 10, 4, 7, 8, 71, 254};
    static const std::uint8_t types[] = {0x00, 0x01, 0x02, 0x83, 0x84, 0x85, 0x86, 0x07, 0x88,
                                         0x89, 0x0A, 0x8B, 0x8C, 0x0D, 0x8E, 0x8F, 0x90, 0x55};
    std::string data;
    std::size_t i = 0;
    const auto next = [&]() -> std::uint8_t { return i < n ? p[i++] : 0; };
    while (i < n) {
        const std::uint8_t head = next();
        const std::uint8_t local = head & 0x0F;
        const std::uint16_t mesg = mesgs[(head >> 4) % std::size(mesgs)];
        const std::uint8_t count = next();
        const bool big = count & 1;
        data += char(0x40 | local);
        data += '\0';
        data += char(big ? 1 : 0);
        data += char(big ? mesg >> 8 : mesg & 0xFF);
        data += char(big ? mesg & 0xFF : mesg >> 8);
        data += char(count);
        std::size_t size = 0;
        const std::uint8_t pick = next(), sizes = next();
        for (unsigned f = 0; f < count; ++f) {
            const std::uint8_t num = nums[(pick + f * 7) % std::size(nums)];
            const std::uint8_t fsize = std::uint8_t(1 + (sizes + f * 3) % 12);
            const std::uint8_t type = types[(pick ^ f) % std::size(types)];
            data += char(num);
            data += char(fsize);
            data += char(type);
            size += fsize;
        }
        for (int m = 0; m < 2; ++m) {
            data += char(local);
            for (std::size_t k = 0; k < size; ++k)
                data += char(next() ^ std::uint8_t(k));
        }
    }
    return Wrapped(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 1:
        bytes = Wrapped(bytes);
        break;
    case 2:
        bytes = FromRecipe(data + 1, size - 1);
        break;
    default:
        break;
    }
    fuzzsessions::ReadAndCheck(bytes, "fuzz.fit");
    return 0;
}
