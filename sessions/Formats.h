// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session file formats in one table: their names, the suffixes files carry (each also
// packed with gzip), how the content is recognised and which reader reads them. The open
// dialog's filter, the drop check, the companion's help and the diary's file matching are
// all made from it.

#include "sessions/Session.h"

#include <array>
#include <string>
#include <string_view>

namespace sessions {

struct TSessionFormat {
    TFormat Format;
    const char* Name;       // "FIT"
    const char* Suffix;     // ".fit"; also read packed as ".fit.gz"
    const char* Recognised; // how the content is told, whatever the name
};

inline constexpr std::array<TSessionFormat, 3> SessionFormats{{
    {TFormat::Fit, "FIT", ".fit", "\".FIT\" in Byte 8 bis 11 des Dateikopfs"},
    {TFormat::Tcx, "TCX", ".tcx", "XML mit dem Wurzelelement <TrainingCenterDatabase>"},
    {TFormat::Gpx, "GPX", ".gpx", "XML mit dem Wurzelelement <gpx>"},
}};

// Whether a file's name has the suffix of a session format, packed or not, in any case.
bool IsSessionFileName(std::string_view name);
// The suffixes as a file dialog's patterns: "*.fit *.tcx *.gpx *.fit.gz ... *.FIT ...".
std::string SessionFilePatterns();
// The formats' names as in a sentence: "FIT, TCX oder GPX".
std::string SessionFormatNames();
// The suffixes packed with gzip, joined by separator: ".fit.gz, .tcx.gz, .gpx.gz" for ", ".
std::string PackedSessionSuffixes(std::string_view separator);
// "FIT, TCX oder GPX (auch mit gzip gepackt: .fit.gz, .tcx.gz, .gpx.gz)".
std::string SessionFormatsText();

} // namespace sessions
