// pulszonen: the training zones on the command line, for coaches and scripts.

#include "Commands.h"

#include <QCoreApplication>
#include <cstdio>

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
    if (o.Help) {
        std::fputs(HelpText(), stdout);
        return ExitOk;
    }
    if (o.Version) {
        std::printf("pulszonen %s\n", VZ_VERSION);
        return ExitOk;
    }
    if (o.Csv)
        return RunTable(o);
    return RunZones(o);
}
