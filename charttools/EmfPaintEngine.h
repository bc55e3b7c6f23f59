// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The paint engine behind TEmfDevice, which decides how each drawing goes into the metafile:
// as polygons, text and solid bands where the metafile can say it, as a bitmap of the area
// from the replay canvas where it cannot. Its members are defined in EmfPaintEngine.cpp (the
// decisions), EmfObjects.cpp (pens, brushes, fonts and polygons as selected and written) and
// EmfBands.cpp (gradients and see-through fills as bands of solid colour).

#include "charttools/ConvexClip.h"
#include "charttools/EmfDevice.h"
#include "charttools/EmfRecords.h"
#include "charttools/EmfReplayCanvas.h"

#include <QPaintEngine>
#include <array>
#include <climits>
#include <optional>

namespace charttools {

namespace emf {

// A band of solid colour stands for a stretch of a gradient whose colour changes by at most
// this much (per channel, out of 255): the band's middle colour is then at most half of it off.
constexpr int BandColourStep = 3;
// More bands than this for one fill, and a bitmap is smaller.
constexpr int MaxBands = 2048;

int ColourDistance(QRgb a, QRgb b);
// `alpha` of `top` over `under`.
QRgb Blend(QRgb top, QRgb under, double alpha);
// The colour of a gradient at position t (0 ... 1 between its ends; padded beyond them).
QRgb GradientColour(const QGradientStops& stops, double t);

} // namespace emf

// The engine's files speak the metafile's own terms throughout.
using namespace emf;

class TEmfEngine : public QPaintEngine {
public:
    explicit TEmfEngine(TEmfDevice& device) : QPaintEngine(AllFeatures), FDevice(device) {}

    bool begin(QPaintDevice*) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawRects(const QRectF* rects, int count) override;
    void drawEllipse(const QRectF& rect) override;
    void drawTextItem(const QPointF& p, const QTextItem& item) override;
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags flags) override;
    Type type() const override { return Type(User + 0x454D); }

private:
    // A text waiting to see whether it is the shadow of the next one.
    struct TPendingText {
        QPointF At;
        QString Text;
        QFont Font;
        QColor Colour;
        QRectF Logical;
        QTransform Transform;
        // A see-through colour is mixed with what lay under the text's middle before it was
        // drawn: after this many canvas operations, with this opacity.
        std::size_t CanvasOpsBefore = 0;
        double Alpha = 1;
    };

    TRecord Begin(std::uint32_t type) {
        ++FRecordCount;
        return TRecord(FRecords, type);
    }
    void Simple(std::uint32_t type, std::uint32_t value) { Begin(type).U32(value).Finish(); }
    bool PenNeedsRaster() const;
    bool Plain() const; // no opacity, no unusual composition, no clip, no turn
    void SelectPen();
    void SelectBrush();
    void SelectFont(const QFont& font);
    void SetTextColour(const QColor& colour);
    void EmitPolygons(const QList<QPolygonF>& polygons, bool closed, Qt::FillRule rule);
    // With `rule` empty, the polygons look the same under either fill rule.
    void EmitDevicePolygons(const QList<QPolygonF>& polygons, bool closed,
                            std::optional<Qt::FillRule> rule);
    // The same in two steps: polygons gathered one by one, then written as one record.
    void AddDevicePolygon(const QPointF* points, qsizetype count, bool closed);
    void WriteDevicePolygons(bool closed, std::optional<Qt::FillRule> rule);
    // Selects a brush of the colour and no pen.
    void SelectSolidFill(const QColor& colour);
    void EmitSolidFill(const QPainterPath& devicePath, const QColor& colour);
    // The part of `piece` (a convex polygon, device coordinates) inside the shape filled with
    // the colour; `convexShape` is the shape's ConvexPolygon.
    void EmitClippedFill(const QPolygonF& piece, const QPainterPath& devicePath,
                         const QPolygonF& convexShape, const QColor& colour);
    // A shape filled with the brush and outlined with the pen, in logical coordinates.
    void DrawShape(const QPainterPath& path, bool outlineOnly);
    bool EmitGradientBands(const QPainterPath& devicePath);
    bool EmitRadialBands(const QPainterPath& devicePath);
    bool EmitBlendedBands(const QPainterPath& devicePath, QRgb colour, double alpha);
    void EmitOutline(const QPainterPath& path);
    void PaintOnCanvas(const QPainterPath& path, bool outlineOnly);
    void EmitArea(const QRect& area);
    // The picture as the first `count` canvas operations left it (all of them by default),
    // on white paper; only the pixels inside `area` are there.
    QImage Canvas(const QRect& area, std::size_t count = SIZE_MAX) const;
    // Records a drawing on the canvas, with the area it may touch.
    void DrawOnCanvas(TCanvasOp op) { FCanvasOps.push_back(std::move(op)); }
    void EmitBitmap(const TBitmapOut& bitmap) {
        WriteBitmapRecord(Begin(EMR_STRETCHDIBITS), bitmap);
    }
    void EmitFont(std::uint32_t slot, const TLogFont& font) {
        WriteFontRecord(Begin(EMR_EXTCREATEFONTINDIRECTW), slot, font);
    }
    void EmitText(const TTextOut& text) { WriteTextRecord(Begin(EMR_EXTTEXTOUTW), text); }
    void WriteText(const TPendingText& text);
    void FlushPendingText();

    TEmfDevice& FDevice;
    QRect FPicture;                     // the picture's area in pixels
    std::vector<TCanvasOp> FCanvasOps;  // what was painted so far, see TCanvasOp
    std::vector<QPoint> FPolygonPoints; // gathered by AddDevicePolygon
    std::vector<std::uint32_t> FPolygonCounts;
    TClipBuffers FClipBuffers;
    std::array<std::vector<QPointF>, 97> FUnitCircles; // by their number of corners, 12 to 96
    QByteArray FRecords;                               // the header's room, then every record
    std::uint32_t FRecordCount = 0;
    QPen FPen;
    QBrush FBrush;
    QFont FFont;
    QTransform FTransform;
    qreal FOpacity = 1;
    QPainter::CompositionMode FComposition = QPainter::CompositionMode_SourceOver;
    bool FClipped = false;
    std::optional<TPendingText> FPendingText;
    // What the metafile has selected now.
    int FPenToggle = 0, FBrushToggle = 0, FFontToggle = 0;
    bool FPenValid = false, FBrushValid = false, FFontValid = false, FTextColourValid = false;
    QPen FEmittedPen;
    QBrush FEmittedBrush;
    QFont FEmittedFont;
    QColor FEmittedTextColour;
    std::uint32_t FEmittedFillMode = 0;
};

} // namespace charttools
