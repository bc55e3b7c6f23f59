// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The zone chart and the recommendation page for one athlete, as the desktop program shows
// and prints them, built without any window.

#include "cli/Athlete.h"

#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace chart {
class TChartModel;
}

namespace cli {

// Fills the chart's series with the athlete's three zones and makes its marks show the
// zone range texts.
void ShowZones(chart::TChartModel& chart, const zones::TZoneBounds& bounds);

// The chart as a drawing for the page, painted as vectors at the picture's size.
std::function<void(QPainter&, const QSize&)> ChartDrawing(const zones::TZoneBounds& bounds);
// The size the page's chart is laid out at, as the picture.
inline constexpr QSize ChartPictureSize(800, 600);

} // namespace cli
