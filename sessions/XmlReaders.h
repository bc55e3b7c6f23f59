// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TCX and GPX session readers, both on QXmlStreamReader fed piece by piece.

#include "sessions/Input.h"
#include "sessions/Session.h"

#include <optional>
#include <string_view>

namespace sessions {

// Bounds that keep a hostile document from taking memory or time: no single text, comment
// or tag longer than MaxXmlTokenBytes, no value of a point longer than MaxXmlValueChars, no
// element deeper than MaxXmlDepth.
constexpr std::size_t MaxXmlTokenBytes = std::size_t{4} << 20;
constexpr int MaxXmlValueChars = 4096;
constexpr int MaxXmlDepth = 256;

// Reads a TCX or GPX document from in, whichever its root element names; throws
// ESessionError (also for XML of another kind). A document that breaks off after its first
// point hands on what came before and tells the sink it was cut. Returns the format read.
TFormat ReadXmlSession(TInput& in, const std::string& name, TSessionSink& sink, bool nameSaysTcx);

// A time as XML Schema writes it ("2024-05-01T07:30:00Z", fractions and offsets allowed;
// none means UTC), in milliseconds since 1970; nothing when it is not such a time.
std::optional<std::int64_t> ParseXmlTime(std::string_view text);

} // namespace sessions
