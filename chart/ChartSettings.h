// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything that makes the zone chart's look: view, walls, texts, legend. The defaults are
// the chart the main window shows.

#include "chart/ChartSeries.h"

#include <QColor>
#include <QString>

namespace chart {

struct TChartView3D {
    bool Enabled = true;
    int DepthPercent = 60;   // depth of the box against the plot
    bool Orthogonal = false; // false: perspective projection
    int PerspectivePercent = 75;
    int RotationDegrees = 343;  // turn about the vertical axis
    int ElevationDegrees = 350; // tilt about the horizontal axis
    int ZoomPercent = 88;
    int HorizOffset = -14; // pixels
    int VertOffset = 0;    // pixels
    bool operator==(const TChartView3D&) const = default;
};

struct TChartSettings {
    QString Title = QStringLiteral("Empfohlene Trainingsintensit\u00e4t");
    QString LegendTitle = QStringLiteral("Trainingsbereiche");
    QString FontFamily = QStringLiteral("Arial");

    // Background: vertical gradient in two halves.
    QColor BackTop = ColorFromBGR(0x00934900);
    QColor BackMiddle = Qt::white;
    QColor BackBottom = ColorFromBGR(0x00804000);

    TChartView3D View;

    // Walls; transparency in percent (100 = invisible).
    QColor BackWall = Qt::white;
    int BackWallTransparency = 70;
    QColor LeftWall = Qt::white;
    int LeftWallTransparency = 42;
    QColor FloorLeft = ColorFromBGR(0x0000FF00);
    QColor FloorMiddle = ColorFromBGR(0x0000FFFF);
    QColor FloorRight = ColorFromBGR(0x000000FF);
    QColor WallBorder = Qt::white;

    // Texts: heights in pixels at 96 dpi.
    int TitlePixels = 16;
    bool TitleBold = true;
    QColor TitleColour = Qt::white;
    int LegendTitlePixels = 13;
    QColor LegendTitleColour = Qt::white;
    int LegendPixels = 13;
    QColor LegendTextColour = Qt::white;
    int AxisLabelPixels = 11; // 8 points
    QColor AxisLabelColour = Qt::white;
    // White texts on the light middle of the background get a soft dark shadow so they stay
    // readable there; transparent turns it off.
    QColor TextShadow = QColor(0, 32, 80, 110);
    int MarkPixels = 13;
    QColor MarkColour = Qt::black;

    // Horizontal axis.
    QColor AxisLine = Qt::white;
    QColor AxisGrid = Qt::white;
    QColor AxisTicks = Qt::white;
    int AxisMarginPixels = 12; // widening at each end so bar ends are not cut

    // Legend below the plot.
    QColor LegendBack = Qt::white;
    int LegendTransparency = 80;
    int LegendSymbolWidth = 35;

    // Bars reach this far above and below their centre line.
    int BarHalfHeight = 30;

    // Compared whole by the layer cache, so that no setting can leave a stale picture.
    bool operator==(const TChartSettings&) const = default;
};

} // namespace chart
