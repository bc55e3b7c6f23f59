// SPDX-License-Identifier: GPL-3.0-or-later
// The companion on a large athlete table: rows per minute of the real program, against the
// floor of reading and writing the same table with the same reader and writer but no
// computing; and the program's peak memory for 100,000 and 1,000,000 rows (it streams, so
// both should be alike); and a squad of recommendation PDFs with one worker and with all
// cores, the two taking turns over several rounds.

#include "bench/BenchUtil.h"
#include "cli/AthleteTable.h"
#include "cli/Csv.h"

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string MakeTable(int rows) {
    char path[] = "/tmp/pulszonen_benchXXXXXX";
    const int fd = mkstemp(path);
    std::FILE* f = fdopen(fd, "w");
    std::fputs("name;hfmax;level;gender;sport\n", f);
    for (int i = 0; i < rows; ++i)
        std::fprintf(f, "\"Sportler %d; Team %d\";%d;%d;%c;Laufen\n", i, i % 17, 120 + i % 90,
                     i % 7, i % 2 ? 'w' : 'm');
    std::fclose(f);
    return path;
}

void CopyFloor(const std::string& table) {
    std::FILE* in = std::fopen(table.c_str(), "rb");
    std::FILE* out = std::fopen("/dev/null", "w");
    cli::TCsvReader reader(in);
    std::vector<std::string> fields;
    reader.ReadHeader(fields);
    std::string buffer;
    while (reader.ReadRecord(fields)) {
        cli::AppendCsvRecord(buffer, fields, ';');
        if (buffer.size() > (1 << 15)) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    std::fclose(out);
    std::fclose(in);
}

void ComputeInProcess(const std::string& table) {
    std::FILE* in = std::fopen(table.c_str(), "rb");
    cli::TAthleteTable t(in);
    cli::TAthlete a;
    std::string error;
    volatile long sum = 0;
    while (t.Next(a, error))
        sum = sum + a.Zones.Zone2Low;
    std::fclose(in);
}

void TableFigures() {
    const int rows = 100000;
    const std::string table = MakeTable(rows);
    long rss100k = 0, rss1m = 0;
    const double program = bench::BestSeconds(3, [&] { bench::RunCsv(PULSZONEN, table, rss100k); });
    const double inProcess = bench::BestSeconds(3, [&] { ComputeInProcess(table); });
    const double floor = bench::BestSeconds(3, [&] { CopyFloor(table); });
    std::printf("table of %d rows\n", rows);
    bench::Report("pulszonen --csv (whole process)", program, "read+write, no computing", floor);
    bench::Report("table reader + zones (in process)", inProcess, "read+write, no computing",
                  floor);
    std::printf("rows per minute: %.0f\n", rows / program * 60.0);

    // A million rows: the figure the table mode is judged by, start-up spread thin.
    const int bigRows = 1000000;
    const std::string big = MakeTable(bigRows);
    const double bigProgram = bench::BestSeconds(3, [&] { bench::RunCsv(PULSZONEN, big, rss1m); });
    const double bigFloor = bench::BestSeconds(3, [&] { CopyFloor(big); });
    std::printf("table of %d rows\n", bigRows);
    bench::Report("pulszonen --csv (whole process)", bigProgram, "read+write, no computing",
                  bigFloor);
    std::printf("peak memory: %ld KiB for 100,000 rows, %ld KiB for 1,000,000 rows (ratio %.2f)\n",
                rss100k, rss1m, static_cast<double>(rss1m) / static_cast<double>(rss100k));
    bench::PrintLoad();
    std::remove(table.c_str());
    std::remove(big.c_str());
}

} // namespace

// With "squad" as its argument, only the squad's figures are taken.
int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "squad")
        TableFigures();

    // A squad: one recommendation PDF per athlete, against the same table written as text.
    const int squad = 1000;
    const std::string squadTable = MakeTable(squad);
    char dir[] = "/tmp/pulszonen_squadXXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    long rss = 0;
    // One worker and as many as the machine has cores (the default) take turns, round after
    // round, with the floor between them, so that a neighbour's load falls on all alike; each
    // run writes the same 1,000 files afresh.
    const int rounds = 5;
    std::vector<double> onePages, pages, text;
    for (int r = 0; r < rounds; ++r) {
        onePages.push_back(
            bench::RunCsv(PULSZONEN, squadTable, rss, {"--report-dir", dir, "--jobs", "1"}));
        text.push_back(bench::RunCsv(PULSZONEN, squadTable, rss));
        pages.push_back(bench::RunCsv(PULSZONEN, squadTable, rss, {"--report-dir", dir}));
    }
    const double one = bench::Median(onePages), all = bench::Median(pages),
                 floorText = bench::Median(text);
    std::printf("squad of %d athletes, median of %d rounds\n", squad, rounds);
    bench::Report("pulszonen --report-dir --jobs 1", one, "same table as text", floorText);
    bench::Report("pulszonen --report-dir (all cores)", all, "same table as text", floorText);
    std::printf("pages per second: %.1f with one job, %.1f on all %ld cores (%.2fx)\n", squad / one,
                squad / all, sysconf(_SC_NPROCESSORS_ONLN), one / all);
    bench::PrintLoad();
    if (std::system((std::string("rm -rf ") + dir).c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir);
    std::remove(squadTable.c_str());
    return 0;
}
