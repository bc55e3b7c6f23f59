// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The FIT session reader: records, timer events and the sport, streamed to a sink.

#include "sessions/Input.h"
#include "sessions/Session.h"

namespace sessions {

// Reads one FIT file, or several chained one after the other, from in. Throws
// ESessionError naming the file by name.
void ReadFit(TInput& in, const std::string& name, TSessionSink& sink);

// Whether the first bytes look like a FIT file header (".FIT" at bytes 8 to 11).
bool LooksLikeFit(const std::uint8_t* bytes, std::size_t n);

} // namespace sessions
