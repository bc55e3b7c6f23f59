// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands that draw (charts, pages, the season) live in a part of their own, loaded
// only when one of them runs: Qt Gui and everything behind it take the companion about as
// long to load as a whole import of a folder it knows already takes otherwise.

#include "cli/Options.h"

namespace cli {

// Whether main's command for o is one that draws, in main's order of precedence.
bool NeedsDrawing(const TOptions& o);

// Runs a command that draws, after SetUpProcess(); argc and argv as main got them.
int RunDrawingCommand(int argc, char** argv, const TOptions& o);

// Loads the drawing part and runs o's command there; says in German why it cannot.
int RunDrawingPart(int argc, char** argv, const TOptions& o);

} // namespace cli

// The drawing part's entry, found by name: parses argv again and sets up the process for
// its own copy of what it uses, then runs the command.
extern "C" int VzPulszonenDrawing(int argc, char** argv);
