// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the drawing part, which the companion loads for the commands that draw.
#include "cli/Commands.h"
#include "cli/Drawing.h"
#include "cli/ProcessSetup.h"

extern "C" __attribute__((visibility("default"))) int VzPulszonenDrawing(int argc, char** argv) {
    using namespace cli;
    TOptions o;
    try {
        o = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EUsageError& e) {
        Complain(std::string(e.what()) + " (mehr mit pulszonen --help)");
        return ExitUsage;
    }
    // This part has its own copy of the half-made file's record: its handlers take over.
    SetUpProcess();
    return RunDrawingCommand(argc, argv, o);
}
