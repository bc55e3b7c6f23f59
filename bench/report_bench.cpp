// SPDX-License-Identifier: GPL-3.0-or-later
// Page generation to PDF: the filled recommendation with its 800 x 600 chart picture, against
// floors in the same run: the same page without a picture (texts, logo, rule) and a bare PDF
// page with one line of text. Also the preview's repaint at screen resolution against an
// empty image fill. Goal: at least 20 pages per second on one core.

#include "bench/BenchUtil.h"
#include "report/PageRenderer.h"
#include "report/RecommendationReport.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The chart picture as the main window exports it: 800 x 600 with flat areas and bars.
QImage ChartLikePicture() {
    QImage picture(800, 600, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(60, 40, 700, 480, QColor(235, 235, 235));
    const QColor colours[] = {QColor(0, 160, 0), QColor(255, 200, 0), QColor(220, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        painter.fillRect(150 + i * 120, 100 + i * 130, 300, 80, colours[i]);
        painter.drawText(QRect(150 + i * 120, 100 + i * 130, 300, 80), Qt::AlignCenter,
                         QStringLiteral("%1-%2 s/min").arg(130 + i * 14).arg(140 + i * 14));
    }
    painter.setPen(Qt::black);
    for (int x = 60; x <= 760; x += 50)
        painter.drawLine(x, 520, x, 530);
    return picture;
}

void BarePdfPage(const QString& path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.drawText(QPointF(1000, 1000), QStringLiteral("Herzfrequenzwerte"));
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));

    report::TRecommendationReport filled;
    filled.SetNameAthlete(QStringLiteral("Mustermann, Max"));
    filled.SetDiscipline(QStringLiteral("Laufen"));
    filled.SetChartPicture(ChartLikePicture());
    report::TRecommendationReport textsOnly = filled;
    textsOnly.SetChartPicture(QImage());

    // Warm the font and image caches once, as the program does with its first print.
    filled.WritePdf(path);
    textsOnly.WritePdf(path);
    BarePdfPage(path);

    const int runs = 3;
    const double full = bench::BestSeconds(runs, [&] {
        for (int i = 0; i < pages; ++i)
            filled.WritePdf(path);
    });
    const double texts = bench::BestSeconds(runs, [&] {
        for (int i = 0; i < pages; ++i)
            textsOnly.WritePdf(path);
    });
    const double bare = bench::BestSeconds(runs, [&] {
        for (int i = 0; i < pages; ++i)
            BarePdfPage(path);
    });

    std::printf("%d pages per run, best of %d runs, one core\n", pages, runs);
    std::printf("recommendation with chart to PDF: %8.1f pages/s (goal >= 20)\n", pages / full);
    std::printf("same page without picture:        %8.1f pages/s\n", pages / texts);
    std::printf("bare PDF page, one line of text:  %8.1f pages/s\n", pages / bare);
    bench::Report("recommendation PDF page", full, "same texts, no picture", texts);
    bench::Report("recommendation PDF page", full, "bare PDF page", bare);

    // The preview repaints the page at screen resolution on every scroll and zoom.
    const int dpi = 96;
    const QSize screenPage(qRound(210 / 25.4 * dpi), qRound(297 / 25.4 * dpi));
    QImage canvas(screenPage, QImage::Format_ARGB32_Premultiplied);
    const int paints = std::max(1, pages / 2);
    // Like the preview: the page and its layout are made once, then painted again and again.
    const report::TPage page = filled.Page();
    const std::vector<report::TPlacedItem> placed = report::LayoutPage(page);
    const double paint = bench::BestSeconds(runs, [&] {
        for (int i = 0; i < paints; ++i) {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            report::RenderPlacedItems(placed, page, painter, QRectF(QPointF(0, 0), screenPage), dpi,
                                      dpi);
        }
    });
    const double fill = bench::BestSeconds(runs, [&] {
        for (int i = 0; i < paints; ++i) {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            painter.drawText(QPointF(10, 10), QStringLiteral("Herzfrequenzwerte"));
        }
    });
    std::printf("preview repaint at %d dpi:        %8.1f pages/s\n", dpi, paints / paint);
    bench::Report("preview page repaint", paint, "image fill, one line of text", fill);
    return 0;
}
