// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/Formats.h"

#include <algorithm>
#include <cctype>

namespace sessions {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Upper(const char* s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

} // namespace

bool IsSessionFileName(std::string_view name) {
    std::string n = Lower(name);
    if (EndsWith(n, ".gz"))
        n.resize(n.size() - 3);
    return std::any_of(SessionFormats.begin(), SessionFormats.end(),
                       [&](const TSessionFormat& f) { return EndsWith(n, f.Suffix); });
}

std::string SessionFilePatterns() {
    std::string patterns;
    const auto add = [&](const std::string& p) { patterns += (patterns.empty() ? "*" : " *") + p; };
    for (const bool packed : {false, true})
        for (const TSessionFormat& f : SessionFormats)
            add(f.Suffix + std::string(packed ? ".gz" : ""));
    for (const bool packed : {false, true})
        for (const TSessionFormat& f : SessionFormats)
            add(Upper(f.Suffix) + (packed ? ".GZ" : ""));
    return patterns;
}

std::string SessionFormatsText() {
    std::string names, packed;
    for (std::size_t i = 0; i < SessionFormats.size(); ++i) {
        const TSessionFormat& f = SessionFormats[i];
        names += (i == 0                           ? ""
                  : i + 1 == SessionFormats.size() ? " oder "
                                                   : ", ") +
                 std::string(f.Name);
        packed += (i == 0 ? "" : ", ") + std::string(f.Suffix) + ".gz";
    }
    return names + " (auch mit gzip gepackt: " + packed + ")";
}

} // namespace sessions
