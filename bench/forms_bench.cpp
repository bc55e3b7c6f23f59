// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's speed, each against a floor measured in the same run:
//  - start-up: process start to the main window's first paint, against a bare Qt window;
//  - an input change (one trackbar step) until the chart has repainted, against repainting a
//    plain widget of the chart's size, and against one 60 Hz frame.
// Run without arguments. With "--child" it is the program itself: at its first paint it prints
// the monotonic clock in nanoseconds and quits.

#include "bench/BenchUtil.h"
#include "chart/ChartWidget.h"
#include "forms/Application.h"
#include "forms/Main.h"
#include "platform/TrackBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <time.h>
#include <vector>

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Quits the event loop right after the first paint of any widget of the main window.
class TFirstPaintQuit : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!FSeen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == FMain) {
            FSeen = true;
            std::printf("%lld\n", MonotonicNs());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool FSeen = false;
};

// The program as main() runs it, up to the first paint.
int RunChild(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TFirstPaintQuit quitter;
    app.installEventFilter(&quitter);
    return forms::RunProgram(app);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// From just before the process is started to the first paint it reports.
double SecondsToFirstPaint(const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const long long start = MonotonicNs();
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not finish cleanly\n", qPrintable(program));
        return 0;
    }
    const long long painted = process.readAllStandardOutput().trimmed().toLongLong();
    return (painted - start) / 1e9;
}

void StartUp(const QString& self) {
    constexpr int Rounds = 21;
    std::vector<double> program, bare, text;
    for (int i = 0; i < Rounds; ++i) { // interleaved, so drift hits all alike
        program.push_back(SecondsToFirstPaint(self, {QStringLiteral("--child")}));
        bare.push_back(SecondsToFirstPaint(QStringLiteral(VZ_BARE_WINDOW), {}));
        text.push_back(
            SecondsToFirstPaint(QStringLiteral(VZ_BARE_WINDOW), {QStringLiteral("--text")}));
    }
    bench::Report("process start to first paint (median)", Median(program), "bare Qt window",
                  Median(bare));
    bench::Report("process start to first paint (median)", Median(program),
                  "bare window, one label", Median(text));
    std::printf("  goal: within 1.3x of the one-label window and 1.8x of the bare window "
                "(medians of %d interleaved runs)\n",
                Rounds);
    bench::PrintLoad();
}

// Counts the chart's paints.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

void InputChange() {
    forms::CreateForms();
    FMain->Timer1->stop();
    FMain->show();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300)
        QCoreApplication::processEvents();

    TPaintCounter counter;
    FMain->Chart1->installEventFilter(&counter);
    constexpr int Steps = 200;
    std::vector<double> change, floor;
    QWidget plain;
    plain.resize(FMain->Chart1->size());
    plain.setAttribute(Qt::WA_DontShowOnScreen);
    plain.show();
    for (int i = 0; i < Steps; ++i) {
        QElapsedTimer clock;
        clock.start();
        // One trackbar step, then until the chart has painted the new bars.
        const int before = counter.Paints;
        FMain->sTrackBar1->setValue(i % 2 ? 3 : 4);
        while (counter.Paints == before)
            QCoreApplication::processEvents();
        change.push_back(clock.nsecsElapsed() / 1e9);

        clock.restart();
        plain.repaint();
        floor.push_back(clock.nsecsElapsed() / 1e9);
    }
    const double median = Median(change);
    bench::Report("trackbar step to chart repainted (median)", median, "plain widget repaint",
                  Median(floor));
    std::printf("  share of one 60 Hz frame (16.7 ms): %.2f\n", median / (1.0 / 60.0));
    forms::DestroyForms();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    forms::PrepareApplication(app);
    StartUp(QCoreApplication::applicationFilePath());
    InputChange();
    return 0;
}
