// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the companion sets up before any command runs: messages it keeps quiet, and an
// interrupt that removes the half-made file of a write in progress.

namespace cli {

// Installs the message handler and the handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT.
void SetUpProcess();

} // namespace cli
