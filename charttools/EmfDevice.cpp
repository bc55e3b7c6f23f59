// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmfDevice.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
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
// Handle slots: two for pens, two for brushes, two for fonts, so the new object can be
// selected before the old one is deleted.
constexpr std::uint32_t PenSlot = 1, BrushSlot = 3, FontSlot = 5, HandleCount = 7;

std::uint32_t ColorRef(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}

std::int32_t Clamp32(double v) {
    if (!std::isfinite(v))
        return 0;
    return std::int32_t(std::clamp(std::lround(v), -1000000L, 1000000L));
}

// One record being built: type, size, then its fields, padded to four bytes.
class TRecord {
public:
    explicit TRecord(std::uint32_t type) {
        U32(type);
        U32(0);
    }
    TRecord& U32(std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        FBytes.append(b, 4);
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
        char b[2];
        qToLittleEndian(v, b);
        FBytes.append(b, 2);
        return *this;
    }
    TRecord& U8(std::uint8_t v) {
        FBytes.append(char(v));
        return *this;
    }
    TRecord& Bytes(const QByteArray& bytes) {
        FBytes.append(bytes);
        return *this;
    }
    TRecord& Rect(const QRect& r) { // RECTL, right and bottom inclusive
        return I32(r.left()).I32(r.top()).I32(r.right()).I32(r.bottom());
    }
    TRecord& Pad() {
        while (FBytes.size() % 4 != 0)
            FBytes.append('\0');
        return *this;
    }
    qsizetype Size() const { return FBytes.size(); }
    QByteArray Finish() {
        Pad();
        qToLittleEndian(std::uint32_t(FBytes.size()), FBytes.data() + 4);
        return FBytes;
    }

private:
    QByteArray FBytes;
};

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
    void Emit(TRecord record) {
        FRecords.append(record.Finish());
        ++FRecordCount;
    }
    bool PenNeedsRaster() const;
    bool BrushNeedsRaster() const;
    bool Plain() const; // no opacity, no unusual composition, no clip
    void SelectPen();
    void SelectBrush();
    void SelectFont(const QFont& font);
    void SetTextColour(const QColor& colour);
    void EmitPolygons(const QList<QPolygonF>& polygons, bool closed, Qt::FillRule rule);
    // Paints the same operation on the backing image; for a raster operation, also emits the
    // affected area as a bitmap.
    template <typename Paint> void Mirror(const QRectF& logicalBounds, bool raster, Paint paint);
    void EmitArea(const QRect& area);
    void EmitBitmap(const QRect& destination, const QImage& pixels);

    TEmfDevice& FDevice;
    QImage FCanvas; // what the picture looks like so far
    QPainter FCanvasPainter;
    QByteArray FRecords;
    std::uint32_t FRecordCount = 0;
    QPen FPen;
    QBrush FBrush;
    QFont FFont;
    QTransform FTransform;
    qreal FOpacity = 1;
    QPainter::CompositionMode FComposition = QPainter::CompositionMode_SourceOver;
    bool FClipped = false;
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
    FRecords.clear();
    FRecordCount = 0;
    FPenValid = FBrushValid = FFontValid = FTextColourValid = false;
    FEmittedFillMode = 0;
    FCanvas = QImage(FDevice.FSize, QImage::Format_RGB32);
    FCanvas.fill(Qt::white); // a metafile's untouched area shows as paper
    FCanvasPainter.begin(&FCanvas);
    Emit(std::move(TRecord(EMR_SETMAPMODE).U32(MM_TEXT)));
    Emit(std::move(TRecord(EMR_SETBKMODE).U32(TRANSPARENT)));
    Emit(std::move(TRecord(EMR_SETTEXTALIGN).U32(TA_BASELINE)));
    setActive(true);
    return true;
}

bool TEmfEngine::end() {
    FCanvasPainter.end();
    // Release the objects still selected: stock objects in, ours deleted.
    if (FPenValid) {
        Emit(std::move(TRecord(EMR_SELECTOBJECT).U32(NULL_PEN)));
        Emit(std::move(TRecord(EMR_DELETEOBJECT).U32(PenSlot + std::uint32_t(FPenToggle))));
    }
    if (FBrushValid) {
        Emit(std::move(TRecord(EMR_SELECTOBJECT).U32(NULL_BRUSH)));
        Emit(std::move(TRecord(EMR_DELETEOBJECT).U32(BrushSlot + std::uint32_t(FBrushToggle))));
    }
    TRecord eof(EMR_EOF);
    eof.U32(0).U32(16).U32(20);
    Emit(std::move(eof));

    const QSize size = FDevice.FSize;
    TRecord header(EMR_HEADER);
    header.Rect(QRect(QPoint(0, 0), size));
    // The frame in hundredths of a millimetre at 96 dpi.
    header.I32(0)
        .I32(0)
        .I32(Clamp32(size.width() * 2540.0 / 96) - 1)
        .I32(Clamp32(size.height() * 2540.0 / 96) - 1);
    header.U32(EmfSignature).U32(0x10000);
    const qsizetype headerSize = 108;
    header.U32(std::uint32_t(headerSize + FRecords.size()));
    header.U32(FRecordCount + 1).U16(HandleCount).U16(0);
    header.U32(0).U32(0).U32(0);
    // Reference device: a 96-dpi screen of 1920 x 1080 pixels, 508 x 286 mm.
    header.I32(1920).I32(1080).I32(508).I32(286);
    header.U32(0).U32(0).U32(0);
    header.I32(508000).I32(285750);
    QByteArray data = header.Finish();
    Q_ASSERT(data.size() == headerSize);
    data.append(FRecords);
    FDevice.FData = std::move(data);
    FRecords.clear();
    FCanvas = QImage();
    setActive(false);
    return true;
}

void TEmfEngine::updateState(const QPaintEngineState& state) {
    const DirtyFlags dirty = state.state();
    if (dirty & DirtyPen) {
        FPen = state.pen();
        FCanvasPainter.setPen(FPen);
    }
    if (dirty & DirtyBrush) {
        FBrush = state.brush();
        FCanvasPainter.setBrush(FBrush);
    }
    if (dirty & DirtyBrushOrigin)
        FCanvasPainter.setBrushOrigin(state.brushOrigin());
    if (dirty & DirtyFont) {
        FFont = state.font();
        FCanvasPainter.setFont(FFont);
    }
    if (dirty & DirtyTransform) {
        FTransform = state.transform();
        FCanvasPainter.setTransform(FTransform);
    }
    if (dirty & DirtyHints)
        FCanvasPainter.setRenderHints(state.renderHints());
    if (dirty & DirtyOpacity) {
        FOpacity = state.opacity();
        FCanvasPainter.setOpacity(FOpacity);
    }
    if (dirty & DirtyCompositionMode) {
        FComposition = state.compositionMode();
        FCanvasPainter.setCompositionMode(FComposition);
    }
    if (dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
        // Clipping is honoured by drawing clipped shapes as bitmaps of the clipped area.
        FClipped = state.isClipEnabled() && state.clipOperation() != Qt::NoClip;
        if (!FClipped) {
            FCanvasPainter.setClipping(false);
        } else if (dirty & DirtyClipPath) {
            FCanvasPainter.setClipPath(state.clipPath(), state.clipOperation());
        } else if (dirty & DirtyClipRegion) {
            FCanvasPainter.setClipRegion(state.clipRegion(), state.clipOperation());
        } else {
            FCanvasPainter.setClipping(true);
        }
    }
}

bool TEmfEngine::PenNeedsRaster() const {
    if (FPen.style() == Qt::NoPen)
        return false;
    return FPen.brush().style() != Qt::SolidPattern || FPen.color().alpha() != 255 ||
           FPen.style() == Qt::CustomDashLine;
}

bool TEmfEngine::BrushNeedsRaster() const {
    if (FBrush.style() == Qt::NoBrush)
        return false;
    return FBrush.style() != Qt::SolidPattern || FBrush.color().alpha() != 255;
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
        Emit(std::move(TRecord(EMR_SELECTOBJECT).U32(NULL_PEN)));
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
        Emit(std::move(
            TRecord(EMR_CREATEPEN).U32(slot).U32(style).I32(w).I32(0).U32(ColorRef(FPen.color()))));
        Emit(std::move(TRecord(EMR_SELECTOBJECT).U32(slot)));
        FPenToggle = 1 - FPenToggle;
    }
    if (hadOwn)
        Emit(std::move(TRecord(EMR_DELETEOBJECT).U32(old)));
    FEmittedPen = FPen;
    FPenValid = true;
}

void TEmfEngine::SelectBrush() {
    if (FBrushValid && FEmittedBrush == FBrush)
        return;
    const std::uint32_t old = BrushSlot + std::uint32_t(FBrushToggle);
    const bool hadOwn = FBrushValid && FEmittedBrush.style() != Qt::NoBrush;
    if (FBrush.style() == Qt::NoBrush) {
        Emit(std::move(TRecord(EMR_SELECTOBJECT).U32(NULL_BRUSH)));
    } else {
        const std::uint32_t slot = BrushSlot + std::uint32_t(1 - FBrushToggle);
        Emit(std::move(TRecord(EMR_CREATEBRUSHINDIRECT)
                           .U32(slot)
                           .U32(BS_SOLID)
                           .U32(ColorRef(FBrush.color()))
                           .U32(0)));
        Emit(std::move(TRecord(EMR_SELECTOBJECT).U32(slot)));
        FBrushToggle = 1 - FBrushToggle;
    }
    if (hadOwn)
        Emit(std::move(TRecord(EMR_DELETEOBJECT).U32(old)));
    FEmittedBrush = FBrush;
    FBrushValid = true;
}

void TEmfEngine::SelectFont(const QFont& font) {
    if (FFontValid && FEmittedFont == font)
        return;
    const std::uint32_t slot = FontSlot + std::uint32_t(1 - FFontToggle);
    double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    pixels *= std::sqrt(std::abs(FTransform.determinant()));
    TRecord record(EMR_EXTCREATEFONTINDIRECTW);
    record.U32(slot);
    record.I32(-std::max<std::int32_t>(1, Clamp32(pixels))); // negative: character height
    record.I32(0).I32(0).I32(0);
    record.I32(std::clamp(int(font.weight()), 1, 1000));
    record.U8(font.italic() ? 1 : 0).U8(font.underline() ? 1 : 0).U8(font.strikeOut() ? 1 : 0);
    record.U8(1);                   // DEFAULT_CHARSET
    record.U8(0).U8(0).U8(4).U8(0); // precision, clipping, antialiased quality, pitch
    const QString face = font.family().left(31);
    for (int i = 0; i < 32; ++i)
        record.U16(i < face.size() ? face.at(i).unicode() : 0);
    Emit(std::move(record));
    Emit(std::move(TRecord(EMR_SELECTOBJECT).U32(slot)));
    if (FFontValid)
        Emit(std::move(TRecord(EMR_DELETEOBJECT).U32(FontSlot + std::uint32_t(FFontToggle))));
    FFontToggle = 1 - FFontToggle;
    FEmittedFont = font;
    FFontValid = true;
}

void TEmfEngine::SetTextColour(const QColor& colour) {
    if (FTextColourValid && FEmittedTextColour == colour)
        return;
    Emit(std::move(TRecord(EMR_SETTEXTCOLOR).U32(ColorRef(colour))));
    FEmittedTextColour = colour;
    FTextColourValid = true;
}

void TEmfEngine::EmitPolygons(const QList<QPolygonF>& polygons, bool closed, Qt::FillRule rule) {
    std::vector<QPoint> points;
    std::vector<std::uint32_t> counts;
    for (const QPolygonF& polygon : polygons) {
        QPolygonF device = FTransform.map(polygon);
        if (closed && device.size() > 1 && device.first() == device.last())
            device.removeLast();
        if (device.size() < 2)
            continue;
        counts.push_back(std::uint32_t(device.size()));
        for (const QPointF& p : device)
            points.emplace_back(Clamp32(p.x()), Clamp32(p.y()));
    }
    if (points.empty())
        return;
    if (closed) {
        const std::uint32_t mode = rule == Qt::WindingFill ? WINDING : ALTERNATE;
        if (FEmittedFillMode != mode) {
            Emit(std::move(TRecord(EMR_SETPOLYFILLMODE).U32(mode)));
            FEmittedFillMode = mode;
        }
    }
    QRect bounds(points.front(), QSize(1, 1));
    for (const QPoint& p : points)
        bounds |= QRect(p, QSize(1, 1));
    TRecord record(closed ? EMR_POLYPOLYGON : EMR_POLYPOLYLINE);
    record.Rect(bounds).U32(std::uint32_t(counts.size())).U32(std::uint32_t(points.size()));
    for (const std::uint32_t n : counts)
        record.U32(n);
    for (const QPoint& p : points)
        record.I32(p.x()).I32(p.y());
    Emit(std::move(record));
}

template <typename Paint>
void TEmfEngine::Mirror(const QRectF& logicalBounds, bool raster, Paint paint) {
    paint(FCanvasPainter);
    if (!raster)
        return;
    const QRect area = FTransform.mapRect(logicalBounds)
                           .adjusted(-2, -2, 2, 2)
                           .toAlignedRect()
                           .intersected(FCanvas.rect());
    if (!area.isEmpty())
        EmitArea(area);
}

void TEmfEngine::EmitArea(const QRect& area) {
    const QImage pixels = FCanvas.copy(area);
    // Areas whose rows are each one colour (vertical gradients) go out one pixel wide and
    // are stretched back, which keeps the file small.
    bool rowsUniform = true;
    for (int y = 0; rowsUniform && y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        rowsUniform =
            std::all_of(line, line + pixels.width(), [&](QRgb c) { return c == line[0]; });
    }
    EmitBitmap(area, rowsUniform ? pixels.copy(0, 0, 1, pixels.height()) : pixels);
}

void TEmfEngine::EmitBitmap(const QRect& destination, const QImage& source) {
    const QImage pixels = source.convertToFormat(QImage::Format_RGB888);
    const int w = pixels.width(), h = pixels.height();
    const int stride = (w * 3 + 3) & ~3;
    QByteArray bits(qsizetype(stride) * h, '\0');
    for (int y = 0; y < h; ++y) {
        // Bottom-up rows of blue, green, red.
        const uchar* in = pixels.constScanLine(h - 1 - y);
        char* out = bits.data() + qsizetype(stride) * y;
        for (int x = 0; x < w; ++x) {
            out[3 * x] = char(in[3 * x + 2]);
            out[3 * x + 1] = char(in[3 * x + 1]);
            out[3 * x + 2] = char(in[3 * x]);
        }
    }
    constexpr std::uint32_t fixedSize = 80, infoSize = 40;
    TRecord record(EMR_STRETCHDIBITS);
    record.Rect(destination);
    record.I32(destination.x()).I32(destination.y()).I32(0).I32(0).I32(w).I32(h);
    record.U32(fixedSize).U32(infoSize).U32(fixedSize + infoSize).U32(std::uint32_t(bits.size()));
    record.U32(DIB_RGB_COLORS).U32(SRCCOPY).I32(destination.width()).I32(destination.height());
    // BITMAPINFOHEADER
    record.U32(infoSize).I32(w).I32(h).U16(1).U16(24).U32(0).U32(std::uint32_t(bits.size()));
    record.I32(3780).I32(3780).U32(0).U32(0);
    record.Bytes(bits);
    Emit(std::move(record));
}

void TEmfEngine::drawPath(const QPainterPath& path) {
    const bool raster = PenNeedsRaster() || BrushNeedsRaster() || !Plain();
    const double pad = FPen.style() == Qt::NoPen ? 0 : std::max(FPen.widthF(), 1.0);
    Mirror(path.controlPointRect().adjusted(-pad, -pad, pad, pad), raster,
           [&](QPainter& p) { p.drawPath(path); });
    if (raster)
        return;
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    if (FBrush.style() != Qt::NoBrush) {
        // Fill with the outline in one record, as the painter does.
        SelectBrush();
        SelectPen();
        EmitPolygons(polygons, true, path.fillRule());
    } else if (FPen.style() != Qt::NoPen) {
        SelectPen();
        EmitPolygons(polygons, false, path.fillRule());
    }
}

void TEmfEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
    if (count <= 0)
        return;
    QPolygonF polygon(points, points + count);
    const bool outline = mode == PolylineMode;
    const bool raster = PenNeedsRaster() || (!outline && BrushNeedsRaster()) || !Plain();
    const double pad = FPen.style() == Qt::NoPen ? 0 : std::max(FPen.widthF(), 1.0);
    const Qt::FillRule rule = mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill;
    Mirror(polygon.boundingRect().adjusted(-pad, -pad, pad, pad), raster, [&](QPainter& p) {
        if (outline)
            p.drawPolyline(polygon);
        else
            p.drawPolygon(polygon, rule);
    });
    if (raster)
        return;
    if (outline) {
        if (FPen.style() == Qt::NoPen)
            return;
        SelectPen();
        EmitPolygons({polygon}, false, rule);
        return;
    }
    SelectBrush();
    SelectPen();
    polygon.append(polygon.first());
    EmitPolygons({polygon}, true, rule);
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

void TEmfEngine::drawTextItem(const QPointF& p, const QTextItem& item) {
    const QString text = item.text();
    if (text.isEmpty())
        return;
    const QFont font = item.font();
    const QFontMetricsF metrics(font);
    const QRectF logical(p.x(), p.y() - item.ascent(), item.width(),
                         item.ascent() + item.descent());
    // A see-through text colour is mixed with what lies under the text's middle.
    QColor colour = FPen.color();
    if (colour.alphaF() * FOpacity < 1) {
        const QPoint under = FTransform.map(logical.center()).toPoint();
        const QColor back =
            FCanvas.rect().contains(under) ? FCanvas.pixelColor(under) : QColor(Qt::white);
        const double a = std::clamp(colour.alphaF() * FOpacity, 0.0, 1.0);
        colour = QColor::fromRgbF(float(a * colour.redF() + (1 - a) * back.redF()),
                                  float(a * colour.greenF() + (1 - a) * back.greenF()),
                                  float(a * colour.blueF() + (1 - a) * back.blueF()));
    }
    Mirror(logical, false, [&](QPainter& painter) {
        painter.save();
        painter.setFont(font);
        painter.drawText(p, text);
        painter.restore();
    });
    if (FTransform.type() > QTransform::TxScale) {
        // Turned text: the metafile's text cannot follow, so it goes as a picture.
        EmitArea(FTransform.mapRect(logical)
                     .adjusted(-2, -2, 2, 2)
                     .toAlignedRect()
                     .intersected(FCanvas.rect()));
        return;
    }
    SelectFont(font);
    SetTextColour(colour);
    const QPointF origin = FTransform.map(p);
    const QRect bounds = FTransform.mapRect(logical).toAlignedRect();
    const double scale = std::sqrt(std::abs(FTransform.determinant()));
    // Advances per UTF-16 unit, rounded so that they add up to the whole width.
    std::vector<std::int32_t> dx(std::size_t(text.size()), 0);
    std::int32_t placed = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::int32_t end = Clamp32(metrics.horizontalAdvance(text.left(i + 1)) * scale);
        dx[std::size_t(i)] = end - placed;
        placed = end;
    }
    constexpr std::uint32_t fixedSize = 76;
    const std::uint32_t stringBytes = std::uint32_t((text.size() * 2 + 3) & ~3);
    TRecord record(EMR_EXTTEXTOUTW);
    record.Rect(bounds).U32(GM_COMPATIBLE).F32(0).F32(0);
    record.I32(Clamp32(origin.x())).I32(Clamp32(origin.y()));
    record.U32(std::uint32_t(text.size())).U32(fixedSize).U32(0);
    record.I32(0).I32(0).I32(-1).I32(-1);
    record.U32(fixedSize + stringBytes);
    for (const QChar c : text)
        record.U16(c.unicode());
    record.Pad();
    for (const std::int32_t d : dx)
        record.I32(d);
    Emit(std::move(record));
}

void TEmfEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) {
    Mirror(r, true, [&](QPainter& p) { p.drawPixmap(r, pm, sr); });
}

void TEmfEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                           Qt::ImageConversionFlags flags) {
    Mirror(r, true, [&](QPainter& p) { p.drawImage(r, image, sr, flags); });
}

} // namespace charttools
