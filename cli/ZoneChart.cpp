// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ZoneChart.h"

#include "chart/ChartModel.h"
#include "chart/ChartRenderer.h"
#include "chart/ZoneBars.h"

#include <QPainter>

namespace cli {

void ShowZones(chart::TChartModel& chart, const zones::TZoneBounds& bounds) {
    chart::ShowZones(chart.Series, bounds);
    // The bounds are the handler's own copy: it may run on any thread.
    chart.Series.OnGetMarkText = [bounds](chart::TGanttSeries*, int index, QString& text) {
        chart::ZoneMarkText(bounds, index, text);
    };
}

std::function<void(QPainter&, const QSize&)> ChartDrawing(const zones::TZoneBounds& bounds) {
    chart::TChartModel chart;
    ShowZones(chart, bounds);
    return [chart](QPainter& painter, const QSize& size) mutable {
        chart.Size = size;
        chart::PaintChartOnOneThread(painter, size, chart);
    };
}

} // namespace cli
