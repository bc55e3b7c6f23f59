// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartGeometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>

namespace chart {

namespace {

constexpr double OuterMargin = 8; // page edge to title, legend and plot
constexpr double LegendPad = 6;   // inside the legend background
constexpr double LegendColumnGap = 16;
constexpr double LegendSymbolGap = 6; // symbol to its label
constexpr double LegendTitleGap = 2;
constexpr double SectionGap = 6; // title to plot, plot to legend
constexpr double TickLabelGap = 2;
constexpr int MaxTicks = 1000;
constexpr double BarDepthInset = 0.1; // bars keep this share of the depth free in front and behind

double Radians(int degrees) {
    return double(degrees) * std::numbers::pi / 180.0;
}

} // namespace

TAxisRange AutoRange(const std::vector<TGanttBar>& bars) {
    bool any = false;
    TAxisRange range;
    double lowest = 0;
    for (const TGanttBar& bar : bars) {
        if (!std::isfinite(bar.Start) || !std::isfinite(bar.End))
            continue;
        range.Min = any ? std::min(range.Min, bar.Start) : bar.Start;
        range.Max = any ? std::max({range.Max, bar.Start, bar.End}) : std::max(bar.Start, bar.End);
        lowest = any ? std::min({lowest, bar.Start, bar.End}) : std::min(bar.Start, bar.End);
        range.Whole =
            range.Whole && std::floor(bar.Start) == bar.Start && std::floor(bar.End) == bar.End;
        any = true;
    }
    // An end before the smallest start widens a range that has a length, so that its bar is
    // drawn across its two values inside the box. When every bar starts at one value and
    // none ends after it, the range stays that one value and every bar stands in the middle.
    if (range.Max > range.Min)
        range.Min = lowest;
    return range;
}

TProjection TProjection::Make(const TChartView3D& view, double width, double height) {
    TProjection p;
    p.Width = std::max(width, 1.0);
    p.Height = std::max(height, 1.0);
    if (!view.Enabled)
        return p;
    p.Depth = std::max(0, view.DepthPercent) / 100.0 * std::min(p.Width, p.Height) * 0.8;
    // Angles count the way the settings do: 360 is straight on, a little less turns the box
    // so that its far end moves right and up, showing the left wall and the floor.
    const double rot = Radians(360 - view.RotationDegrees);
    const double elev = Radians(360 - view.ElevationDegrees);
    p.CosRot = std::cos(rot);
    p.SinRot = std::sin(rot);
    p.CosElev = std::cos(elev);
    p.SinElev = std::sin(elev);
    const int perspective = std::clamp(view.PerspectivePercent, 0, 100);
    if (!view.Orthogonal && perspective > 0) {
        const double diagonal = std::hypot(p.Width, p.Height, p.Depth);
        // Stronger perspective brings the viewer closer; never inside the box.
        p.Distance = diagonal * 1.2 * 100.0 / perspective;
    }
    p.Scale = std::max(view.ZoomPercent, 1) / 100.0;
    return p;
}

QPointF TProjection::Project(const TVec3& w) const {
    const double px = w.X - Width / 2;
    const double py = w.Y - Height / 2;
    const double pz = w.Z - Depth / 2;
    const double x1 = px * CosRot + pz * SinRot;
    const double z1 = -px * SinRot + pz * CosRot;
    const double y2 = py * CosElev + z1 * SinElev;
    const double z2 = -py * SinElev + z1 * CosElev;
    double f = 1;
    if (Distance > 0)
        f = Distance / std::max(Distance + z2, Distance * 0.05);
    return Origin + QPointF(x1, -y2) * (Scale * f);
}

TVec3 TProjection::Eye() const {
    const double l = Distance > 0 ? Distance : 1e7 * (Width + Height + Depth);
    return {Width / 2 + l * CosElev * SinRot, Height / 2 + l * SinElev,
            Depth / 2 - l * CosElev * CosRot};
}

QRectF TProjection::BoxBounds() const {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        const QPointF p = Project((i & 1) ? Width : 0, (i & 2) ? Height : 0, (i & 4) ? Depth : 0);
        if (first) {
            left = right = p.x();
            top = bottom = p.y();
            first = false;
        }
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

TTextMeasure FontMeasure(const QString& family) {
    // The axis asks for many labels per layout; one set of metrics per size and weight.
    auto cache = std::make_shared<std::map<std::pair<int, bool>, QFontMetricsF>>();
    return [family, cache](int pixels, bool bold, const QString& text) {
        const std::pair<int, bool> key(std::max(pixels, 1), bold);
        auto found = cache->find(key);
        if (found == cache->end()) {
            QFont font(family);
            font.setPixelSize(key.first);
            font.setBold(bold);
            found = cache->emplace(key, QFontMetricsF(font)).first;
        }
        return QSizeF(found->second.horizontalAdvance(text), found->second.height());
    };
}

double TChartLayout::ValueToX(double value) const {
    const double width = View.Width;
    const double pan = Pan.x() * width;
    if (Range.Empty())
        return width / 2 + pan;
    const double inner = width - 2 * Margin > 1 ? width - 2 * Margin : width;
    const double start = width - 2 * Margin > 1 ? Margin : 0;
    return start + (value - Range.Min) / (Range.Max - Range.Min) * inner + pan;
}

double TChartLayout::ValueToY(double value) const {
    return value * View.Height - Pan.y() * View.Height;
}

double TChartLayout::AxisMinVisible() const {
    if (Range.Empty())
        return Range.Min;
    const double x0 = ValueToX(Range.Min), x1 = ValueToX(Range.Max);
    return Range.Min + (0 - x0) / (x1 - x0) * (Range.Max - Range.Min);
}

double TChartLayout::AxisMaxVisible() const {
    if (Range.Empty())
        return Range.Max;
    const double x0 = ValueToX(Range.Min), x1 = ValueToX(Range.Max);
    return Range.Min + (View.Width - x0) / (x1 - x0) * (Range.Max - Range.Min);
}

double TChartLayout::LabelX(double value) const {
    return View.Project(ValueToX(value), 0, 0).x();
}

double NiceStep(double minStep) {
    if (!(minStep > 0) || !std::isfinite(minStep))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(minStep)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= minStep * (1 - 1e-9))
            return m * power;
    }
    return 10 * power;
}

QString AxisLabel(double value, double step) {
    int decimals = 0;
    if (step > 0 && step < 1)
        decimals = std::min(15, int(std::ceil(-std::log10(step) - 1e-9)));
    if (step > 0)
        value = std::round(value / step) * step;
    if (value == 0)
        value = 0; // no "-0"
    return QString::number(value, 'f', decimals);
}

double AxisLabelGap(const TChartSettings& settings, const TTextMeasure& measure) {
    // Two digits' width keeps neighbouring numbers apart as numbers, not one long figure.
    return std::max(4.0, measure(settings.AxisLabelPixels, false, QStringLiteral("00")).width());
}

namespace {

// Every step's labels from the first whole step at or after `from` up to `to`.
std::vector<TAxisTick> TicksAtStep(double from, double to, double step) {
    std::vector<TAxisTick> ticks;
    for (double k = std::ceil(from / step); int(ticks.size()) < MaxTicks; ++k) {
        const double v = k * step;
        if (v > to + step * 1e-9)
            break;
        ticks.push_back({v, AxisLabel(v, step)});
    }
    return ticks;
}

// Whether the labels, measured as they are written and centred under their ticks, keep the
// gap between each other.
bool LabelsKeepApart(const TChartLayout& layout, const std::vector<TAxisTick>& ticks,
                     const TChartSettings& settings, const TTextMeasure& measure, double gap) {
    double lastRight = -std::numeric_limits<double>::infinity();
    for (const TAxisTick& tick : ticks) {
        const double x = layout.LabelX(tick.Value);
        const double half = measure(settings.AxisLabelPixels, false, tick.Label).width() / 2;
        if (!std::isfinite(x) || x - half < lastRight + gap)
            return false;
        lastRight = x + half;
    }
    return true;
}

// The labels of the horizontal axis: the smallest 1-2-5 step whose labels, as written, keep
// apart on the page; whole numbers only when the bars' values are whole.
void PlaceTicks(TChartLayout& layout, const TChartSettings& settings, const TTextMeasure& measure) {
    layout.Ticks.clear();
    layout.TickStep = 0;
    if (layout.Range.Empty()) {
        // The one value still gets its label, in the middle where the bars stand.
        const double x = layout.ValueToX(layout.Range.Min);
        if (x >= 0 && x <= layout.View.Width)
            layout.Ticks.push_back({layout.Range.Min, AxisLabel(layout.Range.Min, 1)});
        return;
    }
    const double a = layout.AxisMinVisible(), b = layout.AxisMaxVisible();
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a))
        return;
    const double pagePerUnit = std::abs(layout.LabelX(b) - layout.LabelX(a)) / (b - a);
    if (!(pagePerUnit > 0) || !std::isfinite(pagePerUnit))
        return;
    const double gap = AxisLabelGap(settings, measure);
    // A first guess from the labels at both ends; the measuring below has the last word.
    const double guessWidth =
        std::max(measure(settings.AxisLabelPixels, false, AxisLabel(a, 1)).width(),
                 measure(settings.AxisLabelPixels, false, AxisLabel(b, 1)).width());
    double step = NiceStep(std::max({(guessWidth + gap) / pagePerUnit / 2, (b - a) / MaxTicks,
                                     layout.Range.Whole ? 1.0 : 0.0}));
    // Each round at least doubles the step, so a few dozen rounds reach any range.
    for (int round = 0; round < 64; ++round, step = NiceStep(step * 1.5)) {
        std::vector<TAxisTick> ticks = TicksAtStep(a, b, step);
        if (ticks.size() <= 1 || LabelsKeepApart(layout, ticks, settings, measure, gap)) {
            // A picture too small for two labels still names where the axis starts.
            if (ticks.empty())
                ticks.push_back({layout.Range.Min, AxisLabel(layout.Range.Min, step)});
            layout.Ticks = std::move(ticks);
            layout.TickStep = step;
            return;
        }
    }
}

// Title along the top.
void PlaceTitle(TChartLayout& layout, const TChartSettings& settings, double width,
                const TTextMeasure& measure) {
    const QSizeF title = measure(settings.TitlePixels, settings.TitleBold, settings.Title);
    layout.Title = QRectF(0, OuterMargin, width, title.height());
}

// Legend along the bottom: as many columns as fit, entries in bar order row by row.
void PlaceLegend(TChartLayout& layout, const TChartSettings& settings, const QSizeF& page,
                 const std::vector<TGanttBar>& bars, const TTextMeasure& measure) {
    const QSizeF legendTitle = measure(settings.LegendTitlePixels, false, settings.LegendTitle);
    const double lineHeight = measure(settings.LegendPixels, false, QStringLiteral("Xg")).height();
    std::vector<double> entryWidths;
    double columnWidth = 0;
    for (const TGanttBar& bar : bars) {
        const double w = settings.LegendSymbolWidth + LegendSymbolGap +
                         measure(settings.LegendPixels, false, bar.Label).width();
        entryWidths.push_back(w);
        columnWidth = std::max(columnWidth, w);
    }
    const int count = int(bars.size());
    const double room = page.width() - 2 * OuterMargin - 2 * LegendPad;
    int columns = std::max(count, 1);
    while (columns > 1 && columns * columnWidth + (columns - 1) * LegendColumnGap > room)
        --columns;
    const int rows = count == 0 ? 0 : (count + columns - 1) / columns;
    const double entriesWidth =
        count == 0 ? 0 : columns * columnWidth + (columns - 1) * LegendColumnGap;
    const double legendWidth = std::max(entriesWidth, legendTitle.width()) + 2 * LegendPad;
    const double legendHeight = LegendPad + legendTitle.height() + (rows > 0 ? LegendTitleGap : 0) +
                                rows * lineHeight + LegendPad;
    layout.Legend = QRectF((page.width() - legendWidth) / 2,
                           page.height() - OuterMargin - legendHeight, legendWidth, legendHeight);
    layout.LegendTitle = QRectF(layout.Legend.left(), layout.Legend.top() + LegendPad, legendWidth,
                                legendTitle.height());
    const double entriesLeft = layout.Legend.left() + (legendWidth - entriesWidth) / 2;
    const double entriesTop = layout.LegendTitle.bottom() + LegendTitleGap;
    const double symbolHeight = std::max(lineHeight * 0.7, 2.0);
    for (int i = 0; i < count; ++i) {
        const double x = entriesLeft + (i % columns) * (columnWidth + LegendColumnGap);
        const double y = entriesTop + (i / columns) * lineHeight;
        TLegendEntry entry;
        entry.Symbol = QRectF(x, y + (lineHeight - symbolHeight) / 2, settings.LegendSymbolWidth,
                              symbolHeight);
        entry.Text = QRectF(
            x + settings.LegendSymbolWidth + LegendSymbolGap, y,
            entryWidths[std::size_t(i)] - settings.LegendSymbolWidth - LegendSymbolGap, lineHeight);
        layout.LegendEntries.push_back(entry);
    }
}

// The plot takes what title and legend leave; the box leaves room for the axis labels below
// it and is sized so that its view fills the plot at 100 %, the zoom then shrinks it.
void PlaceBox(TChartLayout& layout, const TChartSettings& settings, double width,
              const TTextMeasure& measure) {
    const double plotTop = layout.Title.bottom() + SectionGap;
    const double plotBottom = layout.Legend.top() - SectionGap;
    layout.Plot = QRectF(OuterMargin, plotTop, std::max(width - 2 * OuterMargin, 1.0),
                         std::max(plotBottom - plotTop, 1.0));
    const double labelHeight =
        measure(settings.AxisLabelPixels, false, QStringLiteral("0")).height();
    const double labelRoom = layout.AxisTickLength + TickLabelGap + labelHeight;
    const QRectF target(layout.Plot.left(), layout.Plot.top(), layout.Plot.width(),
                        std::max(layout.Plot.height() - labelRoom, 1.0));

    // The view of a box grows in proportion with the box, so one pass is enough.
    TChartView3D full = settings.View;
    full.ZoomPercent = 100;
    const QRectF probeBounds = TProjection::Make(full, target.width(), target.height()).BoxBounds();
    double fit = 1;
    if (probeBounds.width() > 0 && probeBounds.height() > 0)
        fit =
            std::min(target.width() / probeBounds.width(), target.height() / probeBounds.height());
    layout.View = TProjection::Make(settings.View, target.width() * fit, target.height() * fit);
    const QRectF bounds = layout.View.BoxBounds();
    layout.View.Origin = target.center() - bounds.center() +
                         QPointF(settings.View.HorizOffset, settings.View.VertOffset);
    layout.BarFrontZ = layout.View.Depth * BarDepthInset;
    layout.BarBackZ = layout.View.Depth * (1 - BarDepthInset);
}

} // namespace

TChartLayout ComputeLayout(const TChartSettings& settings, const QSize& size,
                           const std::vector<TGanttBar>& bars, const QPointF& pan,
                           const TTextMeasure& measure) {
    TChartLayout layout;
    const QSizeF page(std::max(size.width(), 1), std::max(size.height(), 1));
    PlaceTitle(layout, settings, page.width(), measure);
    PlaceLegend(layout, settings, page, bars, measure);
    PlaceBox(layout, settings, page.width(), measure);
    layout.Range = AutoRange(bars);
    layout.Pan = pan;
    layout.Margin = settings.AxisMarginPixels;
    PlaceTicks(layout, settings, measure);
    return layout;
}

} // namespace chart
