// SPDX-License-Identifier: GPL-3.0-or-later
// The pens, brushes and fonts the metafile has selected, and the polygons it is sent: each
// object is made only when it differs from the one selected already.
#include "charttools/EmfPaintEngine.h"

#include <algorithm>
#include <cmath>

namespace charttools {

// Keeps the metafile's pen, brush, font and text colour in step with the engine's current ones,
// and turns device-space polygons into poly-polygon or poly-polyline records. Each made object
// kind has two handle slots, its base slot plus 0 or 1: a new object is created in the slot not
// last used and selected, and only then is the previous one deleted, so the metafile never deletes
// an object while it is selected. The FEmitted copies and Valid flags hold what the metafile has
// now, so each Select call returns at once when nothing changed; begin clears the flags.
// AddDevicePolygon gathers points into shared buffers that WriteDevicePolygons writes as one
// record and then empties.
void TEmfEngine::SelectPen() {
    if (FPenValid && FEmittedPen == FPen)
        return;
    const std::uint32_t old = PenSlot + std::uint32_t(FPenToggle);
    // Only a pen this engine made is deleted later; the stock NULL_PEN never is.
    const bool hadOwn = FPenValid && FEmittedPen.style() != Qt::NoPen;
    if (FPen.style() == Qt::NoPen) {
        Simple(EMR_SELECTOBJECT, NULL_PEN);
    } else {
        std::uint32_t style = PS_SOLID;
        // Styles with no metafile counterpart, custom dashes among them, fall back to solid;
        // PenNeedsRaster keeps custom dashes off the vector path in DrawShape.
        switch (FPen.style()) {
        case Qt::DashLine:
            style = PS_DASH;
            break;
        case Qt::DotLine:
            style = PS_DOT;
            break;
        case Qt::DashDotLine:
            style = PS_DASHDOT;
            break;
        case Qt::DashDotDotLine:
            style = PS_DASHDOTDOT;
            break;
        default:
            break;
        }
        double width = FPen.widthF();
        // The square root of the determinant is the mean scale: scaling 2 by 3 turns a width of 1
        // into about 2.45.
        if (!FPen.isCosmetic())
            width *= std::sqrt(std::abs(FTransform.determinant()));
        // A width of 0, a hairline, still gives a pen of one unit.
        const std::int32_t w = std::max<std::int32_t>(1, Clamp32(width));
        // With the toggle at 0 the new pen goes into PenSlot + 1, leaving PenSlot + 0 selected
        // until the line below.
        const std::uint32_t slot = PenSlot + std::uint32_t(1 - FPenToggle);
        Begin(EMR_CREATEPEN)
            .U32(slot)
            .U32(style)
            .I32(w)
            .I32(0)
            .U32(ColorRef(FPen.color()))
            .Finish();
        Simple(EMR_SELECTOBJECT, slot);
        // The toggle now names the slot of the pen just made.
        FPenToggle = 1 - FPenToggle;
    }
    if (hadOwn)
        Simple(EMR_DELETEOBJECT, old);
    FEmittedPen = FPen;
    FPenValid = true;
}

void TEmfEngine::SelectBrush() {
    if (FBrushValid && FEmittedBrush == FBrush)
        return;
    const std::uint32_t old = BrushSlot + std::uint32_t(FBrushToggle);
    // A stock NULL_BRUSH in use is never deleted.
    const bool hadOwn = FBrushValid && FEmittedBrush.style() != Qt::NoBrush;
    if (FBrush.style() == Qt::NoBrush) {
        Simple(EMR_SELECTOBJECT, NULL_BRUSH);
    } else {
        // Only the brush's colour reaches the metafile; callers use this for solid fills only.
        const std::uint32_t slot = BrushSlot + std::uint32_t(1 - FBrushToggle);
        Begin(EMR_CREATEBRUSHINDIRECT)
            .U32(slot)
            .U32(BS_SOLID)
            .U32(ColorRef(FBrush.color()))
            .U32(0)
            .Finish();
        Simple(EMR_SELECTOBJECT, slot);
        FBrushToggle = 1 - FBrushToggle;
    }
    if (hadOwn)
        Simple(EMR_DELETEOBJECT, old);
    FEmittedBrush = FBrush;
    FBrushValid = true;
}

void TEmfEngine::SelectFont(const QFont& font) {
    if (FFontValid && FEmittedFont == font)
        return;
    const std::uint32_t slot = FontSlot + std::uint32_t(1 - FFontToggle);
    // Point sizes are converted at 96 dpi: 12 pt gives 16 pixels.
    double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    pixels *= std::sqrt(std::abs(FTransform.determinant()));
    TLogFont logFont;
    // A negative height asks for the character height rather than the cell height.
    logFont.Height = -std::max<std::int32_t>(1, Clamp32(pixels));
    logFont.Weight = std::clamp(int(font.weight()), 1, 1000);
    logFont.Italic = font.italic();
    logFont.Underline = font.underline();
    logFont.StrikeOut = font.strikeOut();
    logFont.Face = font.family();
    EmitFont(slot, logFont);
    Simple(EMR_SELECTOBJECT, slot);
    // There is no stock font here, so any earlier font is always ours and is deleted once the new
    // one is selected.
    if (FFontValid)
        Simple(EMR_DELETEOBJECT, FontSlot + std::uint32_t(FFontToggle));
    FFontToggle = 1 - FFontToggle;
    FEmittedFont = font;
    FFontValid = true;
}

void TEmfEngine::SetTextColour(const QColor& colour) {
    if (FTextColourValid && FEmittedTextColour == colour)
        return;
    Simple(EMR_SETTEXTCOLOR, ColorRef(colour));
    FEmittedTextColour = colour;
    FTextColourValid = true;
}

void TEmfEngine::EmitPolygons(const QList<QPolygonF>& polygons, bool closed, Qt::FillRule rule) {
    QList<QPolygonF> device;
    device.reserve(polygons.size());
    for (const QPolygonF& polygon : polygons)
        device.push_back(FTransform.map(polygon));
    EmitDevicePolygons(device, closed, rule);
}

void TEmfEngine::AddDevicePolygon(const QPointF* points, qsizetype count, bool closed) {
    // A closing point equal to the first is dropped, as a polygon record closes itself: a square
    // of five points ending where it began sends four.
    if (closed && count > 1 && points[0] == points[count - 1])
        --count;
    // Fewer than two points draws nothing and adds no count either, so counts and points stay
    // matched.
    if (count < 2)
        return;
    FPolygonCounts.push_back(std::uint32_t(count));
    for (qsizetype i = 0; i < count; ++i)
        FPolygonPoints.emplace_back(Clamp32(points[i].x()), Clamp32(points[i].y()));
}

void TEmfEngine::EmitDevicePolygons(const QList<QPolygonF>& polygons, bool closed,
                                    std::optional<Qt::FillRule> rule) {
    for (const QPolygonF& polygon : polygons)
        AddDevicePolygon(polygon.constData(), polygon.size(), closed);
    WriteDevicePolygons(closed, rule);
}

void TEmfEngine::WriteDevicePolygons(bool closed, std::optional<Qt::FillRule> rule) {
    if (FPolygonPoints.empty())
        return;
    // The fill mode matters only for closed shapes; with the rule empty it is set only if no mode
    // has been set since begin, otherwise the current one is kept.
    if (closed && (rule || FEmittedFillMode == 0)) {
        const std::uint32_t mode =
            rule.value_or(Qt::OddEvenFill) == Qt::WindingFill ? WINDING : ALTERNATE;
        if (FEmittedFillMode != mode) {
            Simple(EMR_SETPOLYFILLMODE, mode);
            FEmittedFillMode = mode;
        }
    }
    // The record carries the bounds of all points gathered.
    int left = FPolygonPoints.front().x(), right = left;
    int top = FPolygonPoints.front().y(), bottom = top;
    for (const QPoint& p : FPolygonPoints) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // Every point fits the 16-bit records, which take half the room.
    const bool small =
        left >= SHRT_MIN && right <= SHRT_MAX && top >= SHRT_MIN && bottom <= SHRT_MAX;
    const std::uint32_t type = closed ? (small ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON)
                                      : (small ? EMR_POLYPOLYLINE16 : EMR_POLYPOLYLINE);
    WritePolygonsRecord(Begin(type), QRect(QPoint(left, top), QPoint(right, bottom)),
                        FPolygonCounts, FPolygonPoints, small);
    // Emptied for the next gathering, whichever record type was written.
    FPolygonPoints.clear();
    FPolygonCounts.clear();
}

void TEmfEngine::SelectSolidFill(const QColor& colour) {
    static const QPen noPen(Qt::NoPen);
    // What SelectBrush and SelectPen would find selected already, without making the brush.
    if (FBrushValid && FEmittedBrush.style() == Qt::SolidPattern &&
        FEmittedBrush.color() == colour && FEmittedBrush.transform().isIdentity() && FPenValid &&
        FEmittedPen == noPen)
        return;
    // The engine's own pen and brush are restored afterwards, so later drawings still see the
    // caller's state; only the metafile's selection changes.
    const QBrush brush = FBrush;
    const QPen pen = FPen;
    FBrush = QBrush(colour);
    FPen = noPen;
    SelectBrush();
    SelectPen();
    FBrush = brush;
    FPen = pen;
}

} // namespace charttools
