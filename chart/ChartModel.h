// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart as data: its look, its one series of bars and where the user has panned to. The
// renderer, the layer cache, the picture export and the companion draw from a model; the
// widget holds one and paints it.
//
// The series asks its mark-text handler for every bar's text at every drawing, on the thread
// that draws. The window draws on its GUI thread, or on a pool thread while the GUI thread
// waits for it (see OneThreadPaint.h), so a handler that reads the window's state never
// meets another thread doing so. A model that is drawn later or elsewhere (a printed page,
// a preview's thread) is Frozen() first: its handler only hands out texts it holds.

#include "chart/ChartSeries.h"
#include "chart/ChartSettings.h"

#include <QPointF>
#include <QSize>

namespace chart {

class TChartModel {
public:
    TChartModel() = default;
    // A copy takes the look, the bars, the mark-text handler and the pan.
    TChartModel(const TChartModel& other);
    TChartModel& operator=(const TChartModel& other);

    TChartSettings Settings;
    TGanttSeries Series;
    QPointF Pan; // as a fraction of the plot's width and height
    // The chart's own size in pixels: the widget's on screen, or what the companion sets.
    // Pictures asked for at size 0 and metafiles take it.
    QSize Size;

    // This model with every bar's mark text asked for once, now, and kept as it was.
    TChartModel Frozen();
};

} // namespace chart
