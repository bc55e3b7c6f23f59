// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZoneChart.h"

#include "ChartWidget.h"
#include "ZoneBars.h"

#include <QPainter>

namespace cli {

void ShowZones(chart::TChartWidget& chart, const zones::TZoneBounds& bounds) {
    chart::ShowZones(*chart.Series1(), bounds);
    // The bounds are the handler's own copy: it may run on any thread.
    chart.Series1()->OnGetMarkText = [bounds](chart::TGanttSeries*, int index, QString& text) {
        chart::ZoneMarkText(bounds, index, text);
    };
}

std::function<void(QPainter&, const QSize&)> ChartDrawing(const zones::TZoneBounds& bounds) {
    return [bounds](QPainter& painter, const QSize& size) {
        chart::TChartWidget chart;
        chart.resize(size);
        ShowZones(chart, bounds);
        chart.PaintTo(painter, size);
    };
}

} // namespace cli
