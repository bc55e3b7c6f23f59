// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart on screen, painted from pictures of its parts that stood still.

#include "chart/ChartModel.h"
#include "chart/ChartTextLayouts.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QStringList>
#include <vector>

class QPainter;

namespace chart {

// Paints the chart exactly as PaintChart does (pixel for pixel on a device of the given
// pixel ratio), but keeps the background, walls and floor as a picture between calls and
// draws them afresh only when the size, the pixel ratio, any setting or the box change.
// Once the axis has stood still for two paints in a row, a second picture adds the grid and
// the axis, so that later paints draw only the bars and the texts in front; a new input moves
// the axis and draws it on the screen again until it stands still. Once the bars, their mark
// texts (asked at every paint all the same) and the pan have also stood still for two paints,
// the second picture takes everything in front as well, and a repaint only copies it; a new
// front draws grid and axis onto a copy of the back layer again.
class TChartLayerCache {
public:
    void Paint(QPainter& painter, const QSize& size, qreal devicePixelRatio, TChartModel& model);
    void Clear();
    // How often the back layer, and the back layer with grid and axis, have been drawn (for
    // tests and measurements).
    int Redraws() const { return FRedraws; }
    int GridRedraws() const { return FGridRedraws; }
    int FrameRedraws() const { return FFrameRedraws; }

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
    // What lies in front of the grid: the bars, their mark texts and the pan.
    struct TFrontKey {
        std::vector<TGanttBar> Bars;
        QStringList Marks;
        QPointF Pan;
        Qt::LayoutDirection Direction = Qt::LeftToRight;
        bool operator==(const TFrontKey& other) const;
    };
    TChartTextLayouts FTexts;
    QImage FBack;
    TKey FKey;
    int FRedraws = 0;
    QImage FBackWithGrid; // FBack with grid and axis; null while the axis moves or FFrame has it
    TGridKey FLastGrid;   // the axis of the last paint
    int FGridRedraws = 0;
    QImage FFrame;        // FBackWithGrid with everything in front; null while that moves
    TFrontKey FLastFront; // the bars, marks and pan of the last paint
    int FFrameRedraws = 0;
};

} // namespace chart
