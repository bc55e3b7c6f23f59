// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProcessSetup.h"

#include "platform/Files.h"
#include "platform/Heap.h"

#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace cli {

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

void SetUpProcess() {
    // First of all, before any command can leave a file behind.
    RemoveHalfFilesOnInterrupt();
    qInstallMessageHandler(QuietMessages);
    platform::KeepFreedMemoryForReuse();
}

} // namespace cli
