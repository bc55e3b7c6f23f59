// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the chart as a picture file, in the formats of the desktop program's own library
// (the rows of KPictureFormats marked Desktop).

#include "charttools/PictureFormat.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <vector>

class QImage;

namespace chart {
class TChartModel;
}

// Draws the chart afresh into a picture file. Width and Height give the picture size in
// pixels, 0 meaning the chart's own size (its model's Size); EMF always uses the chart's
// own size. The picture
// is encoded whole in memory, then written through the checked write path with Options.
// Throws platform::EFCreateError when the file cannot be created or written; the file that
// stood there before is then left as it was. The chart on screen is not changed. SVG and PDF
// are not this library's (ExportChartVector writes them): asked for, it throws
// std::invalid_argument and writes nothing.
void ExportChart(chart::TChartModel& Chart, int Width, int Height, const QString& FileName,
                 charttools::TPictureFormat Format, const platform::TWriteOptions& Options = {});

// Encodes a picture drawn already as ExportChart does for the bitmap formats BMP, GIF, JPEG
// and PNG, and writes it through the checked write path. For GIF the colours in Keep stay
// exact. Throws platform::EFCreateError as ExportChart does, and std::invalid_argument for
// any other format.
void SavePicture(const QImage& Image, const QString& FileName, charttools::TPictureFormat Format,
                 const platform::TWriteOptions& Options = {}, const std::vector<QRgb>& Keep = {});

// What ExportChart and SavePicture write, encoded in memory and not written anywhere; FileName
// only names the file in the errors they raise.
QByteArray EncodeChart(chart::TChartModel& Chart, int Width, int Height,
                       charttools::TPictureFormat Format, const QString& FileName = {});
QByteArray EncodePicture(const QImage& Image, charttools::TPictureFormat Format,
                         const std::vector<QRgb>& Keep = {}, const QString& FileName = {});
