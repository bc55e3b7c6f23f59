// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/ConvexClip.h"

#include <cmath>
#include <utility>

namespace charttools::emf {

// Expects a path of straight segments in one subpath, as a polygon or rectangle gives it; the
// closing point that closeSubpath repeats is dropped, so a square comes back with four corners.
QPolygonF ConvexPolygon(const QPainterPath& path) {
    // A curve, or a second move that starts another piece, makes the shape something other than
    // one polygon.
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isCurveTo() || (i > 0 && path.elementAt(i).isMoveTo()))
            return {};
    QPolygonF polygon;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF p = path.elementAt(i);
        // Repeated points would give edges of zero length, whose turn cannot be judged.
        if (polygon.isEmpty() || polygon.last() != p)
            polygon << p;
    }
    if (polygon.size() > 1 && polygon.first() == polygon.last())
        polygon.removeLast();
    if (polygon.size() < 3)
        return {};
    // Every turn the same way, and one round in all.
    int sign = 0;
    double turned = 0;
    // The cross product of each two edges in a row gives the side they turn to. The atan2 of cross
    // and dot gives the angle turned; for a unit square each corner turns pi/2, four times, so 2
    // pi in all.
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()],
                      c = polygon[(i + 2) % polygon.size()];
        const QPointF u = b - a, v = c - b;
        const double cross = u.x() * v.y() - u.y() * v.x();
        if (cross != 0) {
            const int s = cross > 0 ? 1 : -1;
            if (sign != 0 && s != sign)
                return {};
            sign = s;
        }
        turned += std::atan2(cross, u.x() * v.x() + u.y() * v.y());
    }
    // No turn at all means every point lies on one line. A total of 4 pi would be a star wound
    // twice round.
    if (sign == 0 || std::abs(std::abs(turned) - 2 * M_PI) > 1e-6)
        return {};
    return polygon;
}

// The shoelace sum's sign gives the clip polygon's winding, so that inside comes out as side >= 0
// either way round.
void ClipConvex(const QPolygonF& subject, const QPolygonF& clip, TClipBuffers& buffers) {
    // Which side is inside follows the clip polygon's direction.
    double area = 0;
    for (qsizetype i = 0; i < clip.size(); ++i) {
        const QPointF a = clip[i], b = clip[(i + 1) % clip.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    const double direction = area > 0 ? 1 : -1;
    std::vector<QPointF>& result = buffers.Result;
    std::vector<QPointF>& input = buffers.Input;
    std::vector<double>& sides = buffers.Sides;
    result.assign(subject.begin(), subject.end());
    // The Sutherland–Hodgman method cuts one clip edge at a time. It stops early once nothing is
    // left.
    for (qsizetype e = 0; e < clip.size() && !result.empty(); ++e) {
        const QPointF a = clip[e], b = clip[(e + 1) % clip.size()];
        // Swapping hands the last result on as input without copying, and keeps both allocations.
        std::swap(input, result);
        result.clear();
        sides.resize(input.size());
        for (std::size_t i = 0; i < input.size(); ++i)
            sides[i] = direction * ((b.x() - a.x()) * (input[i].y() - a.y()) -
                                    (b.y() - a.y()) * (input[i].x() - a.x()));
        for (std::size_t i = 0; i < input.size(); ++i) {
            const std::size_t next = i + 1 == input.size() ? 0 : i + 1;
            const QPointF p = input[i], q = input[next];
            const double sp = sides[i], sq = sides[next];
            // A corner lying on the edge counts as inside.
            if (sp >= 0)
                result.push_back(p);
            // The edge is crossed at the fraction sp / (sp - sq) of the way from p to q; sp = 2
            // and sq = -1 give 2/3.
            if ((sp >= 0) != (sq >= 0))
                result.push_back(p + (q - p) * (sp / (sp - sq)));
        }
    }
    // Fewer than three corners enclose no area.
    if (result.size() < 3)
        result.clear();
}

} // namespace charttools::emf
