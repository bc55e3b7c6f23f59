// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/ChartExport.h"

#include "chart/ChartRenderer.h"
#include "charttools/EmfDevice.h"
#include "charttools/GifWriter.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cerrno>
#include <functional>
#include <stdexcept>

namespace {

// Draws the chart afresh into a new bitmap filled with the chart's colour first. A size that
// is not a picture raises the creation error before the file is touched.
QImage RenderImage(chart::TChartModel& chart, const QSize& size, const QString& fileName) {
    if (size.width() <= 0 || size.height() <= 0)
        platform::RaiseCreateError(fileName, EINVAL);
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        platform::RaiseCreateError(fileName, ENOMEM);
    image.fill(chart.Settings.BackTop);
    QPainter painter(&image);
    chart::PaintChartOnOneThread(painter, size, chart);
    return image;
}

// Lets the encoder fill a buffer. An encoder that fails raises the creation error before
// anything is touched.
QByteArray EncodeWith(const QString& fileName, const std::function<bool(QIODevice&)>& encode) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    errno = 0;
    if (!encode(buffer))
        platform::RaiseCreateError(fileName, errno != 0 ? errno : EIO);
    return buffer.data();
}

bool WriteWithQt(const QImage& image, QIODevice& device, const char* format, int quality) {
    QImageWriter writer(&device, format);
    writer.setQuality(quality);
    return writer.write(image);
}

[[noreturn]] void RaiseNotHere(charttools::TPictureFormat format, const char* where) {
    throw std::invalid_argument(std::string(charttools::PictureFormatInfo(format).Name) +
                                " is not written by " + where);
}

} // namespace

QByteArray EncodePicture(const QImage& Image, charttools::TPictureFormat Format,
                         const std::vector<QRgb>& Keep, const QString& FileName) {
    using charttools::TPictureEncoder;
    const charttools::TPictureFormatInfo& info = charttools::PictureFormatInfo(Format);
    switch (info.Encoder) {
    case TPictureEncoder::QtImage:
        // Qt's BMP and JPEG writers read 32-bit pixels themselves (the BMP one turns any
        // other format into them first): a conversion to 24 bits here would only copy the
        // picture.
        return EncodeWith(FileName, [&](QIODevice& d) {
            return WriteWithQt(Image, d, info.QtFormat, info.Quality);
        });
    case TPictureEncoder::OwnGif:
        return EncodeWith(FileName,
                          [&](QIODevice& d) { return charttools::WriteGif(Image, d, Keep); });
    case TPictureEncoder::OwnEmf:
    case TPictureEncoder::QtVector:
        break;
    }
    RaiseNotHere(Format, "SavePicture");
}

void SavePicture(const QImage& Image, const QString& FileName, charttools::TPictureFormat Format,
                 const platform::TWriteOptions& Options, const std::vector<QRgb>& Keep) {
    const QByteArray bytes = EncodePicture(Image, Format, Keep, FileName);
    platform::WriteWholeFile(FileName, bytes, Options);
}

QByteArray EncodeChart(chart::TChartModel& Chart, int Width, int Height,
                       charttools::TPictureFormat Format, const QString& FileName) {
    using charttools::TPictureEncoder;
    const QSize size(Width == 0 ? Chart.Size.width() : Width,
                     Height == 0 ? Chart.Size.height() : Height);
    switch (charttools::PictureFormatInfo(Format).Encoder) {
    case TPictureEncoder::QtImage:
        return EncodePicture(RenderImage(Chart, size, FileName), Format, {}, FileName);
    case TPictureEncoder::OwnGif: {
        const QImage image = RenderImage(Chart, size, FileName);
        // The bars' colours stay exact: the legend shows them as plain patches.
        std::vector<QRgb> barColours;
        for (const chart::TGanttBar& bar : Chart.Series.Bars())
            barColours.push_back(bar.Colour.rgb());
        return EncodePicture(image, Format, barColours, FileName);
    }
    case TPictureEncoder::OwnEmf: {
        // A metafile always shows the chart at its size on screen.
        charttools::TEmfDevice emf(Chart.Size);
        {
            QPainter painter(&emf);
            chart::PaintChartOnOneThread(painter, emf.Size(), Chart);
        }
        if (emf.OutOfMemory())
            platform::RaiseCreateError(FileName,
                                       QStringLiteral("Für das Bild reicht der Arbeitsspeicher "
                                                      "nicht"));
        return emf.Data();
    }
    case TPictureEncoder::QtVector:
        break;
    }
    RaiseNotHere(Format, "ExportChart");
}

void ExportChart(chart::TChartModel& Chart, int Width, int Height, const QString& FileName,
                 charttools::TPictureFormat Format, const platform::TWriteOptions& Options) {
    const QByteArray bytes = EncodeChart(Chart, Width, Height, Format, FileName);
    platform::WriteWholeFile(FileName, bytes, Options);
}
