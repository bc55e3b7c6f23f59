// SPDX-License-Identifier: GPL-3.0-or-later
// The session window: a 10-hour 1 Hz recording shown until the window's first paint, against
// the same window shown empty (the zones' bands, the axes and the bar list as they stand
// before a file is read), in one run: once for a recording already read, once with reading
// and counting; and its repaint at 1920 x 1080. Pinned to one core (Qt's raster engine would
// otherwise hand large fills to a second one).
#include "bench/BenchUtil.h"
#include "forms/SessionWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Shows a fresh window, filled by fill, and returns once its chart has been painted.
template <class F> void ShowUntilPainted(F&& fill) {
    struct TWatch : QObject {
        bool Painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                Painted = true;
            return false;
        }
    } watch;
    TFSession window;
    window.resize(800, 620);
    window.Chart->installEventFilter(&watch);
    fill(window);
    window.show();
    while (!watch.Painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the paint that was announced is finished
}

} // namespace

int main(int argc, char** argv) {
    bench::PinToOneCore();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::string dir = "/tmp/vz_session_window_bench";
    const std::string file = dir + "/10h.fit";
    const std::string tool = std::string(FIT_NODE_DIR) + "/fit_tool.mjs";
    if (std::system(("bash " FITSDK_SH " " FIT_NODE_DIR " >/dev/null && mkdir -p " + dir +
                     " && node " + tool + " long " + file + " 36000")
                        .c_str()) != 0) {
        std::fprintf(stderr, "the 10-hour recording could not be written\n");
        return 1;
    }
    const zones::TZoneBounds z = zones::ComputeZones(190, 3, 0, 0);
    const QString name = QFileInfo(QString::fromStdString(file)).fileName();

    const sessions::TZoneTime read = sessions::ZoneTimeOfFile(file, z);
    const auto showEmpty = [&] { ShowUntilPainted([&](TFSession& w) { w.SetZones(z); }); };
    const auto showRead = [&] {
        ShowUntilPainted([&](TFSession& w) { w.ShowSession(name, read, z); });
    };
    const auto open = [&] {
        ShowUntilPainted(
            [&](TFSession& w) { w.ShowSession(name, sessions::ZoneTimeOfFile(file, z), z); });
    };
    // Taken in turns, the best of each: the machine is shared, and a stretch of load then
    // slows all three alike instead of the one measured during it.
    double empty = 1e300, shown = 1e300, opened = 1e300;
    for (int round = 0; round < 40; ++round) {
        empty = std::min(empty, bench::BestSeconds(1, showEmpty));
        shown = std::min(shown, bench::BestSeconds(1, showRead));
        opened = std::min(opened, bench::BestSeconds(1, open));
    }
    bench::Report("show 10 h 1 Hz (already read) to first paint", shown, "empty window", empty);
    bench::Report("open 10 h 1 Hz (read + count + show)", opened, "empty window", empty);

    TFSession window;
    window.ShowSession(name, read, z);
    window.resize(1920, 1080);
    window.show();
    QCoreApplication::processEvents();
    TFSession bare;
    bare.SetZones(z);
    bare.resize(1920, 1080);
    bare.show();
    QCoreApplication::processEvents();
    // Every repaint after a resize: the window grows and shrinks by a pixel in turn.
    int step = 0;
    const auto resize = [&step](TFSession& w) {
        w.resize(1920 - (step++ & 1), 1080);
        w.repaint();
    };
    const double full = bench::BestSeconds(40, [&] { resize(window); });
    const double floor = bench::BestSeconds(40, [&] { resize(bare); });
    bench::Report("resize repaint 1920x1080 with 10 h session", full, "empty window", floor);
    std::printf("resize repaint 1920x1080 on one core: %.2f ms (goal 4 ms)\n", full * 1e3);
    return 0;
}
