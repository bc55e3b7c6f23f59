// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's error box and the guard every event handler runs through, so that no
// exception ever crosses Qt's own code.

#include "platform/Errors.h"

#include <QString>
#include <exception>
#include <utility>

namespace platform {

// The application title: the caption of the error box and the program's name on the taskbar.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows the error box for a message: critical icon, one OK button, the application title as
// caption, the text by ErrorBoxText. Application-modal: the other windows are disabled until
// it is answered. Returns after it was closed.
void ShowErrorBox(const QString& message);

// Runs a handler; a failure it raises is shown in the error box instead of escaping.
// Returns whether the handler ran to its end.
template <class THandler> bool Guard(THandler&& handler) noexcept {
    try {
        std::forward<THandler>(handler)();
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(ExceptionMessage(e));
    } catch (...) {
        ShowErrorBox(QString());
    }
    return false;
}

} // namespace platform
