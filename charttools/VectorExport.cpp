// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/VectorExport.h"

#include "chart/ChartRenderer.h"
#include "charttools/ChartExport.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <stdexcept>

namespace {

// Both generators store this as the document's title.
QString ChartTitle() {
    return QStringLiteral("Empfohlene Trainingsintensit\u00e4t");
}

} // namespace

QByteArray EncodeVectorPicture(const QSize& Size, charttools::TPictureFormat Format,
                               const std::function<void(QPainter&)>& Paint) {
    using charttools::TPictureFormat;
    // Checked before the buffer is opened, so nothing is drawn or written; the message uses the
    // table's name, for example "PNG is not a vector format".
    if (Format != TPictureFormat::Svg && Format != TPictureFormat::Pdf)
        throw std::invalid_argument(std::string(charttools::PictureFormatInfo(Format).Name) +
                                    " is not a vector format");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (Format == TPictureFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(Size);
        // The view box equals Size, so one SVG unit is one pixel at the 96 dpi set below.
        svg.setViewBox(QRect(QPoint(0, 0), Size));
        svg.setResolution(96);
        svg.setTitle(ChartTitle());
        {
            // The painter lives in its own block: its end finishes the SVG output into the buffer
            // before the text is read below.
            QPainter painter(&svg);
            Paint(painter);
        }
        // The generator gives the size in millimetres, which readers turn into pixels at
        // differing resolutions; pixels are what the user asked for.
        static const QRegularExpression mm(
            QStringLiteral("<svg([^>]*) width=\"[^\"]*\" height=\"[^\"]*\""));
        QString text = QString::fromUtf8(buffer.data());
        // Keeps the tag's other attributes through \1; a Size of 800 x 600 gives width="800px"
        // height="600px".
        text.replace(mm, QStringLiteral("<svg\\1 width=\"%1px\" height=\"%2px\"")
                             .arg(Size.width())
                             .arg(Size.height()));
        return text.toUtf8();
    }
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        pdf.setTitle(ChartTitle());
        // Pixels at 96 dpi become points at 72 per inch: 800 x 600 pixels give a page of 600 x 450
        // points.
        pdf.setPageSize(QPageSize(QSizeF(Size) * 72.0 / 96.0, QPageSize::Point));
        // Zero margins make the page exactly the chart's area.
        pdf.setPageMargins(QMarginsF());
        // Ending this block ends the painter, which finishes the PDF before buffer.data() is read.
        QPainter painter(&pdf);
        Paint(painter);
    }
    return buffer.data();
}

void SaveVectorPicture(const QSize& Size, const QString& FileName,
                       charttools::TPictureFormat Format,
                       const std::function<void(QPainter&)>& Paint,
                       const platform::TWriteOptions& Options) {
    // The whole file is encoded before WriteWholeFile, so a throw here leaves any existing file
    // untouched.
    const QByteArray bytes = EncodeVectorPicture(Size, Format, Paint);
    platform::WriteWholeFile(FileName, bytes, Options);
}

void ExportChartVector(chart::TChartModel& Chart, const QSize& Size, const QString& FileName,
                       charttools::TPictureFormat Format, const platform::TWriteOptions& Options) {
    // The lambda holds Chart and Size by reference; it runs only during EncodeVectorPicture, while
    // both still exist.
    SaveVectorPicture(
        Size, FileName, Format,
        [&](QPainter& painter) { chart::PaintChartOnOneThread(painter, Size, Chart); }, Options);
}

void ExportChartInAnyFormat(chart::TChartModel& Chart, const QSize& Size, const QString& FileName,
                            charttools::TPictureFormat Format,
                            const platform::TWriteOptions& Options) {
    // The table's encoder chooses the route: SVG and PDF are drawn here, every other format goes
    // to ExportChart with width and height given separately.
    if (charttools::PictureFormatInfo(Format).Encoder == charttools::TPictureEncoder::QtVector)
        ExportChartVector(Chart, Size, FileName, Format, Options);
    else
        ExportChart(Chart, Size.width(), Size.height(), FileName, Format, Options);
}
