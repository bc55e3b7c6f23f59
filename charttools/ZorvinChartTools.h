// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the chart as a picture file.

#include "Files.h"

#include <QRgb>
#include <QString>
#include <functional>
#include <vector>

class QImage;
class QPainter;
class QSize;

namespace chart {
class TChartWidget;
}

// Draws the chart afresh into a picture file. Format is one of "BMP", "GIF", "JPEG", "PNG",
// "EMF" (exact, case-sensitive); any other text does nothing. Width and Height give the
// picture size in pixels, 0 meaning the chart's own size; "EMF" always uses the chart's own
// size. The picture is encoded whole in memory, then written through the checked write path
// with Options. Throws platform::EFCreateError when the file cannot be created or written;
// the file that stood there before is then left as it was. The chart on screen is not
// changed.
void ExportChart(chart::TChartWidget& Chart, int Width, int Height, const QString& FileName,
                 const QString& Format, const platform::TWriteOptions& Options = {});

// Encodes a picture drawn already as ExportChart does for the bitmap formats "BMP", "GIF",
// "JPEG" and "PNG" (any other text does nothing), and writes it through the checked write
// path. For "GIF" the colours in Keep stay exact. Throws platform::EFCreateError as
// ExportChart does.
void SavePicture(const QImage& Image, const QString& FileName, const QString& Format,
                 const platform::TWriteOptions& Options = {}, const std::vector<QRgb>& Keep = {});
