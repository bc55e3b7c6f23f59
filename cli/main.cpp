// SPDX-License-Identifier: GPL-3.0-or-later
// pulszonen: the training zones on the command line, for coaches and scripts.

#include "cli/Commands.h"
#include "cli/Drawing.h"
#include "cli/ProcessSetup.h"
#include "platform/Version.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    using namespace cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    TOptions o;
    try {
        o = ParseOptions(args);
    } catch (const EUsageError& e) {
        Complain(std::string(e.what()) + " (mehr mit pulszonen --help)");
        return ExitUsage;
    }
    if (o.Help || o.Version) {
        if (o.Help)
            std::fputs(HelpText(), stdout);
        else
            std::printf("pulszonen %s\n", platform::ProgramVersion);
        // A full disk or a closed pipe is an error here too.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            Complain(std::string("Schreibfehler auf der Standardausgabe: ") + std::strerror(errno));
            return ExitFailed;
        }
        return ExitOk;
    }
    SetUpProcess();
    if (NeedsDrawing(o))
        return RunDrawingPart(argc, argv, o);
    if (o.MaxHr) {
        // A diary's database driver is a plugin, found through the application.
        QCoreApplication app(argc, argv);
        return RunMaxHr(o);
    }
    if (o.DiaryCommand()) {
        // The database drivers are plugins, found through the application.
        QCoreApplication app(argc, argv);
        return RunDiary(o);
    }
    if (!o.Sessions.empty())
        return RunSession(o);
    if (o.WorkoutDir)
        return RunWorkoutSquad(o);
    if (o.Workout)
        return RunWorkout(o);
    if (o.Csv)
        return RunTable(o);
    return RunZones(o);
}
