// SPDX-License-Identifier: GPL-3.0-or-later
// Page generation to PDF on one core, as the two programs make the page: the companion with
// its chart painted as vectors, the desktop program with the chart's 800 x 600 picture read
// back from the file it exported. Against floors in the same run: the same page without a
// chart (texts, logo, rule) and a bare PDF page with one line of text, all encoded in memory.
// Also the preview's repaint at screen resolution against an empty image fill. Rounds take
// turns, every figure is the median of its rounds, in milliseconds of CPU time per page.
// Goal: a recommendation page in at most 6 ms.

#include "bench/BenchUtil.h"
#include "chart/ChartModel.h"
#include "charttools/ChartExport.h"
#include "cli/ZoneChart.h"
#include "platform/Heap.h"
#include "report/PageRenderer.h"
#include "report/RecommendationReport.h"
#include "zones/Zones.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The CPU time of one call of f, averaged over count calls.
template <class F> double CpuPerCall(int count, F&& f) {
    const double t0 = CpuSeconds();
    for (int i = 0; i < count; ++i)
        f();
    return (CpuSeconds() - t0) / count;
}

QByteArray BarePdfPage() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    {
        QPainter painter(&writer);
        painter.drawText(QPointF(1000, 1000), QStringLiteral("Herzfrequenzwerte"));
    }
    return buffer.buffer();
}

void Row(const char* what, const std::vector<double>& seconds, const char* floorName,
         const std::vector<double>& floorSeconds) {
    bench::Report(what, bench::Median(seconds), floorName, bench::Median(floorSeconds));
}

} // namespace

int main(int argc, char** argv) {
    // One core, as the goal is stated; the raster engine's pool would otherwise blur it.
    bench::PinToOneCore();
    // As the companion starts.
    platform::KeepFreedMemoryForReuse();
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QTemporaryDir dir;

    const zones::TZoneBounds bounds = zones::ComputeZones(190, 3, 0, 0);
    const QString name = QStringLiteral("Mustermann, Max");
    const QString sport = QStringLiteral("Laufen");

    // The companion: the chart as a drawing, made afresh for every athlete of a squad.
    report::TRecommendationReport companion;
    companion.SetNameAthlete(name);
    companion.SetDiscipline(sport);
    const auto companionPage = [&] {
        companion.SetChartDrawing(cli::ChartDrawing(bounds), cli::ChartPictureSize);
        return companion.Pdf();
    };

    // The desktop program: the chart exported as an 800 x 600 bitmap and read back.
    chart::TChartModel chartModel;
    cli::ShowZones(chartModel, bounds);
    const QString bmp = dir.filePath(QStringLiteral("Chart.bmp"));
    ExportChart(chartModel, 800, 600, bmp, charttools::TPictureFormat::Bmp);
    report::TRecommendationReport desktop;
    desktop.SetNameAthlete(name);
    desktop.SetDiscipline(sport);
    desktop.LoadChartPicture(bmp);

    report::TRecommendationReport textsOnly;
    textsOnly.SetNameAthlete(name);
    textsOnly.SetDiscipline(sport);

    if (argc > 1 && std::string_view(argv[1]) == "profile") {
        // For a profiler: only the companion's page, for ten seconds.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10'000)
            companionPage();
        return 0;
    }

    // Warm the font and image caches once, as each program does with its first page.
    companionPage();
    desktop.Pdf();
    textsOnly.Pdf();
    BarePdfPage();

    // The preview repaints the page at screen resolution on every scroll and zoom: the page
    // and its layout are made once, then painted again and again.
    const int dpi = 96;
    const QSize screenPage(qRound(210 / 25.4 * dpi), qRound(297 / 25.4 * dpi));
    QImage canvas(screenPage, QImage::Format_ARGB32_Premultiplied);
    const report::TPage page = desktop.Page();
    const std::vector<report::TPlacedItem> placed = report::LayoutPage(page);

    std::vector<double> vector, picture, texts, bare, repaint, fill;
    for (int r = 0; r < rounds; ++r) {
        vector.push_back(CpuPerCall(pages, companionPage));
        picture.push_back(CpuPerCall(pages, [&] { desktop.Pdf(); }));
        texts.push_back(CpuPerCall(pages, [&] { textsOnly.Pdf(); }));
        bare.push_back(CpuPerCall(pages, BarePdfPage));
        repaint.push_back(CpuPerCall(pages, [&] {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            report::RenderPlacedItems(placed, page, painter, QRectF(QPointF(0, 0), screenPage), dpi,
                                      dpi);
        }));
        fill.push_back(CpuPerCall(pages, [&] {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            painter.drawText(QPointF(10, 10), QStringLiteral("Herzfrequenzwerte"));
        }));
    }

    std::printf("%d pages per round, median of %d rounds, CPU time per page, one core\n", pages,
                rounds);
    Row("page, companion's vector chart", vector, "same texts, no chart", texts);
    Row("page, companion's vector chart", vector, "bare PDF page", bare);
    Row("page, desktop's 800x600 picture", picture, "same texts, no chart", texts);
    Row("page, desktop's 800x600 picture", picture, "bare PDF page", bare);
    Row("page without chart", texts, "bare PDF page", bare);
    std::printf("pages per second: %.1f vector chart, %.1f picture (goal <= 6 ms a page)\n",
                1 / bench::Median(vector), 1 / bench::Median(picture));
    Row("preview page repaint at 96 dpi", repaint, "image fill, one line of text", fill);
    bench::PrintLoad();
    return 0;
}
