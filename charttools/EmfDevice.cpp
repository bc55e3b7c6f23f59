// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmfDevice.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QTextLayout>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace charttools {

namespace {

// Record types and constants of the metafile format.
enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
};
constexpr std::uint32_t EmfSignature = 0x464D4520;
constexpr std::uint32_t MM_TEXT = 1;
constexpr std::uint32_t TRANSPARENT = 1;
constexpr std::uint32_t ALTERNATE = 1;
constexpr std::uint32_t WINDING = 2;
constexpr std::uint32_t TA_BASELINE = 24;
constexpr std::uint32_t GM_COMPATIBLE = 1;
constexpr std::uint32_t NULL_BRUSH = 0x80000005;
constexpr std::uint32_t NULL_PEN = 0x80000008;
constexpr std::uint32_t BS_SOLID = 0;
constexpr std::uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t DIB_RGB_COLORS = 0;
constexpr qsizetype HeaderSize = 108;
// Handle slots: two for pens, two for brushes, two for fonts, so the new object can be
// selected before the old one is deleted.
constexpr std::uint32_t PenSlot = 1, BrushSlot = 3, FontSlot = 5, HandleCount = 7;

// A band of solid colour stands for a stretch of a gradient whose colour changes by at most
// this much (per channel, out of 255): the band's middle colour is then at most half of it off.
constexpr int BandColourStep = 3;
// More bands than this for one fill, and a bitmap is smaller.
constexpr int MaxBands = 2048;

std::uint32_t ColorRef(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}

std::int32_t Clamp32(double v) {
    if (!std::isfinite(v))
        return 0;
    return std::int32_t(std::clamp(std::lround(v), -1000000L, 1000000L));
}

int ColourDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// `alpha` of `top` over `under`.
QRgb Blend(QRgb top, QRgb under, double alpha) {
    auto mix = [alpha](int t, int u) { return int(std::lround(alpha * t + (1 - alpha) * u)); };
    return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)),
                mix(qBlue(top), qBlue(under)));
}

// The colour of a gradient at position t (0 ... 1 between its ends; padded beyond them).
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

// A shape as one convex polygon, its corners in order without the closing repeat; empty
// when the shape is anything else (several pieces, curves, a dent, crossing edges).
QPolygonF ConvexPolygon(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isCurveTo() || (i > 0 && path.elementAt(i).isMoveTo()))
            return {};
    QPolygonF polygon;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF p = path.elementAt(i);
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
    if (sign == 0 || std::abs(std::abs(turned) - 2 * M_PI) > 1e-6)
        return {};
    return polygon;
}

// Room reused from one cut to the next.
struct TClipBuffers {
    std::vector<QPointF> Result, Input;
    std::vector<double> Sides; // of each corner against the edge
};

// The part of the convex polygon `subject` inside the convex polygon `clip` (both as
// ConvexPolygon gives them), cut edge by edge, into buffers.Result (empty when nothing or
// no area is left).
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
    for (qsizetype e = 0; e < clip.size() && !result.empty(); ++e) {
        const QPointF a = clip[e], b = clip[(e + 1) % clip.size()];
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
            if (sp >= 0)
                result.push_back(p);
            if ((sp >= 0) != (sq >= 0))
                result.push_back(p + (q - p) * (sp / (sp - sq)));
        }
    }
    if (result.size() < 3)
        result.clear();
}

// One record written straight into the metafile's bytes: type, size, then its fields, padded
// to four bytes. The size is filled in by Finish.
class TRecord {
public:
    TRecord(QByteArray& out, std::uint32_t type) : FOut(out), FStart(out.size()) {
        U32(type);
        U32(0);
    }
    TRecord& U32(std::uint32_t v) {
        qToLittleEndian(v, Grow(4));
        return *this;
    }
    TRecord& I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    TRecord& F32(float v) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        return U32(bits);
    }
    TRecord& U16(std::uint16_t v) {
        qToLittleEndian(v, Grow(2));
        return *this;
    }
    TRecord& I16(std::int16_t v) { return U16(std::uint16_t(v)); }
    TRecord& U8(std::uint8_t v) {
        FOut.append(char(v));
        return *this;
    }
    // Room for `count` bytes the caller fills in place.
    char* Grow(qsizetype count) {
        const qsizetype at = FOut.size();
        FOut.resize(at + count);
        return FOut.data() + at;
    }
    TRecord& Rect(const QRect& r) { // RECTL, right and bottom inclusive
        return I32(r.left()).I32(r.top()).I32(r.right()).I32(r.bottom());
    }
    TRecord& Pad() {
        while ((FOut.size() - FStart) % 4 != 0)
            FOut.append('\0');
        return *this;
    }
    // Pads the record and writes its size.
    void Finish() {
        Pad();
        qToLittleEndian(std::uint32_t(FOut.size() - FStart), FOut.data() + FStart + 4);
    }

private:
    QByteArray& FOut;
    qsizetype FStart;
};

// The fields of a font record, by name.
struct TLogFont {
    std::int32_t Height = 0; // negative: character height in logical units
    std::int32_t Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    QString Face;
};

// The fields of a Unicode text record, by name.
struct TTextOut {
    QRect Bounds;
    QPoint Reference; // start of the baseline
    QString Text;
    std::vector<std::int32_t> Advances; // one per UTF-16 unit
};

// The fields of a bitmap record copying pixels of a picture one to one.
struct TBitmapOut {
    QRect Destination;
    const QImage* Source = nullptr; // 32-bit pixels
    QRect Area;                     // the part of Source that goes out
};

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
QRect DeviceBounds(const QRectF& logical, const QTransform& transform, double pad) {
    const QRectF mapped = transform.mapRect(logical).adjusted(-pad, -pad, pad, pad);
    if (!std::isfinite(mapped.left()) || !std::isfinite(mapped.top()) ||
        !std::isfinite(mapped.right()) || !std::isfinite(mapped.bottom()) ||
        std::abs(mapped.left()) > 1e8 || std::abs(mapped.top()) > 1e8 ||
        std::abs(mapped.right()) > 1e8 || std::abs(mapped.bottom()) > 1e8)
        return QRect(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
    return mapped.toAlignedRect();
}

} // namespace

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
    void EmitBitmap(const TBitmapOut& bitmap);
    void EmitFont(std::uint32_t slot, const TLogFont& font);
    void EmitText(const TTextOut& text);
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

TEmfDevice::TEmfDevice(const QSize& size)
    : FSize(size.expandedTo(QSize(1, 1))), FEngine(std::make_unique<TEmfEngine>(*this)) {}

TEmfDevice::~TEmfDevice() = default;

QPaintEngine* TEmfDevice::paintEngine() const {
    return FEngine.get();
}

int TEmfDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return FSize.width();
    case PdmHeight:
        return FSize.height();
    case PdmWidthMM:
        return int(std::lround(FSize.width() * 25.4 / 96));
    case PdmHeightMM:
        return int(std::lround(FSize.height() * 25.4 / 96));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

bool TEmfEngine::begin(QPaintDevice*) {
    FRecords = QByteArray(HeaderSize, '\0'); // the header goes here once the size is known
    FRecordCount = 0;
    FPenValid = FBrushValid = FFontValid = FTextColourValid = false;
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
    FlushPendingText();
    // Release the objects still selected: stock objects in, ours deleted.
    if (FPenValid) {
        Simple(EMR_SELECTOBJECT, NULL_PEN);
        Simple(EMR_DELETEOBJECT, PenSlot + std::uint32_t(FPenToggle));
    }
    if (FBrushValid) {
        Simple(EMR_SELECTOBJECT, NULL_BRUSH);
        Simple(EMR_DELETEOBJECT, BrushSlot + std::uint32_t(FBrushToggle));
    }
    if (FFontValid)
        Simple(EMR_DELETEOBJECT, FontSlot + std::uint32_t(FFontToggle));
    Begin(EMR_EOF).U32(0).U32(16).U32(20).Finish();

    // The header, written into the room left for it at the start.
    const QSize size = FDevice.FSize;
    QByteArray header;
    TRecord record(header, EMR_HEADER);
    record.Rect(QRect(QPoint(0, 0), size));
    // The frame in hundredths of a millimetre at 96 dpi.
    record.I32(0)
        .I32(0)
        .I32(Clamp32(size.width() * 2540.0 / 96) - 1)
        .I32(Clamp32(size.height() * 2540.0 / 96) - 1);
    record.U32(EmfSignature).U32(0x10000);
    record.U32(std::uint32_t(FRecords.size()));
    record.U32(FRecordCount + 1).U16(HandleCount).U16(0);
    record.U32(0).U32(0).U32(0);
    // Reference device: a 96-dpi screen of 1920 x 1080 pixels, 508 x 286 mm.
    record.I32(1920).I32(1080).I32(508).I32(286);
    record.U32(0).U32(0).U32(0);
    record.I32(508000).I32(285750);
    record.Finish();
    Q_ASSERT(header.size() == HeaderSize);
    std::memcpy(FRecords.data(), header.constData(), HeaderSize);
    FDevice.FData = std::move(FRecords);
    FRecords = QByteArray();
    FCanvasOps.clear();
    FCanvasOps.shrink_to_fit();
    setActive(false);
    return true;
}

void TEmfEngine::updateState(const QPaintEngineState& state) {
    const DirtyFlags dirty = state.state();
    if (dirty & DirtyPen) {
        FPen = state.pen();
        FCanvasOps.push_back(TSetPen{FPen});
    }
    if (dirty & DirtyBrush) {
        FBrush = state.brush();
        FCanvasOps.push_back(TSetBrush{FBrush});
    }
    if (dirty & DirtyBrushOrigin)
        FCanvasOps.push_back(TSetBrushOrigin{state.brushOrigin()});
    if (dirty & DirtyFont) {
        FFont = state.font();
        FCanvasOps.push_back(TSetFont{FFont});
    }
    if (dirty & DirtyTransform) {
        FTransform = state.transform();
        FCanvasOps.push_back(TSetTransform{FTransform});
    }
    if (dirty & DirtyHints)
        FCanvasOps.push_back(TSetHints{state.renderHints()});
    if (dirty & DirtyOpacity) {
        FOpacity = state.opacity();
        FCanvasOps.push_back(TSetOpacity{FOpacity});
    }
    if (dirty & DirtyCompositionMode) {
        FComposition = state.compositionMode();
        FCanvasOps.push_back(TSetComposition{FComposition});
    }
    if (dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
        // Clipping is honoured by drawing clipped shapes as bitmaps of the clipped area.
        FClipped = state.isClipEnabled() && state.clipOperation() != Qt::NoClip;
        if (!FClipped) {
            FCanvasOps.push_back(TSetClip{TSetClip::Off, {}, {}});
        } else if (dirty & DirtyClipPath) {
            FCanvasOps.push_back(
                TSetClip{TSetClip::ByPath, state.clipPath(), {}, state.clipOperation()});
        } else if (dirty & DirtyClipRegion) {
            FCanvasOps.push_back(
                TSetClip{TSetClip::ByRegion, {}, state.clipRegion(), state.clipOperation()});
        } else {
            FCanvasOps.push_back(TSetClip{TSetClip::On, {}, {}});
        }
    }
}

bool TEmfEngine::PenNeedsRaster() const {
    if (FPen.style() == Qt::NoPen)
        return false;
    return FPen.brush().style() != Qt::SolidPattern || FPen.color().alpha() != 255 ||
           FPen.style() == Qt::CustomDashLine;
}

bool TEmfEngine::Plain() const {
    return FOpacity >= 1 && FComposition == QPainter::CompositionMode_SourceOver && !FClipped &&
           FTransform.type() <= QTransform::TxScale;
}

void TEmfEngine::SelectPen() {
    if (FPenValid && FEmittedPen == FPen)
        return;
    const std::uint32_t old = PenSlot + std::uint32_t(FPenToggle);
    const bool hadOwn = FPenValid && FEmittedPen.style() != Qt::NoPen;
    if (FPen.style() == Qt::NoPen) {
        Simple(EMR_SELECTOBJECT, NULL_PEN);
    } else {
        std::uint32_t style = PS_SOLID;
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
        if (!FPen.isCosmetic())
            width *= std::sqrt(std::abs(FTransform.determinant()));
        const std::int32_t w = std::max<std::int32_t>(1, Clamp32(width));
        const std::uint32_t slot = PenSlot + std::uint32_t(1 - FPenToggle);
        Begin(EMR_CREATEPEN)
            .U32(slot)
            .U32(style)
            .I32(w)
            .I32(0)
            .U32(ColorRef(FPen.color()))
            .Finish();
        Simple(EMR_SELECTOBJECT, slot);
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
    const bool hadOwn = FBrushValid && FEmittedBrush.style() != Qt::NoBrush;
    if (FBrush.style() == Qt::NoBrush) {
        Simple(EMR_SELECTOBJECT, NULL_BRUSH);
    } else {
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

void TEmfEngine::EmitFont(std::uint32_t slot, const TLogFont& font) {
    TRecord record = Begin(EMR_EXTCREATEFONTINDIRECTW);
    record.U32(slot);
    record.I32(font.Height).I32(0).I32(0).I32(0); // height, width, escapement, orientation
    record.I32(font.Weight);
    record.U8(font.Italic).U8(font.Underline).U8(font.StrikeOut);
    record.U8(1);                   // DEFAULT_CHARSET
    record.U8(0).U8(0).U8(4).U8(0); // precision, clipping, antialiased quality, pitch
    const QString face = font.Face.left(31);
    for (int i = 0; i < 32; ++i)
        record.U16(i < face.size() ? face.at(i).unicode() : 0);
    record.Finish();
}

void TEmfEngine::SelectFont(const QFont& font) {
    if (FFontValid && FEmittedFont == font)
        return;
    const std::uint32_t slot = FontSlot + std::uint32_t(1 - FFontToggle);
    double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    pixels *= std::sqrt(std::abs(FTransform.determinant()));
    TLogFont logFont;
    logFont.Height = -std::max<std::int32_t>(1, Clamp32(pixels));
    logFont.Weight = std::clamp(int(font.weight()), 1, 1000);
    logFont.Italic = font.italic();
    logFont.Underline = font.underline();
    logFont.StrikeOut = font.strikeOut();
    logFont.Face = font.family();
    EmitFont(slot, logFont);
    Simple(EMR_SELECTOBJECT, slot);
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
    if (closed && count > 1 && points[0] == points[count - 1])
        --count;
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
    if (closed && (rule || FEmittedFillMode == 0)) {
        const std::uint32_t mode =
            rule.value_or(Qt::OddEvenFill) == Qt::WindingFill ? WINDING : ALTERNATE;
        if (FEmittedFillMode != mode) {
            Simple(EMR_SETPOLYFILLMODE, mode);
            FEmittedFillMode = mode;
        }
    }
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
    TRecord record = Begin(type);
    record.Rect(QRect(QPoint(left, top), QPoint(right, bottom)))
        .U32(std::uint32_t(FPolygonCounts.size()))
        .U32(std::uint32_t(FPolygonPoints.size()));
    for (const std::uint32_t n : FPolygonCounts)
        record.U32(n);
    const int size = small ? 2 : 4;
    char* out = record.Grow(qsizetype(FPolygonPoints.size()) * 2 * size);
    for (const QPoint& p : FPolygonPoints) {
        if (small) {
            qToLittleEndian(std::int16_t(p.x()), out);
            qToLittleEndian(std::int16_t(p.y()), out + 2);
        } else {
            qToLittleEndian(std::int32_t(p.x()), out);
            qToLittleEndian(std::int32_t(p.y()), out + 4);
        }
        out += 2 * size;
    }
    record.Finish();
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
    const QBrush brush = FBrush;
    const QPen pen = FPen;
    FBrush = QBrush(colour);
    FPen = noPen;
    SelectBrush();
    SelectPen();
    FBrush = brush;
    FPen = pen;
}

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

void TEmfEngine::EmitOutline(const QPainterPath& path) {
    if (FPen.style() == Qt::NoPen)
        return;
    const QBrush brush = FBrush;
    FBrush = QBrush(Qt::NoBrush);
    SelectBrush();
    SelectPen();
    FBrush = brush;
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
        pad += width * std::max(FPen.miterLimit(), 1.0) + 1;
    }
    DrawOnCanvas(
        TDrawPath{path, outlineOnly, DeviceBounds(path.controlPointRect(), FTransform, pad)});
}

void TEmfEngine::DrawShape(const QPainterPath& path, bool outlineOnly) {
    FlushPendingText();
    const bool filled = !outlineOnly && FBrush.style() != Qt::NoBrush;
    const QPainterPath devicePath = FTransform.map(path);
    bool done = false;
    if (Plain() && !PenNeedsRaster()) {
        if (!filled || (FBrush.style() == Qt::SolidPattern && FBrush.color().alpha() == 255)) {
            if (filled) {
                SelectBrush();
                SelectPen();
                EmitPolygons(path.toSubpathPolygons(), true, path.fillRule());
            } else if (FPen.style() != Qt::NoPen) {
                SelectPen();
                EmitPolygons(path.toSubpathPolygons(), false, path.fillRule());
            }
            done = true;
        } else if (FBrush.style() == Qt::LinearGradientPattern ||
                   FBrush.style() == Qt::RadialGradientPattern) {
            done = FBrush.style() == Qt::LinearGradientPattern ? EmitGradientBands(devicePath)
                                                               : EmitRadialBands(devicePath);
            if (done)
                EmitOutline(path);
        }
    }
    if (!done && filled && FBrush.style() == Qt::SolidPattern && !FClipped &&
        FComposition == QPainter::CompositionMode_SourceOver &&
        FTransform.type() <= QTransform::TxScale && !PenNeedsRaster()) {
        // See-through: mixed with what lies beneath, read before the shape is painted.
        done = EmitBlendedBands(devicePath, FBrush.color().rgb(),
                                std::clamp(FBrush.color().alphaF() * FOpacity, 0.0, 1.0));
        if (done && FOpacity >= 1)
            EmitOutline(path);
        else if (done && FPen.style() != Qt::NoPen)
            done = false; // a see-through outline as well: the bitmap below shows both
    }
    PaintOnCanvas(path, outlineOnly);
    if (done)
        return;
    const double pad = FPen.style() == Qt::NoPen ? 0 : std::max(FPen.widthF(), 1.0);
    EmitArea(FTransform.mapRect(path.controlPointRect().adjusted(-pad, -pad, pad, pad))
                 .adjusted(-2, -2, 2, 2)
                 .toAlignedRect()
                 .intersected(FPicture));
}

QImage TEmfEngine::Canvas(const QRect& area, std::size_t count) const {
    // A picture of the page's own coordinates, so that every pixel is worked out exactly as
    // on the whole page, but only its rows and columns of the area are painted (and touched
    // in memory); drawings that cannot reach the area are left out, state changes all kept
    // in order.
    QImage image(area.right() + 1, area.bottom() + 1, QImage::Format_RGB32);
    if (image.isNull()) {
        FDevice.FOutOfMemory = true;
        return image;
    }
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left(), area.width(),
                    qRgb(255, 255, 255)); // a metafile's untouched area shows as paper
    image.paintEngine()->setSystemClip(QRegion(area));
    QPainter painter(&image);
    count = std::min(count, FCanvasOps.size());
    for (std::size_t i = 0; i < count; ++i) {
        const TCanvasOp& op = FCanvasOps[i];
        if (const auto* path = std::get_if<TDrawPath>(&op)) {
            if (!path->Bounds.intersects(area))
                continue;
            if (path->OutlineOnly) {
                painter.save();
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path->Path);
                painter.restore();
            } else {
                painter.drawPath(path->Path);
            }
        } else if (const auto* text = std::get_if<TDrawText>(&op)) {
            if (!text->Bounds.intersects(area))
                continue;
            painter.save();
            painter.setFont(text->Font);
            painter.drawText(text->At, text->Text);
            painter.restore();
        } else if (const auto* pixmap = std::get_if<TDrawPixmap>(&op)) {
            if (pixmap->Bounds.intersects(area))
                painter.drawPixmap(pixmap->Target, pixmap->Pixmap, pixmap->Source);
        } else if (const auto* picture = std::get_if<TDrawImage>(&op)) {
            if (picture->Bounds.intersects(area))
                painter.drawImage(picture->Target, picture->Image, picture->Source, picture->Flags);
        } else if (const auto* pen = std::get_if<TSetPen>(&op)) {
            painter.setPen(pen->Pen);
        } else if (const auto* brush = std::get_if<TSetBrush>(&op)) {
            painter.setBrush(brush->Brush);
        } else if (const auto* origin = std::get_if<TSetBrushOrigin>(&op)) {
            painter.setBrushOrigin(origin->Origin);
        } else if (const auto* font = std::get_if<TSetFont>(&op)) {
            painter.setFont(font->Font);
        } else if (const auto* transform = std::get_if<TSetTransform>(&op)) {
            painter.setTransform(transform->Transform);
        } else if (const auto* hints = std::get_if<TSetHints>(&op)) {
            painter.setRenderHints(hints->Hints);
        } else if (const auto* opacity = std::get_if<TSetOpacity>(&op)) {
            painter.setOpacity(opacity->Opacity);
        } else if (const auto* mode = std::get_if<TSetComposition>(&op)) {
            painter.setCompositionMode(mode->Mode);
        } else if (const auto* clip = std::get_if<TSetClip>(&op)) {
            switch (clip->Kind) {
            case TSetClip::Off:
                painter.setClipping(false);
                break;
            case TSetClip::ByPath:
                painter.setClipPath(clip->Path, clip->Operation);
                break;
            case TSetClip::ByRegion:
                painter.setClipRegion(clip->Region, clip->Operation);
                break;
            case TSetClip::On:
                painter.setClipping(true);
                break;
            }
        }
    }
    return image;
}

void TEmfEngine::EmitArea(const QRect& area) {
    if (area.isEmpty())
        return;
    const QImage canvas = Canvas(area);
    if (!canvas.isNull())
        EmitBitmap({area, &canvas, area});
}

void TEmfEngine::EmitBitmap(const TBitmapOut& bitmap) {
    const int w = bitmap.Area.width(), h = bitmap.Area.height();
    const int stride = (w * 3 + 3) & ~3;
    const std::uint32_t bitsSize = std::uint32_t(stride) * std::uint32_t(h);
    constexpr std::uint32_t fixedSize = 80, infoSize = 40;
    const QRect& to = bitmap.Destination;
    TRecord record = Begin(EMR_STRETCHDIBITS);
    record.Rect(to);
    record.I32(to.x()).I32(to.y()).I32(0).I32(0).I32(w).I32(h); // destination, source corner
    record.U32(fixedSize).U32(infoSize).U32(fixedSize + infoSize).U32(bitsSize);
    record.U32(DIB_RGB_COLORS).U32(SRCCOPY).I32(to.width()).I32(to.height());
    // BITMAPINFOHEADER: 24 bits, no compression.
    record.U32(infoSize).I32(w).I32(h).U16(1).U16(24).U32(0).U32(bitsSize);
    record.I32(3780).I32(3780).U32(0).U32(0);
    // The pixels go from the picture straight into the record: bottom-up rows of blue,
    // green, red.
    char* bits = record.Grow(bitsSize);
    for (int y = 0; y < h; ++y) {
        const auto* in =
            reinterpret_cast<const QRgb*>(bitmap.Source->constScanLine(bitmap.Area.bottom() - y)) +
            bitmap.Area.left();
        char* out = bits + qsizetype(stride) * y;
        for (int x = 0; x < w; ++x) {
            out[3 * x] = char(qBlue(in[x]));
            out[3 * x + 1] = char(qGreen(in[x]));
            out[3 * x + 2] = char(qRed(in[x]));
        }
        std::memset(out + 3 * w, 0, std::size_t(stride - 3 * w));
    }
    record.Finish();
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
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    DrawShape(path, mode == PolylineMode);
}

void TEmfEngine::drawLines(const QLineF* lines, int count) {
    for (int i = 0; i < count; ++i) {
        const QPointF ends[2] = {lines[i].p1(), lines[i].p2()};
        drawPolygon(ends, 2, PolylineMode);
    }
}

void TEmfEngine::drawRects(const QRectF* rects, int count) {
    for (int i = 0; i < count; ++i) {
        const QRectF& r = rects[i];
        const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        drawPolygon(corners, 4, OddEvenMode);
    }
}

void TEmfEngine::drawEllipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    drawPath(path);
}

void TEmfEngine::EmitText(const TTextOut& text) {
    constexpr std::uint32_t fixedSize = 76;
    const std::uint32_t stringBytes = std::uint32_t((text.Text.size() * 2 + 3) & ~3);
    TRecord record = Begin(EMR_EXTTEXTOUTW);
    record.Rect(text.Bounds).U32(GM_COMPATIBLE).F32(0).F32(0); // graphics mode, scales
    record.I32(text.Reference.x()).I32(text.Reference.y());
    record.U32(std::uint32_t(text.Text.size())).U32(fixedSize).U32(0); // chars, offset, options
    record.I32(0).I32(0).I32(-1).I32(-1);                              // no clipping rectangle
    record.U32(fixedSize + stringBytes);                               // advances' offset
    for (const QChar c : text.Text)
        record.U16(c.unicode());
    record.Pad();
    for (const std::int32_t d : text.Advances)
        record.I32(d);
    record.Finish();
}

void TEmfEngine::WriteText(const TPendingText& pending) {
    const QTransform transform = FTransform;
    FTransform = pending.Transform;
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
    QTextLayout layout(out.Text, pending.Font);
    QTextLine line;
    if (leftToRight) {
        layout.beginLayout();
        line = layout.createLine();
        line.setNumColumns(int(out.Text.size()));
        layout.endLayout();
    }
    const QFontMetricsF metrics(pending.Font);
    std::int32_t placed = 0;
    for (qsizetype i = 0; i < out.Text.size(); ++i) {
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
    const TPendingText pending = std::move(*FPendingText);
    FPendingText.reset();
    WriteText(pending);
}

void TEmfEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
    const QString text = item.text();
    if (text.isEmpty())
        return;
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
        const QPointF shift = FTransform.map(p) - FPendingText->Transform.map(FPendingText->At);
        if (FPendingText->Text == text && std::abs(shift.x()) <= 3 && std::abs(shift.y()) <= 3)
            FPendingText.reset();
        else
            FlushPendingText();
    }
    if (alpha < 1)
        FPendingText = std::move(next);
    else
        WriteText(next);
}

void TEmfEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) {
    FlushPendingText();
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
