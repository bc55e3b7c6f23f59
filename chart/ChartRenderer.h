// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one painter of the chart: screen, image files, metafiles and printed pages all call it.

#include "ChartSeries.h"
#include "ChartSettings.h"

#include <QPointF>
#include <QSize>

class QPainter;

namespace chart {

// What the chart shows beyond its settings: the bars and where the user has panned to.
struct TChartModel {
    const TChartSettings* Settings = nullptr;
    TGanttSeries* Series = nullptr; // not const: drawing asks for the mark texts
    QPointF Pan;                    // pan as a fraction of the plot's width and height
};

// Paints the whole chart into the painter's area (0, 0) ... size. Asks the series for each
// bar's mark text through its mark-text event. Never throws for any bar values.
void PaintChart(QPainter& painter, const QSize& size, const TChartModel& model);

} // namespace chart
