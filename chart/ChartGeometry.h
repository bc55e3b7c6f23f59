// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where everything of the chart goes, worked out without drawing: the horizontal axis range,
// the 3D projection of the plot box, and the places of title, legend and plot.

#include "chart/ChartSeries.h"
#include "chart/ChartSettings.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <functional>
#include <vector>

namespace chart {

struct TVec3 {
    double X = 0, Y = 0, Z = 0;
};

// The automatic horizontal range: from the smallest start to the largest start or end; an
// end that lies before the smallest start widens it, unless the range is a single value.
struct TAxisRange {
    double Min = 0;
    double Max = 0;
    bool Whole = true; // every value is a whole number: the labels are too
    bool Empty() const { return !(Max > Min); }
};
// Bars with a value that is not finite are left out; no bars give an empty range at 0.
TAxisRange AutoRange(const std::vector<TGanttBar>& bars);

// The 3D view of the plot box. World coordinates in pixels: X to the right, Y up, Z away
// from the viewer; the box is 0 ... Width, 0 ... Height, 0 ... Depth.
struct TProjection {
    double Width = 0, Height = 0, Depth = 0;
    double CosRot = 1, SinRot = 0, CosElev = 1, SinElev = 0;
    double Distance = 0; // viewer's distance from the box centre; 0 for a parallel view
    double Scale = 1;    // the zoom
    QPointF Origin;      // where the box centre lands on the page

    // Builds the view of a box of the given size; the depth follows from the settings.
    static TProjection Make(const TChartView3D& view, double width, double height);
    // The page position of a world point.
    QPointF Project(const TVec3& p) const;
    QPointF Project(double x, double y, double z) const { return Project(TVec3{x, y, z}); }
    // The viewer in world coordinates (far away along the view for a parallel view).
    TVec3 Eye() const;
    // Page area covered by the box's eight corners.
    QRectF BoxBounds() const;
};

// Measures a text in a font given by pixel height and weight; the layout asks it so tests
// can run it without a display.
using TTextMeasure = std::function<QSizeF(int pixels, bool bold, const QString& text)>;
// Measures with the settings' font family through the font database.
TTextMeasure FontMeasure(const QString& family);

struct TLegendEntry {
    QRectF Symbol;
    QRectF Text;
};

struct TAxisTick {
    double Value = 0;
    QString Label;
};

struct TChartLayout {
    QRectF Title;                            // the title's text box, centred above the plot
    QRectF Legend;                           // legend background
    QRectF LegendTitle;                      // legend title's text box
    std::vector<TLegendEntry> LegendEntries; // in bar order
    QRectF Plot;                             // room for the 3D box and its axis labels
    TAxisRange Range;                        // the data range (before margins and pan)
    TProjection View;
    QPointF Pan;       // fraction of the box width and height
    double Margin = 0; // world pixels left free at each end of the horizontal axis
    double AxisTickLength = 4;
    double BarFrontZ = 0; // bars stand between these depths
    double BarBackZ = 0;
    std::vector<TAxisTick> Ticks; // ascending; neighbouring labels never overlap
    double TickStep = 0;          // 0 when there is only the one value of an empty range

    // World X of a horizontal axis value; the middle of the box for an empty range.
    double ValueToX(double value) const;
    // World Y of a vertical axis value (0 ... 1).
    double ValueToY(double value) const;
    // Horizontal axis values at the left and right end of the box.
    double AxisMinVisible() const;
    double AxisMaxVisible() const;
    // Page X of a horizontal axis value on the front edge of the floor, where its label goes.
    double LabelX(double value) const;
};

// Lays out a chart of the given size for these bars and labels.
TChartLayout ComputeLayout(const TChartSettings& settings, const QSize& size,
                           const std::vector<TGanttBar>& bars, const QPointF& pan,
                           const TTextMeasure& measure);

// Step between axis labels: 1, 2 or 5 times a power of ten, at least minStep.
double NiceStep(double minStep);
// Room left free between two neighbouring axis labels, in pixels.
double AxisLabelGap(const TChartSettings& settings, const TTextMeasure& measure);
// A plain number for an axis label: no grouping, no exponent, no trailing zeros.
QString AxisLabel(double value, double step);

} // namespace chart
