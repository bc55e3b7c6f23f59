// SPDX-License-Identifier: GPL-3.0-or-later
// Reading recorded sessions: a 10-hour 1 Hz FIT recording and a season of 300 recordings,
// decoded and analysed by our reader, side by side in one run with the FIT SDK's Decoder
// under node and with gpsbabel's FIT reader on the same files. Ours runs pinned to one core.
#include "bench/BenchUtil.h"
#include "sessions/ZoneTime.h"

#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/stat.h>

namespace {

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

double JsonNumber(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atof(json.c_str() + at + key.size() + 3);
}

// Peak memory of our reader on one file, in a child of its own.
long PeakKiB(const std::string& file, const zones::TZoneBounds& z) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        sessions::ZoneTimeOfFile(file, z);
        _exit(0);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    return ru.ru_maxrss;
}

} // namespace

int main() {
    const std::string dir = "/tmp/vz_sessions_bench";
    std::filesystem::create_directories(dir + "/season");
    const std::string tool = std::string(FIT_NODE_DIR) + "/fit_tool.mjs";
    if (std::system("bash " FITSDK_SH " " FIT_NODE_DIR " >/dev/null") != 0) {
        std::fprintf(stderr, "the FIT SDK could not be installed\n");
        return 1;
    }
    const std::string longFit = dir + "/10h.fit", hourFit = dir + "/1h.fit";
    if (std::system(("node " + tool + " long " + longFit + " 36000 && node " + tool + " long " +
                     hourFit + " 3600")
                        .c_str()) != 0)
        return 1;
    std::string season;
    for (int i = 0; i < 300; ++i) {
        const std::string f = dir + "/season/" + std::to_string(i) + ".fit";
        std::filesystem::copy_file(hourFit, f, std::filesystem::copy_options::overwrite_existing);
        season += " " + f;
    }
    struct stat st {};
    stat(longFit.c_str(), &st);
    const double longMB = double(st.st_size) / 1e6;
    stat(hourFit.c_str(), &st);
    const double seasonMB = 300 * double(st.st_size) / 1e6;

    const zones::TZoneBounds z = zones::ComputeZones(185, 3, 0, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    std::int64_t records = 0;
    const double oursLong =
        bench::BestSeconds(20, [&] { records = sessions::ZoneTimeOfFile(longFit, z).Samples; });
    const double oursSeason = bench::BestSeconds(3, [&] {
        for (int i = 0; i < 300; ++i)
            sessions::ZoneTimeOfFile(dir + "/season/" + std::to_string(i) + ".fit", z);
    });
    const double sdkLong = JsonNumber(Capture("node " + tool + " time 5 " + longFit), "ms") / 1e3;
    const double sdkSeason = JsonNumber(Capture("node " + tool + " time 1" + season), "ms") / 1e3;
    const auto babel = [](const std::string& files) {
        std::string args;
        for (std::size_t b = 0, e; b < files.size(); b = e + 1) {
            e = files.find(' ', b + 1);
            if (e == std::string::npos)
                e = files.size();
            const std::string f = files.substr(b, e - b);
            if (!f.empty() && f != " ")
                args += " -f " + f;
        }
        return bench::BestSeconds(3, [&] {
            if (std::system(
                    ("gpsbabel -t -i garmin_fit" + args + " -o unicsv -F /dev/null").c_str()) != 0)
                std::fprintf(stderr, "gpsbabel failed\n");
        });
    };
    const double babelLong = babel(" " + longFit);
    const double babelSeason = babel(season);

    std::printf("10-hour 1 Hz FIT recording: %.2f MB, %lld records\n", longMB, (long long)records);
    std::printf("  ours (decode + time in zone, one core) %9.3f ms  %8.1f MB/s  %12.0f records/s\n",
                oursLong * 1e3, longMB / oursLong, double(records) / oursLong);
    std::printf(
        "  FIT SDK Decoder under node             %9.3f ms  %8.1f MB/s   ours %.0f x faster\n",
        sdkLong * 1e3, longMB / sdkLong, sdkLong / oursLong);
    std::printf(
        "  gpsbabel -i garmin_fit -o unicsv       %9.3f ms  %8.1f MB/s   ours %.0f x faster\n",
        babelLong * 1e3, longMB / babelLong, babelLong / oursLong);
    std::printf("Season of 300 one-hour recordings: %.1f MB, %d records\n", seasonMB, 300 * 3600);
    std::printf("  ours                                   %9.3f ms  %8.1f MB/s  %12.0f records/s\n",
                oursSeason * 1e3, seasonMB / oursSeason, 300 * 3600 / oursSeason);
    std::printf(
        "  FIT SDK Decoder under node             %9.3f ms  %8.1f MB/s   ours %.0f x faster\n",
        sdkSeason * 1e3, seasonMB / sdkSeason, sdkSeason / oursSeason);
    std::printf(
        "  gpsbabel (one run over all files)      %9.3f ms  %8.1f MB/s   ours %.0f x faster\n",
        babelSeason * 1e3, seasonMB / babelSeason, babelSeason / oursSeason);
    std::printf("Peak memory of a process reading 1 hour: %ld KiB, 10 hours: %ld KiB\n",
                PeakKiB(hourFit, z), PeakKiB(longFit, z));
    return 0;
}
