// SPDX-License-Identifier: GPL-3.0-or-later
// File names for a squad: 20,000 rows of one name against 20,000 different names, side by
// side in one run. Each row should cost about the same either way; the ratio shows it.

#include "bench/BenchUtil.h"
#include "cli/SafeFileName.h"

#include <string>
#include <vector>

namespace {

void Names(const std::vector<std::string>& names) {
    cli::TUsedNames used;
    for (const std::string& name : names)
        cli::SafeFileName(name, used, QStringLiteral(".pdf"));
}

} // namespace

int main() {
    const int rows = 20000;
    std::vector<std::string> same(rows, "Anna Meier"), different;
    for (int i = 0; i < rows; ++i)
        different.push_back("Anna Meier " + std::to_string(i));
    const double alike = bench::BestSeconds(5, [&] { Names(same); });
    const double distinct = bench::BestSeconds(5, [&] { Names(different); });
    std::printf("file names for %d rows\n", rows);
    bench::Report("one name in every row", alike, "a different name in each", distinct);
    bench::PrintLoad();
    return 0;
}
