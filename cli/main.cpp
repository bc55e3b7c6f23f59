// SPDX-License-Identifier: GPL-3.0-or-later
// pulszonen: the training zones on the command line, for coaches and scripts.

#include "cli/Commands.h"
#include "platform/Files.h"
#include "platform/Heap.h"
#include "platform/Version.h"

#include <QGuiApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
// The offscreen platform notes a missing runtime directory on every start; a command-line
// user has nothing to do about it. Nor about the database driver failing to free a statement
// on a server connection that was lost: the diary says so in German once, and what it left.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("QStandardPaths:")) ||
                                 message.startsWith(QLatin1String("Unable to free statement:"))))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
// An interrupt ends the companion as it would without a handler, but first removes the
// half-made file of the write in progress and says that nothing was written.
extern "C" void EndOnSignal(int signal) {
    static const char removed[] = "pulszonen: abgebrochen, die Datei wurde nicht geschrieben\n";
    static const char stopped[] = "pulszonen: abgebrochen\n";
    const bool pending = platform::RemovePendingTemporary();
    const ssize_t n = pending ? ::write(STDERR_FILENO, removed, sizeof removed - 1)
                              : ::write(STDERR_FILENO, stopped, sizeof stopped - 1);
    (void)n;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void RemoveHalfFilesOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
}
} // namespace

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
    // First of all, before any command can leave a file behind.
    RemoveHalfFilesOnInterrupt();
    qInstallMessageHandler(QuietMessages);
    platform::KeepFreedMemoryForReuse();
    const auto makeApplication = [&] {
        // Drawing needs no screen: without a platform chosen, take the offscreen one.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    };
    if (o.Season || o.SeasonDir) {
        // Pages are drawn, and the database drivers are plugins found through it.
        const auto app = makeApplication();
        return RunSeason(o);
    }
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
    if (o.ReportDir)
        return RunSquad(o, makeApplication);
    if (!o.Sessions.empty() && !o.Report)
        return RunSession(o);
    if (o.WorkoutDir)
        return RunWorkoutSquad(o);
    if (o.Workout)
        return RunWorkout(o);
    std::unique_ptr<QGuiApplication> app;
    if (o.Chart || o.Report || o.Overview)
        app = makeApplication();
    if (o.Overview)
        return RunOverview(o);
    if (o.Report)
        return RunReport(o);
    if (o.Chart)
        return RunChart(o);
    if (o.Csv)
        return RunTable(o);
    return RunZones(o);
}
