// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZorvinChartTools.h"

#include "ChartWidget.h"
#include "EmfDevice.h"
#include "Files.h"
#include "GifWriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cerrno>
#include <functional>

namespace {

// Draws the chart afresh into a new bitmap filled with the chart's colour first. A size that
// is not a picture raises the creation error before the file is touched.
QImage RenderImage(chart::TChartWidget& chart, const QSize& size, const QString& fileName) {
    if (size.width() <= 0 || size.height() <= 0)
        platform::RaiseCreateError(fileName, EINVAL);
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        platform::RaiseCreateError(fileName, ENOMEM);
    image.fill(chart.BackgroundColour());
    QPainter painter(&image);
    chart.PaintTo(painter, size);
    return image;
}

// Lets the encoder fill a buffer, then writes it as the whole file. An encoder that fails
// raises the creation error before anything is touched.
void SaveWith(const QString& fileName, const platform::TWriteOptions& options,
              const std::function<bool(QIODevice&)>& encode) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    errno = 0;
    if (!encode(buffer))
        platform::RaiseCreateError(fileName, errno != 0 ? errno : EIO);
    platform::WriteWholeFile(fileName, buffer.data(), options);
}

// Quicker zlib settings: a quarter larger file for a third less time.
constexpr int PngQuality = 70;

bool WriteWithQt(const QImage& image, QIODevice& device, const char* format, int quality) {
    QImageWriter writer(&device, format);
    writer.setQuality(quality);
    return writer.write(image);
}

} // namespace

void SavePicture(const QImage& Image, const QString& FileName, const QString& Format,
                 const platform::TWriteOptions& Options, const std::vector<QRgb>& Keep) {
    // Qt's BMP and JPEG writers read 32-bit pixels themselves (the BMP one turns any other
    // format into them first): a conversion to 24 bits here would only copy the picture.
    if (Format == QLatin1String("BMP")) {
        // 24 bits per pixel, what a true-colour screen shows.
        SaveWith(FileName, Options, [&](QIODevice& d) { return WriteWithQt(Image, d, "bmp", -1); });
    } else if (Format == QLatin1String("GIF")) {
        SaveWith(FileName, Options,
                 [&](QIODevice& d) { return charttools::WriteGif(Image, d, Keep); });
    } else if (Format == QLatin1String("JPEG")) {
        SaveWith(FileName, Options,
                 [&](QIODevice& d) { return WriteWithQt(Image, d, "jpeg", 90); });
    } else if (Format == QLatin1String("PNG")) {
        SaveWith(FileName, Options,
                 [&](QIODevice& d) { return WriteWithQt(Image, d, "png", PngQuality); });
    }
}

void ExportChart(chart::TChartWidget& Chart, int Width, int Height, const QString& FileName,
                 const QString& Format, const platform::TWriteOptions& Options) {
    const QSize size(Width == 0 ? Chart.width() : Width, Height == 0 ? Chart.height() : Height);
    if (Format == QLatin1String("BMP") || Format == QLatin1String("JPEG") ||
        Format == QLatin1String("PNG")) {
        SavePicture(RenderImage(Chart, size, FileName), FileName, Format, Options);
    } else if (Format == QLatin1String("GIF")) {
        const QImage image = RenderImage(Chart, size, FileName);
        // The bars' colours stay exact: the legend shows them as plain patches.
        std::vector<QRgb> barColours;
        for (const chart::TGanttBar& bar : Chart.Series1()->Bars())
            barColours.push_back(bar.Colour.rgb());
        SavePicture(image, FileName, Format, Options, barColours);
    } else if (Format == QLatin1String("EMF")) {
        // A metafile always shows the chart at its size on screen.
        charttools::TEmfDevice emf(Chart.size());
        {
            QPainter painter(&emf);
            Chart.PaintTo(painter, emf.Size());
        }
        if (emf.OutOfMemory())
            platform::RaiseCreateError(FileName,
                                       QStringLiteral("Für das Bild reicht der Arbeitsspeicher "
                                                      "nicht"));
        SaveWith(FileName, Options,
                 [&](QIODevice& d) { return d.write(emf.Data()) == emf.Data().size(); });
    }
}
