// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the chart as a vector file. A library of its own, so that only the programs that
// write SVG load Qt's SVG module.

#include "Files.h"

#include <QString>
#include <functional>

class QPainter;
class QSize;

namespace chart {
class TChartWidget;
}

// Draws the chart as a vector file, "SVG" or "PDF" (exact, case-sensitive; any other text
// does nothing), Size pixels at 96 dpi, with Qt's own generators; written as ExportChart
// writes.
void ExportChartVector(chart::TChartWidget& Chart, const QSize& Size, const QString& FileName,
                       const QString& Format, const platform::TWriteOptions& Options = {});

// What ExportChartVector writes, with Paint drawing the page.
void SaveVectorPicture(const QSize& Size, const QString& FileName, const QString& Format,
                       const std::function<void(QPainter&)>& Paint,
                       const platform::TWriteOptions& Options = {});
