// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The metafile's records and their byte layout: record types and constants, a writer that
// lays out one record's fields, and the records this program writes, each from its fields
// by name. What to write and when is the paint engine's business.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace charttools::emf {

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

inline std::uint32_t ColorRef(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}

inline std::int32_t Clamp32(double v) {
    if (!std::isfinite(v))
        return 0;
    return std::int32_t(std::clamp(std::lround(v), -1000000L, 1000000L));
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

// The header record for a picture of `size` pixels, whose records (the header's counted)
// take `bytes` bytes.
QByteArray HeaderRecord(const QSize& size, std::uint32_t bytes, std::uint32_t records);
// The fields after the record's type, each record begun by the caller and finished here.
void WriteFontRecord(TRecord record, std::uint32_t slot, const TLogFont& font);
void WriteTextRecord(TRecord record, const TTextOut& text);
void WriteBitmapRecord(TRecord record, const TBitmapOut& bitmap);
// A set of polygons or polylines, `counts` points each, in 16-bit numbers when `small`.
void WritePolygonsRecord(TRecord record, const QRect& bounds,
                         const std::vector<std::uint32_t>& counts,
                         const std::vector<QPoint>& points, bool small);

} // namespace charttools::emf
