// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"
#include "cli/Drawing.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace cli {

// The order matters: a season always draws, while --max-hr and the diary commands never do, even
// together with drawing options. --report-dir draws, --session without --report and the workout
// options do not, and the rest depends on --chart, --report or --overview.
bool NeedsDrawing(const TOptions& o) {
    if (o.Season || o.SeasonDir)
        return true;
    if (o.MaxHr || o.DiaryCommand())
        return false;
    if (o.ReportDir)
        return true;
    if (!o.Sessions.empty() && !o.Report)
        return false;
    if (o.WorkoutDir || o.Workout)
        return false;
    return o.Chart || o.Report || o.Overview;
}

#if defined(VZ_DRAWING_MODULE)

namespace {

// The folder of the running program, with a slash at its end.
std::string ProgramFolder() {
    // readlink writes no terminating zero and truncates silently. A result that fills the whole
    // buffer is therefore retried with double the size, up to just past 1 MiB. Failure gives an
    // empty folder, which leaves the paths relative to the working folder.
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (std::size_t(n) < buffer.size()) {
            std::string path(buffer.data(), std::size_t(n));
            return path.substr(0, path.rfind('/') + 1);
        }
        if (buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

int RunDrawingPart(int argc, char** argv, const TOptions&) {
    // Beside the program where it was built, else where the package puts it.
    const std::string folder = ProgramFolder();
    std::string why;
    // Only the first candidate that exists is tried. A load failure or a missing entry stops the
    // search instead of falling back to the next candidate.
    for (const char* relative : {VZ_DRAWING_MODULE, VZ_DRAWING_INSTALLED}) {
        const std::string path = folder + relative;
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        // RTLD_LOCAL keeps the part's symbols out of the global namespace.
        void* part = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!part) {
            const char* e = ::dlerror();
            why = e ? e : path;
            break;
        }
        using TEntry = int (*)(int, char**);
        if (const auto entry = reinterpret_cast<TEntry>(::dlsym(part, "VzPulszonenDrawing")))
            return entry(argc, argv);
        why = path + ": kein Einstieg";
        break;
    }
    // Reached with no reason only when neither candidate exists, so the installed path is named as
    // missing.
    if (why.empty())
        why = folder + VZ_DRAWING_INSTALLED + " fehlt";
    Complain("der Teil für Diagramme und Seiten lässt sich nicht laden (" + why +
             "); bitte das Programm neu installieren");
    return ExitFailed;
}

#else

// Without a separate part, the drawing code is linked in and runs directly.
int RunDrawingPart(int argc, char** argv, const TOptions& o) {
    return RunDrawingCommand(argc, argv, o);
}

#endif

} // namespace cli
