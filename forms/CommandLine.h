// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's own command line: --help and --version are answered in the terminal;
// every other argument is left to Qt (-platform, -style, ...).

#include <QStringList>
#include <optional>

namespace forms {

// The German help text for --help.
QString HelpText();

// Answers --help or --version on standard output and gives the exit status (1 when the
// answer could not be written); nothing when the windows should start. Needs no
// application object, so it works without a display.
std::optional<int> AnswerCommandLine(const QStringList& arguments);

} // namespace forms
