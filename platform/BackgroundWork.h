// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work that may wait on another program (a print spooler) done off the GUI thread, so that
// the windows go on drawing and answering while it waits.

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

namespace platform {

// Runs work on a thread of its own and returns when it is done, handling the GUI's events
// meanwhile. Should it take longer than a moment, a modal window over parent shows label and
// a cancel button; cancelling turns the flag work is given true (work is expected to stop
// soon after). What work throws is thrown again here, on the calling thread.
// With percent, the window shows how far the work is (0 to 100, asked for a few times a
// second on the calling thread) instead of a busy bar.
void RunInBackground(QWidget* parent, const QString& label,
                     const std::function<void(const std::atomic<bool>& cancel)>& work,
                     const std::function<int()>& percent = {});

} // namespace platform
