// SPDX-License-Identifier: GPL-3.0-or-later
// Writes one file through the checked write path, for tests that run it under the fault
// shim:  write_probe PATH SIZE [through] [helper] [seed=N]
// The content is SIZE bytes of a fixed pattern, shifted by N. "helper" starts a thread that
// does nothing but take signals, as the pool threads of the chart do. Prints the error and
// exits 1 on failure.

#include "platform/Errors.h"
#include "platform/Files.h"

#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    platform::TWriteOptions options;
    int seed = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "through") == 0)
            options.Special = platform::TSpecialFiles::WriteThrough;
        else if (std::strcmp(argv[i], "helper") == 0)
            std::thread([] {
                for (;;)
                    ::pause();
            }).detach();
        else if (std::strncmp(argv[i], "seed=", 5) == 0)
            seed = std::atoi(argv[i] + 5);
    }
    QByteArray bytes(std::atoi(argv[2]), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) % 251);
    try {
        platform::WriteWholeFile(QString::fromLocal8Bit(argv[1]), bytes, options);
    } catch (const platform::EAppError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    return 0;
}
