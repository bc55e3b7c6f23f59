// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session chart's curve, the part of its painting that costs: the range each point
// stands for as a light band, and the mean rate as a line over it.

#include "chart/SessionChart.h"

class QPainter;

namespace chart {

// Paints the curve of the laid-out chart; a pause or time without heart rate breaks it.
// Clips the painter to the plot (a pixel to spare) and leaves it so, antialiased.
void PaintSessionCurve(QPainter& painter, const TSessionChartGeometry& g,
                       const sessions::TZoneTime& t);

} // namespace chart
