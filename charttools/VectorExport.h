// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the chart as a vector file. A library of its own, so that only the programs that
// write SVG load Qt's SVG module.

#include "charttools/PictureFormat.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QPainter;
class QSize;

namespace chart {
class TChartModel;
}

// Draws the chart as a vector file, SVG or PDF, Size pixels at 96 dpi, with Qt's own
// generators; written as ExportChart writes. Any other format throws std::invalid_argument
// and writes nothing.
void ExportChartVector(chart::TChartModel& Chart, const QSize& Size, const QString& FileName,
                       charttools::TPictureFormat Format,
                       const platform::TWriteOptions& Options = {});

// What SaveVectorPicture writes, in memory and not written anywhere.
QByteArray EncodeVectorPicture(const QSize& Size, charttools::TPictureFormat Format,
                               const std::function<void(QPainter&)>& Paint);

// What ExportChartVector writes, with Paint drawing the page.
void SaveVectorPicture(const QSize& Size, const QString& FileName,
                       charttools::TPictureFormat Format,
                       const std::function<void(QPainter&)>& Paint,
                       const platform::TWriteOptions& Options = {});

// The companion's export: every format of the table, the vector ones here and the others
// through ExportChart, Size pixels (for EMF the chart's own size, which the caller sets).
void ExportChartInAnyFormat(chart::TChartModel& Chart, const QSize& Size, const QString& FileName,
                            charttools::TPictureFormat Format,
                            const platform::TWriteOptions& Options = {});
