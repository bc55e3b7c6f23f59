// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/EmfPaintEngine.h"

#include <QFontMetricsF>
#include <QTextItem>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace charttools {

// Drives the metafile from QPainter's calls. begin leaves room for the header and sets text
// mapping, a transparent background and baseline text alignment; updateState copies pen, brush,
// font, transform, opacity, composition and clip into members and also appends them to FCanvasOps.
// Each drawing is recorded on FCanvasOps too, then written as vector records where possible,
// otherwise as a bitmap of its device area rendered from those operations. Text is held back in
// FPendingText so that a see-through shadow followed by its text can be dropped, and every shape,
// pixmap, image and end flushes it first. end releases the selected objects, appends the EOF
// record and writes the header with the final byte and record counts into the room left, handing
// the bytes to the device.
bool TEmfEngine::begin(QPaintDevice*) {
    FRecords = QByteArray(HeaderSize, '\0'); // the header goes here once the size is known
    FRecordCount = 0;
    // A fresh metafile has nothing selected, so the first Select of each kind must write its
    // object.
    FPenValid = FBrushValid = FFontValid = FTextColourValid = false;
    // 0 stands for no mode set yet; WriteDevicePolygons sets one on the first closed shape.
    FEmittedFillMode = 0;
    FPendingText.reset();
    FPicture = QRect(QPoint(0, 0), FDevice.FSize);
    FCanvasOps.clear();
    FRecords.reserve(128 * 1024);
    Simple(EMR_SETMAPMODE, MM_TEXT);
    Simple(EMR_SETBKMODE, TRANSPARENT);
    Simple(EMR_SETTEXTALIGN, TA_BASELINE);
    setActive(true);
    return true;
}

bool TEmfEngine::end() {
    // A held text must be written before the EOF record.
    FlushPendingText();
    // Release the objects still selected: stock objects in, ours deleted.
    if (FPenValid) {
        // The stock object goes in first, so our pen is no longer selected when it is deleted.
        Simple(EMR_SELECTOBJECT, NULL_PEN);
        Simple(EMR_DELETEOBJECT, PenSlot + std::uint32_t(FPenToggle));
    }
    if (FBrushValid) {
        Simple(EMR_SELECTOBJECT, NULL_BRUSH);
        Simple(EMR_DELETEOBJECT, BrushSlot + std::uint32_t(FBrushToggle));
    }
    if (FFontValid)
        Simple(EMR_DELETEOBJECT, FontSlot + std::uint32_t(FFontToggle));
    // EOF record: no palette entries, the palette offset 16, and this record's own size 20.
    Begin(EMR_EOF).U32(0).U32(16).U32(20).Finish();

    // The header, written into the room left for it at the start.
    const QByteArray header =
        HeaderRecord(FDevice.FSize, std::uint32_t(FRecords.size()), FRecordCount + 1);
    std::memcpy(FRecords.data(), header.constData(), HeaderSize);
    FDevice.FData = std::move(FRecords);
    FRecords = QByteArray();
    // The recorded operations can hold images and fonts; they are freed once the metafile is done.
    FCanvasOps.clear();
    FCanvasOps.shrink_to_fit();
    setActive(false);
    return true;
}

void TEmfEngine::updateState(const QPaintEngineState& changed) {
    const DirtyFlags dirty = changed.state();
    // Every change also goes onto the canvas list, so a replay of the first n operations sees the
    // state in force at that point.
    if (dirty & DirtyPen) {
        FPen = changed.pen();
        FCanvasOps.push_back(TSetPen{FPen});
    }
    if (dirty & DirtyBrush) {
        FBrush = changed.brush();
        FCanvasOps.push_back(TSetBrush{FBrush});
    }
    if (dirty & DirtyBrushOrigin)
        FCanvasOps.push_back(TSetBrushOrigin{changed.brushOrigin()});
    if (dirty & DirtyFont) {
        FFont = changed.font();
        FCanvasOps.push_back(TSetFont{FFont});
    }
    if (dirty & DirtyTransform) {
        FTransform = changed.transform();
        FCanvasOps.push_back(TSetTransform{FTransform});
    }
    if (dirty & DirtyHints)
        FCanvasOps.push_back(TSetHints{changed.renderHints()});
    if (dirty & DirtyOpacity) {
        FOpacity = changed.opacity();
        FCanvasOps.push_back(TSetOpacity{FOpacity});
    }
    if (dirty & DirtyCompositionMode) {
        FComposition = changed.compositionMode();
        FCanvasOps.push_back(TSetComposition{FComposition});
    }
    if (dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
        // Clipping is honoured by drawing clipped shapes as bitmaps of the clipped area.
        FClipped = changed.isClipEnabled() && changed.clipOperation() != Qt::NoClip;
        if (!FClipped) {
            FCanvasOps.push_back(TSetClip{TSetClip::Off, {}, {}});
        } else if (dirty & DirtyClipPath) {
            FCanvasOps.push_back(
                TSetClip{TSetClip::ByPath, changed.clipPath(), {}, changed.clipOperation()});
        } else if (dirty & DirtyClipRegion) {
            FCanvasOps.push_back(
                TSetClip{TSetClip::ByRegion, {}, changed.clipRegion(), changed.clipOperation()});
        } else {
            // Clipping enabled again with the clip already recorded.
            FCanvasOps.push_back(TSetClip{TSetClip::On, {}, {}});
        }
    }
}

// True for a pen the metafile pen cannot express: a patterned or gradient brush, a colour not
// fully opaque, or custom dashes.
bool TEmfEngine::PenNeedsRaster() const {
    if (FPen.style() == Qt::NoPen)
        return false;
    return FPen.brush().style() != Qt::SolidPattern || FPen.color().alpha() != 255 ||
           FPen.style() == Qt::CustomDashLine;
}

// TxScale covers translation and scaling, so shapes keep their axis-aligned form.
bool TEmfEngine::Plain() const {
    return FOpacity >= 1 && FComposition == QPainter::CompositionMode_SourceOver && !FClipped &&
           FTransform.type() <= QTransform::TxScale;
}

void TEmfEngine::EmitOutline(const QPainterPath& path) {
    if (FPen.style() == Qt::NoPen)
        return;
    const QBrush brush = FBrush;
    FBrush = QBrush(Qt::NoBrush);
    SelectBrush();
    SelectPen();
    FBrush = brush;
    // Each subpath goes out as an open polyline; a closed subpath repeats its first point, so its
    // line still returns to the start.
    QList<QPolygonF> polygons = path.toSubpathPolygons();
    EmitPolygons(polygons, false, path.fillRule());
}

void TEmfEngine::PaintOnCanvas(const QPainterPath& path, bool outlineOnly) {
    double pad = 2; // smoothed edges
    if (FPen.style() != Qt::NoPen) {
        // Half the pen's width, stretched by the transform unless cosmetic, out to the
        // longest mitre.
        double width = std::max(FPen.widthF(), 1.0);
        if (!FPen.isCosmetic())
            width *= std::max(std::hypot(FTransform.m11(), FTransform.m12()),
                              std::hypot(FTransform.m21(), FTransform.m22()));
        // Width 2 at scale 1 with the default mitre limit of 2 gives a pad of 2 + 2 × 2 + 1 = 7
        // pixels.
        pad += width * std::max(FPen.miterLimit(), 1.0) + 1;
    }
    DrawOnCanvas(
        TDrawPath{path, outlineOnly, DeviceBounds(path.controlPointRect(), FTransform, pad)});
}

void TEmfEngine::DrawShape(const QPainterPath& path, bool outlineOnly) {
    FlushPendingText();
    // An outline-only draw or a shape with no brush is never filled.
    const bool filled = !outlineOnly && FBrush.style() != Qt::NoBrush;
    const QPainterPath devicePath = FTransform.map(path);
    bool done = false;
    if (Plain() && !PenNeedsRaster()) {
        // An opaque solid fill, or no fill, is written directly as polygons.
        if (!filled || (FBrush.style() == Qt::SolidPattern && FBrush.color().alpha() == 255)) {
            if (filled) {
                SelectBrush();
                SelectPen();
                // Filled shapes go as closed polygons drawn with the selected brush and pen in one
                // record.
                EmitPolygons(path.toSubpathPolygons(), true, path.fillRule());
            } else if (FPen.style() != Qt::NoPen) {
                SelectPen();
                EmitPolygons(path.toSubpathPolygons(), false, path.fillRule());
            }
            done = true;
        } else if (FBrush.style() == Qt::LinearGradientPattern ||
                   FBrush.style() == Qt::RadialGradientPattern) {
            // When a band emitter returns false, the shape falls through to the later steps; on
            // success only the outline remains to write.
            done = FBrush.style() == Qt::LinearGradientPattern ? EmitGradientBands(devicePath)
                                                               : EmitRadialBands(devicePath);
            if (done)
                EmitOutline(path);
        }
    }
    // A see-through solid fill is mixed with what lies below; opacity under 1 is allowed here,
    // unlike Plain.
    if (!done && filled && FBrush.style() == Qt::SolidPattern && !FClipped &&
        FComposition == QPainter::CompositionMode_SourceOver &&
        FTransform.type() <= QTransform::TxScale && !PenNeedsRaster()) {
        // See-through: mixed with what lies beneath, read before the shape is painted.
        done = EmitBlendedBands(devicePath, FBrush.color().rgb(),
                                std::clamp(FBrush.color().alphaF() * FOpacity, 0.0, 1.0));
        // With full opacity the pen is opaque too and goes out as vectors.
        if (done && FOpacity >= 1)
            EmitOutline(path);
        else if (done && FPen.style() != Qt::NoPen)
            done = false; // a see-through outline as well: the bitmap below shows both
    }
    // Every shape is painted on the canvas even when written as vectors, and only after blended
    // bands have read what lay beneath, so later bitmaps and blends show it.
    PaintOnCanvas(path, outlineOnly);
    if (done)
        return;
    // The pad is in logical units, before the transform stretches it.
    const double pad = FPen.style() == Qt::NoPen ? 0 : std::max(FPen.widthF(), 1.0);
    // Fallback: the shape's area, padded by the pen and 2 more pixels for smoothed edges, cut to
    // the picture and written as a bitmap.
    EmitArea(FTransform.mapRect(path.controlPointRect().adjusted(-pad, -pad, pad, pad))
                 .adjusted(-2, -2, 2, 2)
                 .toAlignedRect()
                 .intersected(FPicture));
}

QImage TEmfEngine::Canvas(const QRect& area, std::size_t count) const {
    QImage image = PaintCanvas(FCanvasOps, area, count);
    // A null image means the canvas could not be made; the flag tells the device's owner not to
    // write the metafile.
    if (image.isNull())
        FDevice.FOutOfMemory = true;
    return image;
}

void TEmfEngine::EmitArea(const QRect& area) {
    // Empty when the drawing lies wholly outside the picture.
    if (area.isEmpty())
        return;
    const QImage canvas = Canvas(area);
    // Source and destination are the same rectangle, so pixels map one to one.
    if (!canvas.isNull())
        EmitBitmap({area, &canvas, area});
}

void TEmfEngine::drawPath(const QPainterPath& path) {
    DrawShape(path, false);
}

void TEmfEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
    if (count <= 0)
        return;
    QPainterPath path;
    path.addPolygon(QPolygonF(points, points + count));
    if (mode != PolylineMode)
        path.closeSubpath();
    // Polyline mode keeps the odd-even rule; it is drawn as an outline only.
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    DrawShape(path, mode == PolylineMode);
}

void TEmfEngine::drawLines(const QLineF* lines, int count) {
    for (int i = 0; i < count; ++i) {
        // Each line becomes its own two-point polyline and record.
        const QPointF ends[2] = {lines[i].p1(), lines[i].p2()};
        drawPolygon(ends, 2, PolylineMode);
    }
}

void TEmfEngine::drawRects(const QRectF* rects, int count) {
    for (int i = 0; i < count; ++i) {
        const QRectF& r = rects[i];
        const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        // Each rectangle is drawn as a closed four-corner polygon, so transforms and clipping
        // follow the polygon rules.
        drawPolygon(corners, 4, OddEvenMode);
    }
}

void TEmfEngine::drawEllipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    drawPath(path);
}

void TEmfEngine::WriteText(const TPendingText& pending) {
    const QTransform transform = FTransform;
    // A held text is written with the transform of its own draw call; the current one is restored
    // at each exit.
    FTransform = pending.Transform;
    // Rotation or shear: types above TxScale.
    if (FTransform.type() > QTransform::TxScale) {
        // Turned text: the metafile's text cannot follow, so it goes as a picture.
        EmitArea(FTransform.mapRect(pending.Logical)
                     .adjusted(-2, -2, 2, 2)
                     .toAlignedRect()
                     .intersected(FPicture));
        FTransform = transform;
        return;
    }
    SelectFont(pending.Font);
    QColor colour = pending.Colour;
    // A see-through colour is mixed with the canvas pixel under the text's middle as it was before
    // the text itself was painted.
    if (pending.Alpha < 1) {
        const QPoint under = pending.Transform.map(pending.Logical.center()).toPoint();
        const QRgb back =
            FPicture.contains(under)
                ? Canvas(QRect(under, QSize(1, 1)), pending.CanvasOpsBefore).pixel(under)
                : qRgb(255, 255, 255);
        colour = QColor(Blend(colour.rgb(), back, pending.Alpha));
    }
    SetTextColour(colour);
    const double scale = std::sqrt(std::abs(FTransform.determinant()));
    TTextOut out;
    // Bounds and reference point in device pixels; the reference is the baseline start, as begin
    // set baseline alignment.
    out.Bounds = FTransform.mapRect(pending.Logical).toAlignedRect();
    const QPointF origin = FTransform.map(pending.At);
    out.Reference = QPoint(Clamp32(origin.x()), Clamp32(origin.y()));
    out.Text = pending.Text;
    // Advances per UTF-16 unit, rounded so that they add up to the whole width. For text that
    // runs left to right, where each unit ends on the line with the text shaped once; other
    // text measures each beginning of it on its own.
    const bool leftToRight = std::none_of(out.Text.begin(), out.Text.end(), [](QChar c) {
        const QChar::Direction d = c.direction();
        return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN || d == QChar::DirRLE ||
               d == QChar::DirRLO || d == QChar::DirRLI;
    });
    // Only left-to-right text is laid out; right-to-left text measures prefixes with the font
    // metrics below.
    QTextLayout layout(out.Text, pending.Font);
    QTextLine line;
    if (leftToRight) {
        layout.beginLayout();
        line = layout.createLine();
        // Room for every unit keeps the whole text on one line.
        line.setNumColumns(int(out.Text.size()));
        layout.endLayout();
    }
    const QFontMetricsF metrics(pending.Font);
    std::int32_t placed = 0;
    for (qsizetype i = 0; i < out.Text.size(); ++i) {
        // Each advance is the difference between consecutive rounded end positions, so rounding
        // never accumulates and the sum equals the last end.
        const double x = leftToRight ? line.cursorToX(int(i + 1))
                                     : metrics.horizontalAdvance(out.Text.left(i + 1));
        const std::int32_t end = Clamp32(x * scale);
        out.Advances.push_back(end - placed);
        placed = end;
    }
    EmitText(out);
    FTransform = transform;
}

void TEmfEngine::FlushPendingText() {
    if (!FPendingText)
        return;
    // The member is cleared before writing, so no held text remains afterwards.
    const TPendingText pending = std::move(*FPendingText);
    FPendingText.reset();
    WriteText(pending);
}

void TEmfEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
    const QString text = item.text();
    if (text.isEmpty())
        return;
    // The logical box runs from ascent above the baseline point p to descent below it.
    TPendingText next{
        p,
        text,
        item.font(),
        FPen.color(),
        QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()),
        FTransform};
    // A see-through text colour is mixed with what lies under the text's middle; worked out
    // only when the text goes out (a shadow never does).
    const double alpha = std::clamp(next.Colour.alphaF() * FOpacity, 0.0, 1.0);
    // Counted before the text is added to the canvas, so the blend colour is read from what lay
    // beneath the text.
    next.CanvasOpsBefore = FCanvasOps.size();
    next.Alpha = alpha;
    // Glyphs may reach beyond the text's box (accents, slanted letters): a line's height
    // around it.
    const QFontMetricsF metrics(next.Font);
    DrawOnCanvas(TDrawText{p, text, next.Font,
                           DeviceBounds(next.Logical, FTransform, 2 + metrics.height())});
    // A see-through text drawn right under the same text is its shadow: a reader of the
    // metafile would read the words twice, so only the text itself goes out.
    if (FPendingText) {
        // Positions are compared in device pixels: a shadow one pixel right and down is within the
        // 3-pixel limit.
        const QPointF shift = FTransform.map(p) - FPendingText->Transform.map(FPendingText->At);
        // The held text is the shadow and is dropped; the new text is kept.
        if (FPendingText->Text == text && std::abs(shift.x()) <= 3 && std::abs(shift.y()) <= 3)
            FPendingText.reset();
        else
            FlushPendingText();
    }
    // Only see-through text is held back, so an opaque text is never dropped as a shadow.
    if (alpha < 1)
        FPendingText = std::move(next);
    else
        WriteText(next);
}

void TEmfEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) {
    FlushPendingText();
    // Pixmaps and images are always written as bitmaps of their device area, padded 2 pixels and
    // cut to the picture.
    DrawOnCanvas(TDrawPixmap{r, pm, sr, DeviceBounds(r, FTransform, 2)});
    EmitArea(FTransform.mapRect(r).adjusted(-2, -2, 2, 2).toAlignedRect().intersected(FPicture));
}

void TEmfEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                           Qt::ImageConversionFlags flags) {
    FlushPendingText();
    DrawOnCanvas(TDrawImage{r, image, sr, flags, DeviceBounds(r, FTransform, 2)});
    EmitArea(FTransform.mapRect(r).adjusted(-2, -2, 2, 2).toAlignedRect().intersected(FPicture));
}

} // namespace charttools
