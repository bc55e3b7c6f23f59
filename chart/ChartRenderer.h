// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one painter of the chart: screen, image files, metafiles and printed pages all call it.

#include "chart/ChartModel.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QStringList>
#include <vector>

class QPainter;

namespace chart {

// Paints the whole chart into the painter's area (0, 0) ... size. Asks the series for each
// bar's mark text through its mark-text event. Never throws for any bar values.
void PaintChart(QPainter& painter, const QSize& size, TChartModel& model);
// PaintChart on one thread (see OneThreadPaint.h): how pictures and pages draw the chart.
void PaintChartOnOneThread(QPainter& painter, const QSize& size, TChartModel& model);

// Paints the chart exactly as PaintChart does (pixel for pixel on a device of the given
// pixel ratio), but keeps the background, walls and floor as a picture between calls and
// draws them afresh only when the size, the pixel ratio, any setting or the box change.
// Once the axis has stood still for two paints in a row, a second picture adds the grid and
// the axis, so that later paints draw only the bars and the texts in front; a new input moves
// the axis and draws it on the screen again until it stands still.
class TChartLayerCache {
public:
    void Paint(QPainter& painter, const QSize& size, qreal devicePixelRatio, TChartModel& model);
    void Clear();
    // How often the back layer, and the back layer with grid and axis, have been drawn (for
    // tests and measurements).
    int Redraws() const { return FRedraws; }
    int GridRedraws() const { return FGridRedraws; }

private:
    struct TKey {
        QSize Size;
        qreal Ratio = 0;
        std::vector<QPointF> Walls;
        TChartSettings Settings;
        bool operator==(const TKey& other) const;
    };
    // Where the grid lines and the axis labels stand, and how they look.
    struct TGridKey {
        std::vector<double> X;
        QStringList Labels;
        double TickLength = 0;
        TChartSettings Settings;
        bool operator==(const TGridKey& other) const;
    };
    QImage FBack;
    TKey FKey;
    int FRedraws = 0;
    QImage FBackWithGrid; // FBack with grid and axis; null while the axis moves
    TGridKey FLastGrid;   // the axis of the last paint
    int FGridRedraws = 0;
};

} // namespace chart
