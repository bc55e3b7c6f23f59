// SPDX-License-Identifier: GPL-3.0-or-later
// The season on one core: a diary of 1,000 sessions over 104 weeks, re-judged after a new
// HFmax and painted at the window's chart size, against the frame (16.7 ms) and an empty
// image fill of the same size; the season page as PDF against the companion's recommendation
// page. Rounds take turns, every figure is the median of its rounds, in ms of CPU time.
#include "bench/BenchUtil.h"
#include "cli/ZoneChart.h"
#include "diary/Season.h"
#include "platform/Heap.h"
#include "report/PageRenderer.h"
#include "report/RecommendationReport.h"
#include "report/SeasonPage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <ctime>

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class F> double CpuPerCall(int count, F&& f) {
    const double t0 = CpuSeconds();
    for (int i = 0; i < count; ++i)
        f();
    return (CpuSeconds() - t0) / count;
}

// 1,000 sessions over two years, a spread of rates in each.
std::vector<diary::TStoredSession> Sessions(const QDate& until) {
    std::vector<diary::TStoredSession> out;
    const QDate first = diary::WeekStart(until).addDays(-7 * 103);
    for (int i = 0; i < 1000; ++i) {
        diary::TStoredSession s;
        s.Id = i + 1;
        const QDate day = first.addDays(i * 728 / 1000);
        s.Time.StartMs = QDateTime(day, QTime(7 + i % 12, 0)).toMSecsSinceEpoch();
        for (int r = 100 + i % 20; r < 185; r += 3)
            s.Time.RateMs[std::size_t(r)] = 60000 + 1000 * ((i * r) % 90);
        out.push_back(s);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    bench::PinToOneCore();
    platform::KeepFreedMemoryForReuse();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int calls = 20;

    const QDate until(2026, 6, 28);
    const std::vector<diary::TStoredSession> stored = Sessions(until);
    diary::TDiaryAthlete athlete;
    athlete.Name = QStringLiteral("Mustermann, Max");
    std::vector<diary::TDiarySetting> settings(1);
    settings[0].From = QDate(2024, 1, 1);
    settings[0].HFmax = 190;
    settings[0].RestingHeartRate = 50;
    diary::TSeasonOptions options;
    options.Until = until;
    options.Weeks = 104;
    const QSize chartSize(760, 420);
    QImage canvas(chartSize, QImage::Format_ARGB32_Premultiplied);
    int hfmax = 180;
    const auto rejudge = [&] {
        // A new HFmax from a day in the middle of the range, everything drawn again.
        std::vector<diary::TDiarySetting> changed = settings;
        diary::TDiarySetting s = settings[0];
        s.From = until.addDays(-300);
        s.HFmax = hfmax = hfmax == 180 ? 181 : 180;
        changed.push_back(s);
        const diary::TSeason season = diary::SeasonOf(athlete, changed, stored, options);
        QPainter p(&canvas);
        chart::PaintSeasonChart(p, QSizeF(chartSize), report::SeasonChartModel(season),
                                chart::SeasonChartFont());
    };
    const auto fill = [&] { canvas.fill(Qt::white); };

    const diary::TSeason season = diary::SeasonOf(athlete, settings, stored, options);
    const auto seasonPage = [&] { return report::PagePdf(report::SeasonPage(season)); };
    report::TRecommendationReport recommendation;
    recommendation.SetNameAthlete(athlete.Name);
    recommendation.SetDiscipline(QStringLiteral("Laufen"));
    const zones::TZoneBounds bounds = zones::ComputeZones(190, 3, 0, 0);
    const auto recommendationPage = [&] {
        recommendation.SetChartDrawing(cli::ChartDrawing(bounds), cli::ChartPictureSize);
        return recommendation.Pdf();
    };
    rejudge();
    seasonPage();
    recommendationPage();

    std::vector<double> judged, filled, pages, recommendations;
    for (int r = 0; r < rounds; ++r) {
        judged.push_back(CpuPerCall(calls, rejudge));
        filled.push_back(CpuPerCall(calls, fill));
        pages.push_back(CpuPerCall(calls, seasonPage));
        recommendations.push_back(CpuPerCall(calls, recommendationPage));
    }
    bench::PrintLoad();
    std::printf("1,000 sessions, 104 weeks, one core; median of %d rounds\n", rounds);
    bench::Report("new HFmax: season judged and painted", bench::Median(judged), "empty image fill",
                  bench::Median(filled));
    std::printf("%-44s %10.3f ms   goal under 16.7 ms (one frame)\n", "",
                bench::Median(judged) * 1e3);
    bench::Report("season page as PDF", bench::Median(pages), "recommendation PDF",
                  bench::Median(recommendations));
    std::printf("%-44s %10.2f     goal at most 1.5\n", "",
                bench::Median(pages) / bench::Median(recommendations));
    return 0;
}
