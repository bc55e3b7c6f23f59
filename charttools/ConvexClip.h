// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Convex polygons cut by convex polygons: the quick way to clip a band of colour to a bar,
// where the general path clipper would take far longer.

#include <QPainterPath>
#include <QPolygonF>
#include <vector>

namespace charttools::emf {

// A shape as one convex polygon, its corners in order without the closing repeat; empty
// when the shape is anything else (several pieces, curves, a dent, crossing edges).
QPolygonF ConvexPolygon(const QPainterPath& path);

// Room reused from one cut to the next.
struct TClipBuffers {
    std::vector<QPointF> Result, Input;
    std::vector<double> Sides; // of each corner against the edge
};

// The part of the convex polygon `subject` inside the convex polygon `clip` (both as
// ConvexPolygon gives them), cut edge by edge, into buffers.Result (empty when nothing or
// no area is left).
void ClipConvex(const QPolygonF& subject, const QPolygonF& clip, TClipBuffers& buffers);

} // namespace charttools::emf
