// SPDX-License-Identifier: GPL-3.0-or-later
// Long use of the real windows: 10,000 recalculations through the trackbar with the chart
// repainted each time, then 200 recommendations printed (athlete dialog answered, preview
// closed from a timer). Prints the resident memory after a warm-up and at the end of each
// run; for a program that keeps nothing, growth should stay flat.

#include "chart/ChartWidget.h"
#include "forms/Application.h"
#include "forms/Main.h"
#include "forms/Stammdaten.h"
#include "platform/Buttons.h"
#include "platform/Files.h"
#include "platform/TrackBar.h"
#include "report/PreviewWindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Recalculate(int i) {
    FMain->sTrackBar1->setValue(i % 7);
    FMain->Chart1->repaint();
    QCoreApplication::processEvents();
}

void PrintOnce() {
    QTimer::singleShot(0, qApp, [] { forms::StammdatenWindow()->accept(); });
    FMain->sBitBtn1Click(FMain->sBitBtn1);
}

template <class F> void Run(const char* what, int warmUp, int total, F&& step) {
    for (int i = 0; i < warmUp; ++i)
        step(i);
    const long before = ResidentKiB();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = warmUp; i < total; ++i)
        step(i);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long after = ResidentKiB();
    std::printf("%-34s %6d runs  memory after warm-up %7ld KiB, at the end %7ld KiB "
                "(growth %+ld KiB, ratio %.3f)  %.2f ms each\n",
                what, total, before, after, after - before,
                static_cast<double>(after) / static_cast<double>(before),
                seconds * 1e3 / (total - warmUp));
}

// The offscreen platform remarks on every maximised preview; keep the figures readable.
void Quiet(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && (message.contains(QLatin1String("propagateSizeHints")) ||
                                 message.startsWith(QLatin1String("QStandardPaths:"))))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    QApplication app(argc, argv);
    forms::PrepareApplication(app);
    forms::CreateForms();
    FMain->Timer1->stop();
    FMain->show();
    QCoreApplication::processEvents();

    QTemporaryDir dir;
    platform::OverrideProgramDir(dir.path() + u'/');
    report::TPreviewWindow::SetShowHook([](report::TPreviewWindow& preview) {
        QTimer::singleShot(0, &preview, [&preview] { preview.close(); });
    });

    const int recalcs = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int prints = argc > 2 ? std::atoi(argv[2]) : 200;
    Run("recalculations (trackbar + repaint)", 200, recalcs, Recalculate);
    Run("print operations (export + preview)", 20, prints, [](int) { PrintOnce(); });

    report::TPreviewWindow::SetShowHook(nullptr);
    forms::DestroyForms();
    return 0;
}
