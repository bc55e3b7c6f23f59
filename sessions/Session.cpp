// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/Session.h"

#include "sessions/FitReader.h"
#include "sessions/Input.h"
#include "sessions/XmlReaders.h"

#include <algorithm>
#include <cctype>

namespace sessions {

namespace {

bool EndsWith(std::string s, std::string_view tail) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s.size() > 3 && s.compare(s.size() - 3, 3, ".gz") == 0)
        s.resize(s.size() - 3);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The format from the first bytes, whatever the file is called; the name only chooses the
// words of a complaint about a file that is none of them.
TFormat ReadAny(TInput& in, const std::string& name, TSessionSink& sink, bool packed) {
    if (!in.Need(1))
        throw ESessionError(FileMessage(name, packed ? "enthält ausgepackt nichts" : "ist leer"));
    in.Need(64);
    const std::uint8_t* p = in.Data();
    const std::size_t n = in.Available();
    if (!packed && n >= 2 && p[0] == 0x1f && p[1] == 0x8b) {
        TGzipSource gzip(in, name);
        TInput unpacked(gzip);
        // The sink learns of a cut from the reader, which knows what it could still use.
        try {
            const TFormat format = ReadAny(unpacked, name, sink, true);
            return format;
        } catch (const ESessionError&) {
            if (gzip.Cut())
                throw ESessionError(FileMessage(name, "ist kein vollständiges gzip-Archiv (es "
                                                      "endet mitten im gepackten Inhalt)"));
            throw;
        }
    }
    if (LooksLikeFit(p, n)) {
        ReadFit(in, name, sink);
        return TFormat::Fit;
    }
    // XML: after a byte-order mark and blanks comes "<"; UTF-16 shows as a zero byte.
    std::size_t i = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n'))
        ++i;
    const bool utf16 =
        n >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE) ||
                   (p[0] == '<' && p[1] == 0) || (p[0] == 0 && p[1] == '<'));
    if ((i < n && p[i] == '<') || utf16)
        return ReadXmlSession(in, name, sink, EndsWith(name, ".tcx"));
    if (EndsWith(name, ".fit"))
        throw ESessionError(FileMessage(
            name, n < 12
                      ? "ist keine gültige FIT-Datei (sie ist kürzer als ein Dateikopf)"
                      : "ist keine gültige FIT-Datei (die Kennung \".FIT\" im Dateikopf fehlt)"));
    throw ESessionError(FileMessage(name, "ist weder FIT noch TCX noch GPX"));
}

} // namespace

const char* FormatName(TFormat format) {
    switch (format) {
    case TFormat::Fit:
        return "FIT";
    case TFormat::Tcx:
        return "TCX";
    case TFormat::Gpx:
        return "GPX";
    }
    return "";
}

TFormat ReadSessionFile(const std::string& path, TSessionSink& sink, const std::string& name,
                        TReadProgress* progress) {
    const std::string& shown = name.empty() ? path : name;
    TFileSource file(path, shown, progress);
    TInput in(file);
    return ReadAny(in, shown, sink, false);
}

TFormat ReadSessionBytes(std::string_view bytes, const std::string& name, TSessionSink& sink) {
    TMemorySource memory(bytes);
    TInput in(memory);
    return ReadAny(in, name, sink, false);
}

} // namespace sessions
