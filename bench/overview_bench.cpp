// SPDX-License-Identifier: GPL-3.0-or-later
// The squad overview on 10,000 athletes: rows per second of the real program writing the
// PDF sheet, pinned to one core, against the floor of the same program reading the same table
// and writing it as text; and the peak memory for 10,000 rows against a squad of a million
// (or as many as the first argument says): rows and pages are streamed into the file, so the
// peak should not grow with the squad.

#include "bench/BenchUtil.h"

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string MakeTable(int rows) {
    char path[] = "/tmp/pulszonen_overviewXXXXXX";
    const int fd = mkstemp(path);
    std::FILE* f = fdopen(fd, "w");
    std::fputs("name;hfmax;age;level;gender\n", f);
    for (int i = 0; i < rows; ++i) {
        // Every fifth athlete has HFmax estimated from the age; some names are long.
        if (i % 5 == 0)
            std::fprintf(f, "\"Sportlerin %d; Team %d\";;%d;%d;w\n", i, i % 17, 15 + i % 50, i % 7);
        else if (i % 13 == 0)
            std::fprintf(f, "Maximiliane-Alexandra von Hohenzollern-Sigmaringen %d;%d;;%d;m\n", i,
                         120 + i % 90, i % 7);
        else
            std::fprintf(f, "\"Sportler %d, Team %d\";%d;;%d;m\n", i, i % 17, 120 + i % 90, i % 7);
    }
    std::fclose(f);
    return path;
}

} // namespace

int main(int argc, char** argv) {
    // One core: the program's children inherit the mask.
    bench::PinToOneCore();

    const int rows = 10000;
    const std::string table = MakeTable(rows);
    const std::string pdf = table + ".pdf";
    long rss = 0, rssFloor = 0;
    const double sheet = bench::BestSeconds(3, [&] {
        bench::RunCsv(PULSZONEN, table, rss, {"--overview", pdf.c_str()});
    });
    const double floor = bench::BestSeconds(3, [&] { bench::RunCsv(PULSZONEN, table, rssFloor); });
    std::printf("squad of %d athletes, one core\n", rows);
    bench::Report("pulszonen --csv --overview (PDF sheet)", sheet, "same table as text", floor);
    std::printf("rows per second: %.0f (floor %.0f)\n", rows / sheet, rows / floor);

    const int bigRows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string big = MakeTable(bigRows);
    long rssBig = 0;
    const double bigSeconds = bench::RunCsv(PULSZONEN, big, rssBig, {"--overview", pdf.c_str()});
    std::printf("peak memory: %ld KiB for %d rows, %ld KiB for %d rows (ratio %.2f, goal <= 1.20; "
                "%.0f rows/s)\n",
                rss, rows, rssBig, bigRows, static_cast<double>(rssBig) / static_cast<double>(rss),
                bigRows / bigSeconds);
    bench::PrintLoad();
    std::remove(table.c_str());
    std::remove(big.c_str());
    std::remove(pdf.c_str());
    return 0;
}
