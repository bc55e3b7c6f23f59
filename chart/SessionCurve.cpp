// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/SessionCurve.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace chart {

using namespace sessions;

namespace {

const QColor CurveColor(0x1B, 0x3A, 0x6B);
// The curve's ink, faint: the range each point of the curve stands for.
const QColor CurveRangeColor(0x1B, 0x3A, 0x6B, 70);
constexpr double CurveWidth = 1.5;

// A curve on a pixel device, drawn as one vertical span per device pixel column: from the
// lowest to the highest point the line passes in that column, widened by half the pen's width
// above and below, with the partly covered pixels at both ends blended by their share. For a
// line that is the same ink as stroking it with antialiasing, at a fraction of the cost: the
// raster engine strokes every short segment as a polygon of its own.
class TColumnCurve {
public:
    TColumnCurve(QPainter& painter, const QRectF& plot) : FPainter(painter) {
        const QTransform& m = painter.deviceTransform();
        FScaleX = m.m11();
        FScaleY = m.m22();
        FDx = m.dx();
        FDy = m.dy();
        FHalf = CurveWidth / 2 * std::abs(FScaleY);
        FReachX = std::max(0.0, CurveWidth / 2 * FScaleX - 0.5);
        const QRectF device = m.mapRect(plot);
        FFirst = int(std::floor(device.left()));
        FLow.assign(std::size_t(std::max(1.0, std::ceil(device.right()) - FFirst + 1)), 0);
        FHigh.assign(FLow.size(), -1);
    }

    // Whether the painter draws into pixels with only a scale and a shift: then the columns
    // are its device's.
    static bool Suits(const QPainter& painter) {
        return painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
               painter.deviceTransform().type() <= QTransform::TxScale &&
               painter.deviceTransform().m11() > 0;
    }

    // Draws the line through points (in the painter's coordinates).
    void Draw(const std::vector<QPointF>& points) {
        if (points.empty())
            return;
        std::size_t from = FLow.size(), to = 0;
        // A point widens the spans of the columns within the pen's reach on either side,
        // less half a pixel: the columns it only grazes stay clear.
        const auto extend = [&](double x, double y) {
            const long first = std::max(0L, std::lround(std::floor(x - FReachX)) - FFirst);
            const long last =
                std::min(long(FLow.size()) - 1, std::lround(std::floor(x + FReachX)) - FFirst);
            for (long c = first; c <= last; ++c) {
                const auto i = std::size_t(c);
                if (FHigh[i] < FLow[i]) {
                    FLow[i] = FHigh[i] = y;
                } else {
                    FLow[i] = std::min(FLow[i], y);
                    FHigh[i] = std::max(FHigh[i], y);
                }
                from = std::min(from, i);
                to = std::max(to, i);
            }
        };
        QPointF a(points.front().x() * FScaleX + FDx, points.front().y() * FScaleY + FDy);
        extend(a.x(), a.y());
        for (std::size_t k = 1; k < points.size(); ++k) {
            const QPointF b(points[k].x() * FScaleX + FDx, points[k].y() * FScaleY + FDy);
            // Where the segment crosses from one column into the next, it is in both.
            const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
            for (double edge = std::floor(left) + 1; edge <= right; edge += 1) {
                const double y = a.y() + (b.y() - a.y()) * (edge - a.x()) / (b.x() - a.x());
                extend(edge - 0.5, y);
                extend(edge + 0.5, y);
            }
            extend(b.x(), b.y());
            a = b;
        }
        if (from > to)
            return;
        FPainter.save();
        // What remains after resetting is the device's own scale (a high-density screen's):
        // undone, so that a pixel here is one of the device's.
        FPainter.resetTransform();
        FPainter.setWorldTransform(FPainter.deviceTransform().inverted());
        FPainter.setRenderHint(QPainter::Antialiasing, false);
        for (std::size_t i = from; i <= to; ++i) {
            if (FHigh[i] < FLow[i])
                continue;
            const int x = FFirst + int(i);
            const double top = FLow[i] - FHalf, bottom = FHigh[i] + FHalf;
            FLow[i] = 0;
            FHigh[i] = -1;
            const int firstRow = int(std::floor(top)), lastRow = int(std::floor(bottom));
            if (firstRow == lastRow) {
                Blend(x, firstRow, bottom - top);
                continue;
            }
            Blend(x, firstRow, firstRow + 1 - top);
            if (lastRow > firstRow + 1)
                FPainter.fillRect(QRect(x, firstRow + 1, 1, lastRow - firstRow - 1), CurveColor);
            Blend(x, lastRow, bottom - lastRow);
        }
        FPainter.restore();
    }

private:
    // A pixel the line covers partly: the line's colour by the share it covers.
    void Blend(int x, int y, double share) {
        if (share <= 0)
            return;
        QColor c = CurveColor;
        c.setAlphaF(float(std::min(1.0, share)));
        FPainter.fillRect(QRect(x, y, 1, 1), c);
    }

    QPainter& FPainter;
    double FScaleX = 1, FScaleY = 1, FDx = 0, FDy = 0, FHalf = 0.75, FReachX = 0.5;
    int FFirst = 0;
    std::vector<double> FLow, FHigh; // per column; empty where FHigh < FLow
};

// Each stretch of the curve spans the lowest to the highest rate in it: drawn as a light
// band behind the mean line, whole pixel columns at a time, so that a spike or a drop
// shorter than a point of the curve shows at its true height beside the maximum.
void PaintCurveRange(QPainter& painter, const TSessionChartGeometry& g, const TZoneTime& t) {
    const QColor range = CurveRangeColor;
    const auto y = [&](int rate) { return g.Y(std::clamp<double>(rate, g.RateLow, g.RateHigh)); };
    double left = 0, right = -1, top = 0, bottom = 0;
    const auto fill = [&] {
        if (right > left && bottom - top >= 0.5)
            painter.fillRect(QRectF(QPointF(left, top), QPointF(right, bottom)), range);
    };
    for (std::size_t i = 0; i < t.Curve.size(); ++i) {
        const TCurvePoint& p = t.Curve[i];
        if (p.HeartRate == NoHeartRate)
            continue;
        // A point runs on to the next one, but before a break only over its own time, so
        // that the range does not reach across a pause.
        const bool last = i + 1 == t.Curve.size() || t.Curve[i + 1].HeartRate == NoHeartRate;
        const std::int64_t endMs =
            last ? p.TimeMs + std::max<std::int64_t>(p.WeightMs, 1000) : t.Curve[i + 1].TimeMs;
        const double x0 = std::floor(g.X(double(p.TimeMs) / 60000.0));
        const double x1 = std::max(x0 + 1, std::floor(g.X(double(endMs) / 60000.0)));
        const double hi = y(std::max(p.High, p.HeartRate));
        const double lo = y(std::min(p.Low, p.HeartRate));
        if (x0 == left && x1 == right && right == left + 1) { // one column: widen its range
            top = std::min(top, hi);
            bottom = std::max(bottom, lo);
            continue;
        }
        fill();
        left = x0;
        right = x1;
        top = hi;
        bottom = lo;
    }
    fill();
}

} // namespace

void PaintSessionCurve(QPainter& painter, const TSessionChartGeometry& g, const TZoneTime& t) {
    // The curve; a pause or time without heart rate breaks it. A long session has more
    // points than the plot has pixel columns: each column keeps its first, lowest, highest
    // and last point, which draws the same ink at a fraction of the cost.
    painter.setClipRect(g.Plot.adjusted(-1, -1, 1, 1));
    PaintCurveRange(painter, g, t);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(CurveColor, CurveWidth));
    painter.setBrush(Qt::NoBrush);
    std::vector<QPointF> run;
    run.reserve(std::min<std::size_t>(t.Curve.size(), 4 * std::size_t(g.Plot.width() + 2)));
    // On paper and in vector files: segments one by one (a long polyline is stroked as one
    // polygon across the whole plot, which costs a hundred times more than its short pieces).
    // On pixels: columns.
    std::vector<QLineF> segments;
    std::optional<TColumnCurve> columns;
    if (TColumnCurve::Suits(painter))
        columns.emplace(painter, g.Plot);
    const auto flush = [&] {
        if (columns) {
            columns->Draw(run);
        } else {
            segments.clear();
            for (std::size_t i = 1; i < run.size(); ++i)
                segments.emplace_back(run[i - 1], run[i]);
            if (!segments.empty())
                painter.drawLines(segments.data(), int(segments.size()));
        }
        run.clear();
    };
    long column = LONG_MIN;
    std::size_t columnStart = 0;
    for (const TCurvePoint& p : t.Curve) {
        if (p.HeartRate == NoHeartRate) {
            flush();
            column = LONG_MIN;
            continue;
        }
        const QPointF at(g.X(double(p.TimeMs) / 60000.0),
                         g.Y(std::clamp<double>(p.HeartRate, g.RateLow, g.RateHigh)));
        const long c = std::lround(std::floor(at.x()));
        if (c != column || run.size() - columnStart < 4) {
            if (c != column) {
                column = c;
                columnStart = run.size();
            }
            run.push_back(at);
            continue;
        }
        // A fifth point in the column: of the three after the first, keep the lowest and
        // the highest, then the new last one.
        QPointF& a = run[columnStart + 1];
        QPointF& b = run[columnStart + 2];
        const QPointF last = run.back();
        QPointF low = a, high = a;
        for (const QPointF& q : {b, last}) {
            if (q.y() > low.y())
                low = q;
            if (q.y() < high.y())
                high = q;
        }
        a = low;
        b = high;
        run.back() = at;
    }
    flush();
}

} // namespace chart
