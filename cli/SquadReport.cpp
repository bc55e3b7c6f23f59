// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SquadReport.h"

#include "cli/Commands.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace cli {

// Only a regular file is read twice: a pipe, a terminal or a device would lose to the count
// what the table needs, or never end. The table as opened decides, since opening a pipe's
// name a second time could wait for a writer that is gone.
int CountRows(const std::string& path, std::FILE* in, const std::atomic<int>& interrupted) {
    struct stat st {};
    if (path == "-" || ::fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return 0;
    // Line ends as the table reader counts them: LF, CRLF, or a lone CR.
    int lines = 0;
    char last = '\n';
    char buffer[1 << 16];
    for (std::size_t n; !interrupted && (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            lines += buffer[i] == '\n' ? last != '\r' : buffer[i] == '\r';
            last = buffer[i];
        }
    }
    return std::max(0, lines + (last != '\n' && last != '\r') - 1);
}

void TSquadReport::Page(const std::string& message) {
    if (message.empty())
        ++FWritten;
    else
        Failed(message);
}

void TSquadReport::Failed(const std::string& message) {
    // The message takes the progress bar's line; the bar follows on the next.
    if (FProgress)
        std::fputs("\r\033[K", stderr);
    Complain(message);
    FOk = false;
}

void TSquadReport::Progress(int rows) {
    if (!FProgress)
        return;
    // A table that could not be counted (from a pipe) shows the rows done, not a full bar.
    const int total = FTotal > 0 ? std::max(FTotal, rows) : 0;
    if (total <= 0) {
        std::fprintf(stderr, "\rEmpfehlungen: %d", rows);
    } else {
        const int width = 30;
        const int filled = std::min(width, rows * width / total);
        std::fprintf(
            stderr, "\r[%s%s] %d/%d", std::string(static_cast<std::size_t>(filled), '#').c_str(),
            std::string(static_cast<std::size_t>(width - filled), '.').c_str(), rows, total);
    }
    std::fflush(stderr);
}

void TSquadReport::Finish() {
    if (FProgress)
        std::fputs("\n", stderr);
}

} // namespace cli
