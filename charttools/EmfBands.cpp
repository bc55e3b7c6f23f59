// SPDX-License-Identifier: GPL-3.0-or-later
// Fills a metafile cannot say as such, said as bands of solid colour: linear and radial
// gradients, and see-through fills over what is already painted.
#include "charttools/EmfPaintEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace charttools {

namespace emf {

int ColourDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QRgb Blend(QRgb top, QRgb under, double alpha) {
    auto mix = [alpha](int t, int u) { return int(std::lround(alpha * t + (1 - alpha) * u)); };
    return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)),
                mix(qBlue(top), qBlue(under)));
}

QRgb GradientColour(const QGradientStops& stops, double t) {
    if (stops.isEmpty())
        return qRgb(0, 0, 0);
    t = std::clamp(t, 0.0, 1.0);
    if (t <= stops.first().first)
        return stops.first().second.rgb();
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const auto& [at, colour] = stops[i];
        if (t <= at) {
            const auto& [before, from] = stops[i - 1];
            const double f = at > before ? (t - before) / (at - before) : 1;
            return Blend(colour.rgb(), from.rgb(), f);
        }
    }
    return stops.last().second.rgb();
}

} // namespace emf

void TEmfEngine::EmitSolidFill(const QPainterPath& devicePath, const QColor& colour) {
    SelectSolidFill(colour);
    EmitDevicePolygons(devicePath.toFillPolygons(), true, devicePath.fillRule());
}

void TEmfEngine::EmitClippedFill(const QPolygonF& piece, const QPainterPath& devicePath,
                                 const QPolygonF& convexShape, const QColor& colour) {
    if (convexShape.isEmpty()) {
        QPainterPath path;
        path.addPolygon(piece);
        path.closeSubpath();
        EmitSolidFill(path.intersected(devicePath), colour);
        return;
    }
    // Convex in convex: cut directly, far quicker than the general path clipper.
    ClipConvex(piece, convexShape, FClipBuffers);
    if (FClipBuffers.Result.empty())
        return;
    SelectSolidFill(colour);
    AddDevicePolygon(FClipBuffers.Result.data(), qsizetype(FClipBuffers.Result.size()), true);
    WriteDevicePolygons(true, std::nullopt);
}

// A linear gradient as bands of solid colour across its direction, each clipped to the shape.
bool TEmfEngine::EmitGradientBands(const QPainterPath& devicePath) {
    const auto* gradient = static_cast<const QLinearGradient*>(FBrush.gradient());
    if (!gradient || gradient->type() != QGradient::LinearGradient ||
        gradient->coordinateMode() != QGradient::LogicalMode ||
        gradient->spread() != QGradient::PadSpread || !FBrush.transform().isIdentity())
        return false;
    const QGradientStops stops = gradient->stops();
    for (const auto& stop : stops)
        if (stop.second.alpha() != 255)
            return false;
    const QPointF from = FTransform.map(gradient->start());
    const QPointF to = FTransform.map(gradient->finalStop());
    const double length = QLineF(from, to).length();
    const QRectF area = devicePath.boundingRect().intersected(QRectF(FPicture));
    if (area.isEmpty())
        return true;
    if (!(length >= 1) || !std::isfinite(length)) {
        EmitSolidFill(devicePath, QColor(GradientColour(stops, 1)));
        return true;
    }
    const QPointF along = (to - from) / length;
    const QPointF across(-along.y(), along.x());
    // The stretch of the axis that the visible part of the shape covers, and how far the
    // shape reaches to either side of the axis.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    double left = low, right = -low;
    for (const QPointF& corner :
         {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
        const QPointF d = corner - from;
        low = std::min(low, d.x() * along.x() + d.y() * along.y());
        high = std::max(high, d.x() * along.x() + d.y() * along.y());
        left = std::min(left, d.x() * across.x() + d.y() * across.y());
        right = std::max(right, d.x() * across.x() + d.y() * across.y());
    }
    left -= 2;
    right += 2;
    std::vector<std::pair<double, double>> bands; // from, to along the axis, in pixels
    double start = std::floor(low);
    QRgb startColour = GradientColour(stops, start / length);
    for (double at = start + 1; at <= std::ceil(high); at += 1) {
        if (ColourDistance(GradientColour(stops, at / length), startColour) >= BandColourStep) {
            bands.emplace_back(start, at);
            start = at;
            startColour = GradientColour(stops, at / length);
        }
        if (int(bands.size()) > MaxBands)
            return false;
    }
    bands.emplace_back(start, std::ceil(high) + 1);
    const QPolygonF convexShape = ConvexPolygon(devicePath);
    for (const auto& [a, b] : bands) {
        // Each band reaches a pixel into the next, which covers it again: no seams.
        const QPointF p = from + along * a, q = from + along * (b + 1);
        EmitClippedFill(
            QPolygonF{p + across * left, q + across * left, q + across * right, p + across * right},
            devicePath, convexShape, QColor(GradientColour(stops, (a + b) / 2 / length)));
    }
    return true;
}

// A radial gradient centred on its focus as rings of solid colour, from the outside in, each
// ring's ellipse clipped to the shape and covered by the next one inside it.
bool TEmfEngine::EmitRadialBands(const QPainterPath& devicePath) {
    const auto* gradient = static_cast<const QRadialGradient*>(FBrush.gradient());
    if (!gradient || gradient->type() != QGradient::RadialGradient ||
        gradient->coordinateMode() != QGradient::LogicalMode ||
        gradient->spread() != QGradient::PadSpread || !FBrush.transform().isIdentity() ||
        gradient->focalPoint() != gradient->center() || gradient->focalRadius() > 0)
        return false;
    const QGradientStops stops = gradient->stops();
    for (const auto& stop : stops)
        if (stop.second.alpha() != 255)
            return false;
    // The painter's transform only scales and moves, so the circle becomes an ellipse.
    const QPointF centre = FTransform.map(gradient->center());
    const double rx = gradient->radius() * std::abs(FTransform.m11());
    const double ry = gradient->radius() * std::abs(FTransform.m22());
    if (devicePath.boundingRect().intersected(QRectF(FPicture)).isEmpty())
        return true;
    EmitSolidFill(devicePath, QColor(GradientColour(stops, 1)));
    const double steps = std::ceil(std::max(rx, ry));
    if (!(steps >= 1) || !std::isfinite(steps) || steps > 4 * MaxBands)
        return std::isfinite(steps);
    // Ring boundaries, outermost first, where the colour has moved on by a band's step.
    std::vector<double> edges{1.0};
    QRgb edgeColour = GradientColour(stops, 1);
    for (double k = steps - 1; k >= 0; --k) {
        const QRgb colour = GradientColour(stops, k / steps);
        if (ColourDistance(colour, edgeColour) >= BandColourStep) {
            edges.push_back((k + 1) / steps);
            edgeColour = colour;
        }
        if (int(edges.size()) > MaxBands)
            return false;
    }
    edges.push_back(0);
    const QPolygonF convexShape = ConvexPolygon(devicePath);
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const double outer = edges[i], inner = edges[i + 1];
        if (outer <= 0)
            break;
        // An ellipse of chords about six pixels long: closer than the rounding of the points.
        const double a = rx * outer, b = ry * outer;
        const int corners = std::clamp(int(std::ceil(2 * M_PI * std::max(a, b) / 6)), 12, 96);
        std::vector<QPointF>& circle = FUnitCircles[std::size_t(corners)];
        if (circle.empty())
            for (int k = 0; k < corners; ++k) {
                const double angle = 2 * M_PI * k / corners;
                circle.emplace_back(std::cos(angle), std::sin(angle));
            }
        QPolygonF ellipse;
        ellipse.reserve(corners);
        for (const QPointF& unit : circle)
            ellipse << centre + QPointF(a * unit.x(), b * unit.y());
        EmitClippedFill(ellipse, devicePath, convexShape,
                        QColor(GradientColour(stops, (outer + inner) / 2)));
    }
    return true;
}

// A see-through solid fill over what is already painted, as bands of the mixed colour; only
// where each row under the shape is one colour (a vertical gradient, a plain area).
bool TEmfEngine::EmitBlendedBands(const QPainterPath& devicePath, QRgb colour, double alpha) {
    const QRect area = devicePath.boundingRect().toAlignedRect().intersected(FPicture);
    if (area.isEmpty())
        return true;
    QImage mask(area.size(), QImage::Format_Grayscale8);
    if (mask.isNull()) {
        FDevice.FOutOfMemory = true;
        return true;
    }
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.translate(-area.topLeft());
        painter.fillPath(devicePath, Qt::white);
    }
    // The colour under each row, from its middle. A thin line crossing the row (a wall's
    // border) is left out of the judgement and covered by the band; anything more varied
    // needs a bitmap.
    const QImage canvas = Canvas(area);
    if (canvas.isNull())
        return true;
    std::vector<std::optional<QRgb>> under(std::size_t(area.height()));
    for (int y = 0; y < area.height(); ++y) {
        const uchar* inside = mask.constScanLine(y);
        int first = 0, last = area.width() - 1;
        while (first < area.width() && inside[first] != 255)
            ++first;
        if (first == area.width())
            continue;
        while (inside[last] != 255)
            --last;
        const auto* line =
            reinterpret_cast<const QRgb*>(canvas.constScanLine(area.top() + y)) + area.left();
        const QRgb reference = line[(first + last) / 2];
        int differing = 0, count = 0;
        for (int x = first; x <= last; ++x)
            if (inside[x] == 255) {
                ++count;
                differing += line[x] != reference && ColourDistance(line[x], reference) > 2;
            }
        if (differing > std::max(3, count / 10))
            return false;
        under[std::size_t(y)] = Blend(colour, reference, alpha);
    }
    const QPolygonF convexShape = ConvexPolygon(devicePath);
    for (int y = 0; y < area.height();) {
        if (!under[std::size_t(y)]) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < area.height() && under[std::size_t(end)] &&
               ColourDistance(*under[std::size_t(end)], *under[std::size_t(y)]) < BandColourStep)
            ++end;
        const QRectF band(area.left() - 1, area.top() + y, area.width() + 2, end - y + 1);
        EmitClippedFill(
            QPolygonF{band.topLeft(), band.topRight(), band.bottomRight(), band.bottomLeft()},
            devicePath, convexShape, QColor(*under[std::size_t((y + end - 1) / 2)]));
        y = end;
    }
    return true;
}

} // namespace charttools
