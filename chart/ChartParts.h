// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of the chart, each painted on its own: the renderer paints them all in one go,
// the layer cache keeps the ones that stood still as pictures.

#include "chart/ChartGeometry.h"
#include "chart/ChartModel.h"
#include "chart/ChartTextLayouts.h"

#include <QPainter>
#include <QSize>
#include <QStringList>

namespace chart::parts {

inline constexpr QPainter::RenderHints ChartHints =
    QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;

// Whether a chart of this size has room for anything beyond its background.
inline bool Drawable(const QSize& size) {
    return size.width() > 0 && size.height() > 0;
}

// The background's gradient over the whole size.
void PaintBackground(QPainter& painter, const QSize& size, const TChartSettings& s);
// The back wall, the left wall and the floor of the box.
void PaintWalls(QPainter& painter, const TChartLayout& layout, const TChartSettings& s);
// The grid lines on the floor and the back wall.
void PaintGrid(QPainter& painter, const TChartLayout& layout, const TChartSettings& s);
// The axis line, its ticks and labels; texts, where given, keeps their layouts.
void PaintAxis(QPainter& painter, const TChartLayout& layout, const TChartSettings& s,
               TChartTextLayouts* texts = nullptr);
// The mark texts as the series gives them now: asked once for every bar at every drawing, so
// that they always show the values as they stand.
QStringList AskMarkTexts(TGanttSeries& series);
// What changes with the data: everything in front of the walls and floor, the grid and axis
// unless a back layer holds them already.
void PaintFront(QPainter& painter, const TChartLayout& layout, const TChartModel& model,
                const QStringList& marks, bool withAxis = true, TChartTextLayouts* texts = nullptr);

} // namespace chart::parts
