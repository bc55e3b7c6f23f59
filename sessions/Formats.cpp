// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/Formats.h"

#include <algorithm>
#include <cctype>

namespace sessions {

namespace {

// Casting each byte to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// An empty tail always matches; a tail longer than s never does.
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

// The name is lowercased and one trailing ".gz" removed before the suffix test, so "RUN.FIT.GZ" is
// tested as "run.fit"; a format suffix holding capitals can therefore never match.
bool IsSessionFileName(std::string_view name) {
    std::string n = Lower(name);
    if (EndsWith(n, ".gz"))
        n.resize(n.size() - 3);
    return std::any_of(SessionFormats.begin(), SessionFormats.end(),
                       [&](const TSessionFormat& f) { return EndsWith(n, f.Suffix); });
}

// Patterns are space-separated, lowercase plain, lowercase packed, then the same in capitals; with
// one suffix ".fit" this gives "*.fit *.fit.gz *.FIT *.FIT.GZ". Mixed-case names are not covered.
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

// Names joined as a list: one gives "A", two "A oder B", three "A, B oder C"; no formats give an
// empty string.
std::string SessionFormatNames() {
    std::string names;
    for (std::size_t i = 0; i < SessionFormats.size(); ++i)
        names += (i == 0                           ? ""
                  : i + 1 == SessionFormats.size() ? " oder "
                                                   : ", ") +
                 std::string(SessionFormats[i].Name);
    return names;
}

// Each suffix gets ".gz", with the separator only between entries.
std::string PackedSessionSuffixes(std::string_view separator) {
    std::string packed;
    for (const TSessionFormat& f : SessionFormats)
        packed += (packed.empty() ? "" : std::string(separator)) + f.Suffix + ".gz";
    return packed;
}

std::string SessionFormatsText() {
    return SessionFormatNames() + " (auch mit gzip gepackt: " + PackedSessionSuffixes(", ") + ")";
}

} // namespace sessions
