// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The on-screen zone chart: one bar series in a 3D view, panned with the right mouse button.

#include "ChartRenderer.h"
#include "ChartSeries.h"
#include "ChartSettings.h"

#include <QWidget>
#include <functional>

namespace chart {

class TChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit TChartWidget(QWidget* parent = nullptr);

    // The chart's only series.
    TGanttSeries* Series1();
    // The look of the chart; change it and call update() to see it.
    TChartSettings& Settings() { return FSettings; }
    const TChartSettings& Settings() const { return FSettings; }
    // Where the user has panned to, as a fraction of the plot size; reset by every refill.
    QPointF Pan() const { return FPan; }
    void SetPan(const QPointF& pan);
    // The colour the chart's background starts with (what a bitmap is filled with first).
    QColor BackgroundColour() const { return FSettings.BackTop; }

    // Paints the whole chart into any painter at the given size (screen, image, EMF, PDF).
    void PaintTo(QPainter& painter, const QSize& size);
    // The chart as it stands now, for a printed page: settings, bars, pan and mark texts are
    // copied, so that later changes to the widget do not reach the page. The drawing paints
    // (0, 0) ... size as vectors, needs no widget and may run on any thread.
    std::function<void(QPainter&, const QSize&)> Snapshot();

    QSize sizeHint() const override { return {471, 554}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TChartSettings FSettings;
    TGanttSeries FSeries;
    QPointF FPan;
    TChartLayerCache FLayers;
    bool FPanning = false;
    QPointF FPanStart;   // mouse position where the drag began
    QPointF FPanAtStart; // pan when the drag began
};

} // namespace chart
