// SPDX-License-Identifier: GPL-3.0-or-later
// The season window on one core: 104 weeks of a diary of 1,000 sessions from opening to the
// chart's first paint (the sessions read from the diary, the season judged, the window laid
// out and drawn), against the same window for an athlete without any session. Rounds take
// turns; every figure is the median of its rounds, in CPU time.
#include "bench/BenchUtil.h"
#include "diary/Diary.h"
#include "forms/SeasonWindow.h"
#include "platform/Heap.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>

#include <ctime>

namespace {

// A short run at one rate, as a watch writes it: enough for a session of its own.
QByteArray Tcx(const QDateTime& start, int minutes, int rate) {
    QByteArray points;
    for (int s = 0; s <= minutes * 60; s += 10)
        points += "<Trackpoint><Time>" + start.addSecs(s).toUTC().toString(Qt::ISODate).toLatin1() +
                  "</Time><HeartRateBpm><Value>" + QByteArray::number(rate + s / 60 % 30) +
                  "</Value></HeartRateBpm></Trackpoint>\n";
    return "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Activities><Activity "
           "Sport=\"Running\"><Id>x</Id><Lap><Track>\n" +
           points + "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";
}

// Opens the athlete's season of 104 weeks up to until and returns once its chart has been
// painted.
void ShowUntilPainted(diary::TDiary& diary, qint64 athlete, const QDate& until) {
    struct TWatch : QObject {
        bool Painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                Painted = true;
            return false;
        }
    } watch;
    TFSeason window(diary, athlete);
    window.Chart->installEventFilter(&watch);
    {
        const QSignalBlocker block(window.WeeksEdit);
        window.WeeksEdit->setValue(104);
    }
    window.Load(until);
    window.show();
    while (!watch.Painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the paint that was announced is finished
}

} // namespace

int main(int argc, char** argv) {
    bench::PinToOneCore();
    platform::KeepFreedMemoryForReuse(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    // In memory where the machine has it: the diary is written once, session by session.
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                          ? QStringLiteral("/dev/shm/vz_season_window_XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/vz_season_window_XXXXXX"));
    diary::TDiary diary(dir.filePath(QStringLiteral("tagebuch.sqlite")));
    const qint64 busy = diary.EnsureAthlete(QStringLiteral("Muster, Anna")).Id;
    const qint64 idle = diary.EnsureAthlete(QStringLiteral("Leer, Ludwig")).Id;
    diary::TDiarySetting setting;
    setting.From = QDate(2024, 1, 1);
    setting.HFmax = 190;
    setting.RestingHeartRate = 50;
    diary.SetSetting(busy, setting);
    diary.SetSetting(idle, setting);
    const QDate until(2026, 6, 28);
    const QDate first = diary::WeekStart(until).addDays(-7 * 103);
    for (int i = 0; i < 1000; ++i) {
        const QDate day = first.addDays(i * 728 / 1000);
        diary.Store(busy,
                    Tcx(QDateTime(day, QTime(7 + i % 12, 0), Qt::UTC), 30 + i % 60, 110 + i % 50),
                    "lauf" + QByteArray::number(i) + ".tcx");
    }

    const auto full = [&] { ShowUntilPainted(diary, busy, until); };
    const auto empty = [&] { ShowUntilPainted(diary, idle, until); };
    full();
    empty();
    // CPU time of this process: everything from opening to the paint happens on its one
    // thread, and the other programs on the shared core do not count.
    const auto cpu = [](auto&& f) {
        timespec t0{}, t1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
        f();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
        return double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
    };
    std::vector<double> shown, bare;
    for (int r = 0; r < rounds; ++r) {
        shown.push_back(cpu(full));
        bare.push_back(cpu(empty));
    }
    bench::PrintLoad();
    std::printf("season window, 104 weeks, one core; median of %d rounds\n", rounds);
    bench::Report("1,000 sessions to first paint", bench::Median(shown), "same window empty",
                  bench::Median(bare));
    std::printf("%-44s %10.2f     goal at most 1.2\n", "",
                bench::Median(shown) / bench::Median(bare));
    return 0;
}
