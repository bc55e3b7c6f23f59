// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartLayerCache.h"

#include "chart/ChartParts.h"
#include "chart/ChartRenderer.h"

#include <QPainter>
#include <QTextLayout> // the kept texts' layouts are dropped here
#include <utility>

namespace chart {

using namespace parts;

bool TChartLayerCache::TKey::operator==(const TKey& other) const {
    return Size == other.Size && Ratio == other.Ratio && Walls == other.Walls &&
           Settings == other.Settings;
}

bool TChartLayerCache::TGridKey::operator==(const TGridKey& other) const {
    return X == other.X && Labels == other.Labels && TickLength == other.TickLength &&
           Settings == other.Settings;
}

bool TChartLayerCache::TFrontKey::operator==(const TFrontKey& other) const {
    return Pan == other.Pan && Direction == other.Direction && Marks == other.Marks &&
           Bars == other.Bars;
}

void TChartLayerCache::Paint(QPainter& painter, const QSize& size, qreal ratio,
                             TChartModel& model) {
    const TChartSettings& s = model.Settings;
    if (!Drawable(size)) {
        PaintChart(painter, size, model);
        return;
    }
    const TChartLayout layout =
        ComputeLayout(s, size, model.Series.Bars(), model.Pan, FontMeasure(s.FontFamily));
    // The back layer depends on the size, the look and where the box stands: its corners.
    const TProjection& v = layout.View;
    TKey key{size,
             ratio,
             {v.Project(0, 0, 0), v.Project(v.Width, 0, 0), v.Project(0, v.Height, 0),
              v.Project(0, 0, v.Depth), v.Project(v.Width, 0, v.Depth),
              v.Project(0, v.Height, v.Depth), v.Project(v.Width, v.Height, v.Depth)},
             s};
    const bool redrawn = FBack.isNull() || !(key == FKey);
    if (redrawn) {
        // Opaque, as the background is: copied onto the screen without blending.
        FBack = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
        FBack.setDevicePixelRatio(ratio);
        QPainter back(&FBack);
        back.setRenderHints(ChartHints);
        PaintBackground(back, size, s);
        PaintWalls(back, layout, s);
        FKey = std::move(key);
        ++FRedraws;
    }

    TGridKey grid{{}, {}, layout.AxisTickLength, s};
    for (const TAxisTick& tick : layout.Ticks) {
        grid.X.push_back(layout.ValueToX(tick.Value));
        grid.Labels.push_back(tick.Label);
    }
    // The layer with grid and axis always shows the axis of the last paint.
    const bool axisStill = grid == FLastGrid;
    if (!axisStill)
        FLastGrid = std::move(grid);
    // What lies in front of the grid; the mark texts are asked at every paint all the same.
    TFrontKey front{model.Series.Bars(), AskMarkTexts(model.Series), model.Pan,
                    painter.layoutDirection()};
    const bool frontStill = front == FLastFront;
    if (!frontStill)
        FLastFront = std::move(front);
    if (redrawn || !axisStill)
        FBackWithGrid = QImage();
    if (redrawn || !axisStill || !frontStill)
        FFrame = QImage();

    bool textsDrawn = false;
    if (FFrame.isNull()) {
        if (axisStill && FBackWithGrid.isNull()) {
            FBackWithGrid = FBack.copy();
            QPainter back(&FBackWithGrid);
            back.setRenderHints(ChartHints);
            PaintGrid(back, layout, s);
            PaintAxis(back, layout, s, &FTexts);
            ++FGridRedraws;
        }
        if (!FBackWithGrid.isNull() && frontStill) {
            // The layer with grid and axis becomes the whole picture, so that no more than
            // two pictures of the chart's size are kept.
            FFrame = std::move(FBackWithGrid);
            QPainter frame(&FFrame);
            frame.setRenderHints(ChartHints);
            frame.setLayoutDirection(painter.layoutDirection());
            PaintFront(frame, layout, model, FLastFront.Marks, false, &FTexts);
            ++FFrameRedraws;
            textsDrawn = true;
        }
    }
    painter.save();
    painter.setRenderHints(ChartHints);
    if (!FFrame.isNull()) {
        painter.drawImage(QPointF(0, 0), FFrame);
    } else {
        const bool withGrid = !FBackWithGrid.isNull();
        painter.drawImage(QPointF(0, 0), withGrid ? FBackWithGrid : FBack);
        PaintFront(painter, layout, model, FLastFront.Marks, !withGrid, &FTexts);
        textsDrawn = true;
    }
    painter.restore();
    // A paint that only copied the whole picture drew no text: the kept layouts stay for the
    // next change.
    if (textsDrawn)
        FTexts.Sweep();
}

void TChartLayerCache::Clear() {
    FTexts = {};
    FBack = QImage();
    FBackWithGrid = QImage();
    FFrame = QImage();
}

} // namespace chart
