// SPDX-License-Identifier: GPL-3.0-or-later
// Reading recorded sessions, each figure beside one of its own kind:
// - decoding inside a process: our reader (decode and time in zone, pinned to one core)
//   against the FIT SDK's Decoder inside node, both without their start-up;
// - whole processes as a user runs them: "pulszonen --session" against gpsbabel's FIT reader
//   and against node decoding with the SDK, interleaved, medians, with each one's peak memory.
// On a 10-hour 1 Hz recording, an 18 KB recording and a season of 300 one-hour recordings.
#include "bench/BenchUtil.h"
#include "sessions/ZoneTime.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

// Runs the command through the shell and returns its whole standard output, read in 4 KB pieces.
// If popen fails, the result is empty, and the command's exit status is never looked at.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Finds the first "key": and reads the number right after it; the added 3 skips the two quotes and
// the colon. For example, {"ms":12.5} with key ms gives 12.5. A missing key gives -1.
double JsonNumber(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atof(json.c_str() + at + key.size() + 3);
}

// File size in decimal megabytes, so 1,500,000 bytes give 1.5.
double MegaBytes(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return double(st.st_size) / 1e6;
}

// One program's figures: the median of its rounds' seconds, and the largest peak memory any round
// reported.
struct TWhole {
    double Median = 0;
    long PeakKiB = 0;
};

// Whole processes, interleaved round by round so that a busy moment hits each alike.
std::map<std::string, TWhole>
Interleaved(const std::map<std::string, std::vector<std::string>>& runs, int rounds) {
    // Every round's time is kept per name, and the medians are taken only after all rounds have
    // run.
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, TWhole> result;
    for (int r = 0; r < rounds; ++r)
        for (const auto& [name, argv] : runs) {
            long kib = 0;
            times[name].push_back(bench::RunProcess(argv, kib));
            // The first use of result[name] creates it with PeakKiB 0, so the max keeps the
            // largest peak over the rounds.
            result[name].PeakKiB = std::max(result[name].PeakKiB, kib);
        }
    for (auto& [name, t] : times)
        result[name].Median = bench::Median(t);
    return result;
}

} // namespace

int main() {
    const std::string dir = "/tmp/vz_sessions_bench";
    std::filesystem::create_directories(dir + "/season");
    const std::string tool = std::string(FIT_NODE_DIR) + "/fit_tool.mjs";
    // The SDK's install script must succeed before any node call below.
    if (std::system("bash " FITSDK_SH " " FIT_NODE_DIR " >/dev/null") != 0) {
        std::fprintf(stderr, "the FIT SDK could not be installed\n");
        return 1;
    }
    const std::string longFit = dir + "/10h.fit", hourFit = dir + "/1h.fit",
                      smallFit = dir + "/small.fit";
    // The last argument sets the length: 36000 one-second samples make the ten-hour file and 3600
    // the hour. Any failure ends the run with 1.
    if (std::system(("node " + tool + " long " + longFit + " 36000 && node " + tool + " long " +
                     hourFit + " 3600 && node " + tool + " long " + smallFit + " 800")
                        .c_str()) != 0)
        return 1;
    std::string season;
    // The season is 300 copies of the one hour file. Each path is added with a leading space so
    // the string can follow "time 1" directly.
    for (int i = 0; i < 300; ++i) {
        const std::string f = dir + "/season/" + std::to_string(i) + ".fit";
        std::filesystem::copy_file(hourFit, f, std::filesystem::copy_options::overwrite_existing);
        season += " " + f;
    }
    // All the copies are identical, so one copy's size times 300 gives the season's size.
    const double longMB = MegaBytes(longFit), seasonMB = 300 * MegaBytes(hourFit);
    bench::PrintLoad();

    // Inside a process, one core.
    const zones::TZoneBounds z = zones::ComputeZones(185, 3, 0, 0);
    const cpu_set_t all = bench::PinToOneCore();
    std::int64_t records = 0;
    // Samples from the last run are printed as the record count.
    const double oursLong =
        bench::BestSeconds(20, [&] { records = sessions::ZoneTimeOfFile(longFit, z).Samples; });
    const double oursSeason = bench::BestSeconds(3, [&] {
        for (int i = 0; i < 300; ++i)
            sessions::ZoneTimeOfFile(dir + "/season/" + std::to_string(i) + ".fit", z);
    });
    bench::RunOnCores(all);
    const double sdkLong =
        JsonNumber(Capture("taskset -c 0 node " + tool + " time 5 " + longFit), "ms") / 1e3;
    const double sdkSeason =
        JsonNumber(Capture("taskset -c 0 node " + tool + " time 1" + season), "ms") / 1e3;
    std::printf("Decoding inside a process (best of several runs, one core, no start-up)\n");
    std::printf("  10 hours, %.2f MB, %lld records: ours %8.3f ms (%.0f MB/s), FIT SDK %9.3f ms"
                "   ratio %.1f\n",
                longMB, (long long)records, oursLong * 1e3, longMB / oursLong, sdkLong * 1e3,
                sdkLong / oursLong);
    std::printf("  300 hours, %.1f MB:              ours %8.3f ms (%.0f MB/s), FIT SDK %9.3f ms"
                "   ratio %.1f\n",
                seasonMB, oursSeason * 1e3, seasonMB / oursSeason, sdkSeason * 1e3,
                sdkSeason / oursSeason);

    // Whole processes, as a user runs them.
    const auto wholeRuns = [&](const std::string& file) {
        // The same file goes to all three programs. gpsbabel's CSV goes to /dev/null, so only
        // reading and converting are timed.
        return std::map<std::string, std::vector<std::string>>{
            {"ours", {PULSZONEN, "--hfmax", "185", "--session", file}},
            {"gpsbabel",
             {"gpsbabel", "-t", "-i", "garmin_fit", "-f", file, "-o", "unicsv", "-F", "/dev/null"}},
            {"node+SDK", {"node", tool, "decode", file}},
        };
    };
    std::printf("Whole processes (medians of interleaved runs, peak memory of each process)\n");
    // The ten-hour file gets fewer rounds than the small one.
    for (const auto& [label, file, rounds] : {std::tuple{"18 KB recording", smallFit, 15},
                                              std::tuple{"10-hour recording", longFit, 7}}) {
        const auto r = Interleaved(wholeRuns(file), rounds);
        const TWhole& ours = r.at("ours");
        std::printf("  %-18s ours %8.1f ms %7ld KiB | gpsbabel %8.1f ms %7ld KiB (ratio %.1f) |"
                    " node+SDK %8.1f ms %7ld KiB (ratio %.1f)\n",
                    label, ours.Median * 1e3, ours.PeakKiB, r.at("gpsbabel").Median * 1e3,
                    r.at("gpsbabel").PeakKiB, r.at("gpsbabel").Median / ours.Median,
                    r.at("node+SDK").Median * 1e3, r.at("node+SDK").PeakKiB,
                    r.at("node+SDK").Median / ours.Median);
    }
    // Start-up alone: the companion asked only for its version.
    {
        // The plain true command is the floor: the cost of starting any process on this machine.
        const auto r = Interleaved({{"version", {PULSZONEN, "--version"}}, {"true", {"true"}}}, 15);
        std::printf("  start-up: pulszonen --version %.1f ms, %ld KiB (floor: true %.1f ms)\n",
                    r.at("version").Median * 1e3, r.at("version").PeakKiB,
                    r.at("true").Median * 1e3);
    }
    // One call for the whole season: ours repeats --session, gpsbabel repeats -f, and gpsbabel's
    // output options come after all its inputs.
    std::vector<std::string> seasonArgs{PULSZONEN, "--hfmax", "185"};
    std::vector<std::string> babelArgs{"gpsbabel", "-t", "-i", "garmin_fit"};
    for (int i = 0; i < 300; ++i) {
        const std::string f = dir + "/season/" + std::to_string(i) + ".fit";
        seasonArgs.insert(seasonArgs.end(), {"--session", f});
        babelArgs.insert(babelArgs.end(), {"-f", f});
    }
    babelArgs.insert(babelArgs.end(), {"-o", "unicsv", "-F", "/dev/null"});
    const auto r = Interleaved({{"ours", seasonArgs}, {"gpsbabel", babelArgs}}, 3);
    std::printf("  300 files in one call: ours %8.1f ms %7ld KiB | gpsbabel %8.1f ms %7ld KiB "
                "(ratio %.1f)\n",
                r.at("ours").Median * 1e3, r.at("ours").PeakKiB, r.at("gpsbabel").Median * 1e3,
                r.at("gpsbabel").PeakKiB, r.at("gpsbabel").Median / r.at("ours").Median);
    // The load is printed again at the end, so a change during the run can be seen.
    bench::PrintLoad();
    return 0;
}
