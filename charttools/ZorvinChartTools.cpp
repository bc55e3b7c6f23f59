#include "ZorvinChartTools.h"

#include "ChartWidget.h"
#include "Files.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace {

QImage RenderImage(chart::TChartWidget& chart, int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    image.fill(chart.BackgroundColour());
    QPainter painter(&image);
    chart.PaintTo(painter, image.size());
    return image;
}

void WriteImage(const QImage& image, const QString& fileName, const char* format, int quality) {
    auto file = platform::CreateFileForWriting(fileName);
    QImageWriter writer(file.get(), format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return;
    platform::CommitFile(*file);
}

} // namespace

void ExportChart(chart::TChartWidget& Chart, int Width, int Height, const QString& FileName,
                 const QString& Format) {
    const int width = Width == 0 ? Chart.width() : Width;
    const int height = Height == 0 ? Chart.height() : Height;
    if (Format == QLatin1String("BMP"))
        WriteImage(RenderImage(Chart, width, height, QImage::Format_RGB888), FileName, "bmp", -1);
    else if (Format == QLatin1String("JPEG"))
        WriteImage(RenderImage(Chart, width, height, QImage::Format_RGB888), FileName, "jpeg", 90);
    else if (Format == QLatin1String("PNG"))
        WriteImage(RenderImage(Chart, width, height, QImage::Format_ARGB32), FileName, "png", -1);
}
