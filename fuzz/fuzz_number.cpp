// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-number text rule against a plain reference written another way: a pattern for the
// accepted shapes and the standard library's conversion for the value.

#include "platform/TextRules.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace {

std::optional<std::int32_t> Reference(const std::string& s) {
    static const std::regex shape(R"(^ *([+-]?)(\$|0[xX]|[xX])?([0-9A-Fa-f]+)$)");
    std::smatch m;
    if (!std::regex_match(s, m, shape))
        return std::nullopt;
    const bool negative = m[1] == "-";
    const bool hex = m[2].matched;
    const std::string digits = m[3];
    if (!hex && digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::string significant =
        digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.size() > (hex ? 8u : 10u))
        return std::nullopt;
    const unsigned long long v =
        significant.empty() ? 0 : std::stoull(significant, nullptr, hex ? 16 : 10);
    if (hex) {
        const auto bits = static_cast<std::uint32_t>(v);
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    const long long signedValue = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(signedValue);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Latin-1 keeps one character per byte, so the reference sees the same text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto ours = platform::TryStrToInt(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    const auto ref = Reference(text);
    if (ours != ref)
        std::abort();
    // The byte reader for tables sees the same bytes as UTF-8 and must agree with the
    // character reader on them.
    const auto bytes = platform::TryUtf8ToInt(text);
    const auto chars =
        platform::TryStrToInt(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (bytes != chars)
        std::abort();
    return 0;
}
