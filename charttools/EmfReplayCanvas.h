// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The replay canvas: everything painted on the metafile, kept in order so that the picture so
// far can be painted again as pixels for any area that needs them (a see-through fill mixed
// with what lies beneath, a clipped or turned shape sent as a bitmap).

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <variant>
#include <vector>

namespace charttools::emf {

// What was painted, kept so that the picture so far can be drawn again for any area that
// needs its pixels (see-through fills, bitmaps): state changes in order, and the drawings
// with the device area they may touch.
struct TSetPen {
    QPen Pen;
};
struct TSetBrush {
    QBrush Brush;
};
struct TSetBrushOrigin {
    QPointF Origin;
};
struct TSetFont {
    QFont Font;
};
struct TSetTransform {
    QTransform Transform;
};
struct TSetHints {
    QPainter::RenderHints Hints;
};
struct TSetOpacity {
    qreal Opacity;
};
struct TSetComposition {
    QPainter::CompositionMode Mode;
};
struct TSetClip {
    enum TKind { Off, ByPath, ByRegion, On } Kind;
    QPainterPath Path;
    QRegion Region;
    Qt::ClipOperation Operation = Qt::ReplaceClip;
};
struct TDrawPath {
    QPainterPath Path;
    bool OutlineOnly;
    QRect Bounds;
};
struct TDrawText {
    QPointF At;
    QString Text;
    QFont Font;
    QRect Bounds;
};
struct TDrawPixmap {
    QRectF Target;
    QPixmap Pixmap;
    QRectF Source;
    QRect Bounds;
};
struct TDrawImage {
    QRectF Target;
    QImage Image;
    QRectF Source;
    Qt::ImageConversionFlags Flags;
    QRect Bounds;
};
using TCanvasOp = std::variant<TSetPen, TSetBrush, TSetBrushOrigin, TSetFont, TSetTransform,
                               TSetHints, TSetOpacity, TSetComposition, TSetClip, TDrawPath,
                               TDrawText, TDrawPixmap, TDrawImage>;

// The device area a drawing may touch: its box, mapped, widened for the pen (and its mitres)
// and the smoothing of the edges; the whole plane when the numbers run away.
QRect DeviceBounds(const QRectF& logical, const QTransform& transform, double pad);

// The picture as the first `count` operations left it, on white paper; only the pixels
// inside `area` are there. A null image when there is no memory for it.
QImage PaintCanvas(const std::vector<TCanvasOp>& ops, const QRect& area, std::size_t count);

} // namespace charttools::emf
