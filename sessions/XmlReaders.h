// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TCX and GPX session readers, both on QXmlStreamReader fed piece by piece.

#include "sessions/Input.h"
#include "sessions/Session.h"

#include <optional>
#include <string_view>

namespace sessions {

// Reads a TCX or GPX document from in, whichever its root element names; throws
// ESessionError (also for XML of another kind). Returns the format read.
TFormat ReadXmlSession(TInput& in, const std::string& name, TSessionSink& sink, bool nameSaysTcx);

// A time as XML Schema writes it ("2024-05-01T07:30:00Z", fractions and offsets allowed;
// none means UTC), in milliseconds since 1970; nothing when it is not such a time.
std::optional<std::int64_t> ParseXmlTime(std::string_view text);

} // namespace sessions
