// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one painter of the chart: screen, image files, metafiles and printed pages all call it.
// The widget paints through the layer cache (ChartLayerCache.h), which draws the same.

#include "chart/ChartModel.h"

#include <QSize>

class QPainter;

namespace chart {

// Paints the whole chart into the painter's area (0, 0) ... size. Asks the series for each
// bar's mark text through its mark-text event. Never throws for any bar values.
void PaintChart(QPainter& painter, const QSize& size, TChartModel& model);
// PaintChart on one thread (see OneThreadPaint.h): how pictures and pages draw the chart.
void PaintChartOnOneThread(QPainter& painter, const QSize& size, TChartModel& model);

} // namespace chart
