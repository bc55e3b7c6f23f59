// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZoneChart.h"

#include "ChartWidget.h"
#include "ZoneBars.h"

#include <QPainter>

namespace cli {

void ShowZones(chart::TChartWidget& chart, const zones::TZoneBounds& bounds) {
    chart::TGanttSeries* series = chart.Series1();
    series->Clear();
    chart::AddZoneBars(*series, bounds);
    series->OnGetMarkText = [bounds](chart::TGanttSeries*, int index, QString& text) {
        if (index >= 0 && index < zones::ZoneCount)
            text =
                QString::fromStdString(zones::ZoneRangeText(bounds.Low(index), bounds.High(index)));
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
