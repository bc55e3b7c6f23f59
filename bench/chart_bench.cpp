// SPDX-License-Identifier: GPL-3.0-or-later
// Times drawing the zone chart and exporting it, each beside a floor measured in the same
// run: filling a one-colour picture of the same size, or writing it in the same format.
// Prints the median times and the ratio to the floor, then each format's closeness to the PNG
// as drawn by readers we did not write, with pngquant's reduction beside our GIF.

#include "bench/BenchUtil.h"
#include "chart/ChartLayerCache.h"
#include "chart/ChartRenderer.h"
#include "chart/ChartWidget.h"
#include "chart/OneThreadPaint.h"
#include "charttools/ChartExport.h"
#include "charttools/EmfDevice.h"
#include "charttools/VectorExport.h"
#include "platform/Files.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median time of one run, each sample repeating the work for at least 40 ms because some
// machines' clocks tick only every few milliseconds.
double MedianMs(const std::function<void()>& work, int runs) {
    work(); // warm up caches, fonts and plugins
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        int count = 0;
        do {
            work();
            ++count;
        } while (timer.nsecsElapsed() < 40'000'000);
        times.push_back(double(timer.nsecsElapsed()) / 1e6 / count);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Row(const char* name, const std::function<void()>& ours, const std::function<void()>& floor,
         int runs, double goalMs) {
    // Interleave so both see the same machine load.
    const double a1 = MedianMs(ours, runs), f1 = MedianMs(floor, runs);
    const double a2 = MedianMs(ours, runs), f2 = MedianMs(floor, runs);
    const double a = std::min(a1, a2), f = std::min(f1, f2);
    std::printf("%-38s %9.2f ms   floor %8.2f ms   ratio %7.1f   goal < %4.0f ms %s\n", name, a, f,
                f > 0 ? a / f : 0.0, goalMs, a < goalMs ? "ok" : "MISSED");
}

// The main window's zones for HFmax 190, or with shift the next trackbar step's.
void FillDefault(chart::TChartWidget& chart, int shift = 0) {
    auto* s = chart.Series1();
    s->Clear();
    s->AddGanttColor(132 + shift, 142 + shift, 0.25, "Fettstoffwechseltraining GA 1",
                     chart::ColorFromBGR(0x0000FF00));
    s->AddGanttColor(146 + shift, 156 + shift, 0.5, "Herzkreislauftraining GA 1-2",
                     chart::ColorFromBGR(0x0000FFFF));
    s->AddGanttColor(159 + 2 * shift, 169 + 2 * shift, 0.75, "Intensives Ausdauertraining GA 2",
                     chart::ColorFromBGR(0x000000FF));
    s->OnGetMarkText = [](chart::TGanttSeries* sender, int index, QString& text) {
        if (index >= 0 && index <= 2)
            text = QString("%1-%2 s/min")
                       .arg(qint64(sender->Bar(index).Start))
                       .arg(qint64(sender->Bar(index).End));
    };
}

// The floor of a picture format: a one-colour picture of the same size, encoded and written
// exactly as the export writes the chart (the same encoder and settings, then the checked
// whole-file write that syncs the file to the disk), so that the ratio shows the drawing and
// the encoder's work on the chart, not the cost of the sync both pay.
QImage OneColour(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 73, 147));
    return image;
}

// Peak signal-to-noise ratio over red, green and blue; 0 for pictures of other sizes.
double Psnr(const QImage& reference, const QImage& picture) {
    const QImage a = reference.convertToFormat(QImage::Format_RGB32);
    const QImage b = picture.convertToFormat(QImage::Format_RGB32);
    const QRect common = a.rect().intersected(b.rect());
    if (common.width() < a.width() - 1 || common.height() < a.height() - 1)
        return 0;
    double squares = 0;
    for (int y = 0; y < common.height(); ++y)
        for (int x = 0; x < common.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
            squares += dr * dr + dg * dg + db * db;
        }
    return squares == 0
               ? 99
               : 10 * std::log10(255.0 * 255.0 * 3.0 * common.width() * common.height() / squares);
}

bool RunTool(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

void QualityRow(const char* name, const QString& file, const QImage& drawn, const QImage& png) {
    std::printf("%-36s %8.2f dB   %8.1f KiB\n", name, Psnr(png, drawn),
                double(QFileInfo(file).size()) / 1024.0);
}

// Each picture format drawn by a reader we did not write against the PNG of the same chart,
// and the GIF beside the same PNG reduced by pngquant.
void Quality(chart::TChartWidget& chart, const QTemporaryDir& dir) {
    const QString png = dir.filePath("q.png"), gif = dir.filePath("q.gif"),
                  emf = dir.filePath("q.emf");
    ExportChart(chart.Model(), 800, 600, png, charttools::TPictureFormat::Png);
    ExportChart(chart.Model(), 800, 600, gif, charttools::TPictureFormat::Gif);
    ExportChart(chart.Model(), 800, 600, emf, charttools::TPictureFormat::Emf);
    const QImage reference(png);
    std::printf("\nQuality at 800x600 against the PNG (PSNR, file size)\n");
    QualityRow("GIF (ours, read by Qt)", gif, QImage(gif), reference);
    const QString quant = dir.filePath("q-pngquant.png");
    if (RunTool("pngquant", {"--force", "--output", quant, "256", png}))
        QualityRow("PNG reduced by pngquant 256", quant, QImage(quant), reference);
    const QString svg = dir.filePath("q.svg"), drawn = dir.filePath("q-emf.png");
    if (RunTool("emf2svg-conv", {"-i", emf, "-o", svg}) &&
        RunTool("rsvg-convert", {"-o", drawn, svg}))
        QualityRow("EMF (emf2svg-conv, rsvg-convert)", emf, QImage(drawn), reference);
}

// The machine's load beside the figures: on a shared machine they mean little without it.
void PrintLoad(const char* when) {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly))
        std::printf("load %s: %s (1, 5, 15 min; running/all)\n", when,
                    file.readLine().trimmed().constData());
}

} // namespace

int main(int argc, char** argv) {
    // One core, as a redraw runs on the window's thread; Qt's own fill threads would
    // otherwise add their hand-offs and the other core's load.
    bench::PinToOneCore();
    QApplication app(argc, argv);
    // Arguments pick the rows: "redraw", a format such as "EMF", "quality"; none runs all.
    const QStringList picked = app.arguments().mid(1);
    auto Wanted = [&picked](const char* row) {
        return picked.isEmpty() || picked.contains(QLatin1String(row), Qt::CaseInsensitive);
    };
    QTemporaryDir dir;
    chart::TChartWidget chart;
    FillDefault(chart);
    const int runs = 7;
    if (Wanted("profile") && !picked.isEmpty()) {
        // For a profiler: only the window's trackbar steps at 1920x1080, for ten seconds
        // ("profile repaint": its repaints with the same bars instead).
        const bool steps = !picked.contains(QStringLiteral("repaint"), Qt::CaseInsensitive);
        const QSize size(1920, 1080);
        QImage screen(size, QImage::Format_ARGB32_Premultiplied);
        chart::TChartLayerCache layers;
        QElapsedTimer timer;
        timer.start();
        for (int step = 0; timer.elapsed() < 10'000; ++step) {
            if (steps)
                FillDefault(chart, step % 2);
            QPainter painter(&screen);
            chart::PaintOnOneThread(painter,
                                    [&] { layers.Paint(painter, size, 1.0, chart.Model()); });
        }
        return 0;
    }

    std::printf("Chart drawing and export (median of %d, best of two rounds)\n", runs);
    PrintLoad("before");
    // Each drawing twice: as the program draws (on one of Qt's pool threads, where every fill
    // stays on that thread) and straight from this thread, where Qt splits large fills across
    // its pool; the first is what the program keeps when it is the faster.
    for (const QSize size : {QSize(471, 554), QSize(800, 600), QSize(1920, 1080)}) {
        if (!Wanted("redraw"))
            continue;
        const QString dims = QString("%1x%2").arg(size.width()).arg(size.height());
        QImage image(size, QImage::Format_RGB32);
        const auto whole = [&](bool oneThread) {
            QPainter painter(&image);
            if (oneThread)
                chart.PaintTo(painter, size);
            else
                chart::PaintChart(painter, size, chart.Model());
        };
        // What the window does on every repaint: the back layer from its cache, the bars and
        // texts drawn afresh, into a picture of the backing store's format.
        QImage screen(size, QImage::Format_ARGB32_Premultiplied);
        chart::TChartLayerCache layers;
        const auto window = [&](bool oneThread) {
            QPainter painter(&screen);
            const auto paint = [&] { layers.Paint(painter, size, 1.0, chart.Model()); };
            if (oneThread)
                chart::PaintOnOneThread(painter, paint);
            else
                paint();
        };
        for (const bool oneThread : {true, false}) {
            const char* how = oneThread ? "" : ", Qt's fill threads";
            const QByteArray wholeName = ("redraw " + dims + how).toLatin1();
            Row(
                wholeName.constData(), [&] { whole(oneThread); }, [&] { image.fill(Qt::white); },
                runs, 16);
            // Repainted with the same bars: grid and axis come from the back layer too.
            const QByteArray screenName = ("screen " + dims + how).toLatin1();
            Row(
                screenName.constData(), [&] { window(oneThread); }, [&] { screen.fill(Qt::white); },
                runs, 2);
            // Each repaint after a trackbar step: new bars and a moved axis drawn in front.
            int step = 0;
            const QByteArray stepName = ("step " + dims + how).toLatin1();
            Row(
                stepName.constData(),
                [&] {
                    FillDefault(chart, ++step % 2);
                    window(oneThread);
                },
                [&] { screen.fill(Qt::white); }, runs, 2);
            FillDefault(chart);
        }
    }

    const QSize size(800, 600);
    chart.resize(size); // the metafile takes the chart's own size
    using charttools::TPictureFormat;
    for (const charttools::TPictureFormatInfo& info : charttools::KPictureFormats) {
        const std::string name(info.Name);
        const char* format = name.c_str();
        const TPictureFormat picture = info.Format;
        // SVG goes through Qt's generators as PDF does; the PDF row stands for both.
        if (picture == TPictureFormat::Svg || !Wanted(format))
            continue;
        const QString ours = dir.filePath(QString("chart.") + format);
        const QString floorPath = dir.filePath(QString("floor.") + format);
        // Each format twice: encoded into memory against the floor encoded into memory, so
        // that the ratio shows the drawing and the encoding alone; then written through the
        // checked write path with its sync against the floor written the same way.
        std::function<QByteArray()> encode, encodeFloor;
        if (picture == TPictureFormat::Emf) {
            encode = [&] { return EncodeChart(chart.Model(), 800, 600, picture); };
            // A metafile of one rectangle, made as the export makes its metafile.
            encodeFloor = [&] {
                charttools::TEmfDevice emf(size);
                {
                    QPainter painter(&emf);
                    painter.fillRect(QRect(QPoint(0, 0), size), QColor(0, 73, 147));
                }
                return emf.Data();
            };
        } else if (picture == TPictureFormat::Pdf) {
            // The companion's --chart writes PDF through this; the floor is a page of the
            // same size with one filled rectangle, through the same writer.
            encode = [&] {
                return EncodeVectorPicture(size, picture, [&](QPainter& painter) {
                    chart::PaintChartOnOneThread(painter, size, chart.Model());
                });
            };
            encodeFloor = [&] {
                return EncodeVectorPicture(size, picture, [&](QPainter& painter) {
                    painter.fillRect(QRect(QPoint(0, 0), size), QColor(0, 73, 147));
                });
            };
        } else {
            encode = [&, picture] { return EncodeChart(chart.Model(), 800, 600, picture); };
            encodeFloor = [&, picture] { return EncodePicture(OneColour(size), picture); };
        }
        const QByteArray inMemory = QString("encode %1 800x600 in memory").arg(format).toLatin1();
        Row(
            inMemory.constData(), [&] { encode(); }, [&] { encodeFloor(); }, runs, 50);
        std::function<void()> export_;
        if (picture == TPictureFormat::Pdf)
            export_ = [&] { ExportChartVector(chart.Model(), size, ours, picture); };
        else
            export_ = [&, picture] { ExportChart(chart.Model(), 800, 600, ours, picture); };
        const QByteArray written =
            QString("export %1 800x600 written, synced").arg(format).toLatin1();
        Row(
            written.constData(), export_,
            [&] { platform::WriteWholeFile(floorPath, encodeFloor()); }, runs, 50);
    }
    PrintLoad("after");
    if (Wanted("quality"))
        Quality(chart, dir);
    return 0;
}
