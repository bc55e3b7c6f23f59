// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one painter of the chart: screen, image files, metafiles and printed pages all call it.

#include "ChartSeries.h"
#include "ChartSettings.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QStringList>
#include <functional>
#include <vector>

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

// Runs paint, which draws with painter, on one of Qt's global pool threads and waits for it,
// when painter is a raster painter at least FillSplitRows device pixels high. From any other
// thread Qt's raster engine hands every fill of that many rows or more to the global pool in
// slices and waits for them; on this chart those hand-offs cost more than the slices save
// (hundreds of thread wake-ups a redraw, see bench_chart). A pool thread draws each fill
// itself. Otherwise, or when the pool has no free thread, paint runs here. The caller's
// thread waits throughout, so paint may read anything the caller can. Returns whether paint
// ran on a pool thread; an exception from paint reaches the caller.
bool PaintOnOneThread(QPainter& painter, const std::function<void()>& paint);
constexpr int FillSplitRows = 96;

// Paints the chart exactly as PaintChart does (pixel for pixel on a device of the given
// pixel ratio), but keeps the background, walls and floor as a picture between calls and
// draws them afresh only when the size, the pixel ratio, their colours or the box change.
// Once the axis has stood still for two paints in a row, a second picture adds the grid and
// the axis, so that later paints draw only the bars and the texts in front; a new input moves
// the axis and draws it on the screen again until it stands still.
class TChartLayerCache {
public:
    void Paint(QPainter& painter, const QSize& size, qreal devicePixelRatio,
               const TChartModel& model);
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
        std::vector<QColor> Colours;
        std::vector<int> Transparencies;
        bool operator==(const TKey& other) const;
    };
    // Where the grid lines and the axis labels stand, and how they look.
    struct TGridKey {
        std::vector<double> X;
        QStringList Labels;
        std::vector<QColor> Colours;
        QString Family;
        int LabelPixels = 0;
        double TickLength = 0;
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
