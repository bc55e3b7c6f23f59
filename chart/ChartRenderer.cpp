// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartRenderer.h"

#include "chart/ChartParts.h"
#include "chart/OneThreadPaint.h"

#include <QPainter>

namespace chart {

using namespace parts;

// Background first over the whole size, then, only when Drawable, the walls and then the front
// parts over them; save and restore hand the painter back with the caller's render hints and
// state.
void PaintChart(QPainter& painter, const QSize& size, TChartModel& model) {
    const TChartSettings& s = model.Settings;
    painter.save();
    painter.setRenderHints(ChartHints);
    PaintBackground(painter, size, s);
    if (Drawable(size)) {
        const TChartLayout layout =
            ComputeLayout(s, size, model.Series.Bars(), model.Pan, FontMeasure(s.FontFamily));
        PaintWalls(painter, layout, s);
        // PaintFront's default withAxis is true, so the grid and axis are drawn here.
        PaintFront(painter, layout, model, AskMarkTexts(model.Series));
    }
    painter.restore();
}

void PaintChartOnOneThread(QPainter& painter, const QSize& size, TChartModel& model) {
    // The lambda holds references only, which stay valid because PaintOnOneThread waits for it;
    // ENoThreadForPaint reaches the caller.
    PaintOnOneThread(painter, [&] { PaintChart(painter, size, model); });
}

} // namespace chart
