// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one failure the diary raises for anything its database does wrong: a file that is no
// diary, a newer schema, a server that went away, a statement the engine refused.

#include "platform/Errors.h"

namespace diary {

// The message is German, complete and ends in its full stop.
class EDiaryError : public platform::EAppError {
public:
    using platform::EAppError::EAppError;
};

} // namespace diary
