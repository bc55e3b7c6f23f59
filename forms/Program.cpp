// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: training zones by heart rate.

#include "forms/Application.h"
#include "forms/CommandLine.h"

#include "platform/Heap.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // --help and --version are answered before any window system is asked for.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto status = forms::AnswerCommandLine(arguments))
        return *status;

    platform::KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    return forms::RunProgram(app);
}
