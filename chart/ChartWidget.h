// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The on-screen zone chart: one bar series in a 3D view, panned with the right mouse button.

#include "chart/ChartLayerCache.h"
#include "chart/ChartModel.h"
#include "chart/ChartRenderer.h"

#include <QWidget>
#include <functional>

namespace chart {

class TChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit TChartWidget(QWidget* parent = nullptr);

    // What the widget shows, its size the widget's. Change the look and call update() to
    // see it.
    TChartModel& Model() {
        FModel.Size = size();
        return FModel;
    }
    // The chart's only series.
    TGanttSeries* Series1() { return &FModel.Series; }
    // The look of the chart; change it and call update() to see it.
    TChartSettings& Settings() { return FModel.Settings; }
    const TChartSettings& Settings() const { return FModel.Settings; }
    // Where the user has panned to, as a fraction of the plot size; reset by every refill.
    QPointF Pan() const { return FModel.Pan; }
    void SetPan(const QPointF& pan);
    // The colour the chart's background starts with (what a bitmap is filled with first).
    QColor BackgroundColour() const { return FModel.Settings.BackTop; }

    // Paints the whole chart into any painter at the given size (screen, image, EMF, PDF).
    void PaintTo(QPainter& painter, const QSize& size);
    // The chart as it stands now, for a printed page: the model frozen, so that later changes
    // to the widget do not reach the page. The drawing paints (0, 0) ... size as vectors,
    // needs no widget and may run on any thread.
    std::function<void(QPainter&, const QSize&)> Snapshot();

    QSize sizeHint() const override { return {471, 554}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TChartModel FModel;
    TChartLayerCache FLayers;
    bool FPanning = false;
    QPointF FPanStart;   // mouse position where the drag began
    QPointF FPanAtStart; // pan when the drag began
};

} // namespace chart
