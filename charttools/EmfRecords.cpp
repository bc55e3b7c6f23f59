// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/EmfRecords.h"

namespace charttools::emf {

// Writes the bytes of each record through TRecord, which a writer fills field by field and closes
// with Finish. HeaderRecord is built last, when the total byte and record counts are known, and
// goes into the room begin left at the start. The other writers take a record already begun by the
// engine's Begin, which counts it, and fill the body of a font, text, bitmap or poly-polygon
// record.
QByteArray HeaderRecord(const QSize& size, std::uint32_t bytes, std::uint32_t records) {
    QByteArray header;
    TRecord record(header, EMR_HEADER);
    // Bounds in device pixels, one pixel per logical unit.
    record.Rect(QRect(QPoint(0, 0), size));
    // The frame in hundredths of a millimetre at 96 dpi.
    record.I32(0)
        .I32(0)
        .I32(Clamp32(size.width() * 2540.0 / 96) - 1)
        .I32(Clamp32(size.height() * 2540.0 / 96) - 1);
    record.U32(EmfSignature).U32(0x10000);
    record.U32(bytes);
    // Total bytes, record count, handle count, then a reserved field.
    record.U32(records).U16(HandleCount).U16(0);
    // No description and no palette entries.
    record.U32(0).U32(0).U32(0);
    // Reference device: a 96-dpi screen of 1920 x 1080 pixels, 508 x 286 mm.
    record.I32(1920).I32(1080).I32(508).I32(286);
    // No pixel format and no OpenGL records, then the reference size in micrometres.
    record.U32(0).U32(0).U32(0);
    record.I32(508000).I32(285750);
    record.Finish();
    Q_ASSERT(header.size() == HeaderSize);
    return header;
}

void WriteFontRecord(TRecord record, std::uint32_t slot, const TLogFont& font) {
    record.U32(slot);
    record.I32(font.Height).I32(0).I32(0).I32(0); // height, width, escapement, orientation
    record.I32(font.Weight);
    record.U8(font.Italic).U8(font.Underline).U8(font.StrikeOut);
    record.U8(1);                   // DEFAULT_CHARSET
    record.U8(0).U8(0).U8(4).U8(0); // precision, clipping, antialiased quality, pitch
    // At most 31 units, so the 32-unit face field always ends in a zero.
    const QString face = font.Face.left(31);
    for (int i = 0; i < 32; ++i)
        record.U16(i < face.size() ? face.at(i).unicode() : 0);
    record.Finish();
}

void WriteTextRecord(TRecord record, const TTextOut& text) {
    // The string starts right after the fixed part of 76 bytes.
    constexpr std::uint32_t fixedSize = 76;
    // Padded to 4 bytes: five units take 10 bytes, rounded to 12.
    const std::uint32_t stringBytes = std::uint32_t((text.Text.size() * 2 + 3) & ~3);
    record.Rect(text.Bounds).U32(GM_COMPATIBLE).F32(0).F32(0); // graphics mode, scales
    record.I32(text.Reference.x()).I32(text.Reference.y());
    record.U32(std::uint32_t(text.Text.size())).U32(fixedSize).U32(0); // chars, offset, options
    record.I32(0).I32(0).I32(-1).I32(-1);                              // no clipping rectangle
    // The advances follow the padded string.
    record.U32(fixedSize + stringBytes);                               // advances' offset
    for (const QChar c : text.Text)
        record.U16(c.unicode());
    record.Pad();
    for (const std::int32_t d : text.Advances)
        record.I32(d);
    record.Finish();
}

void WriteBitmapRecord(TRecord record, const TBitmapOut& bitmap) {
    const int w = bitmap.Area.width(), h = bitmap.Area.height();
    // Rows of 3 bytes per pixel padded to 4: 5 pixels take 15 bytes, rounded to 16.
    const int stride = (w * 3 + 3) & ~3;
    const std::uint32_t bitsSize = std::uint32_t(stride) * std::uint32_t(h);
    constexpr std::uint32_t fixedSize = 80, infoSize = 40;
    const QRect& to = bitmap.Destination;
    record.Rect(to);
    record.I32(to.x()).I32(to.y()).I32(0).I32(0).I32(w).I32(h); // destination, source corner
    // Header fixed part 80 bytes, the bitmap info after it, the pixels after that.
    record.U32(fixedSize).U32(infoSize).U32(fixedSize + infoSize).U32(bitsSize);
    record.U32(DIB_RGB_COLORS).U32(SRCCOPY).I32(to.width()).I32(to.height());
    // BITMAPINFOHEADER: 24 bits, no compression.
    record.U32(infoSize).I32(w).I32(h).U16(1).U16(24).U32(0).U32(bitsSize);
    // 3780 pixels per metre is about 96 dpi.
    record.I32(3780).I32(3780).U32(0).U32(0);
    // The pixels go from the picture straight into the record: bottom-up rows of blue,
    // green, red.
    char* bits = record.Grow(bitsSize);
    for (int y = 0; y < h; ++y) {
        // Row y of the record comes from the area's bottom row minus y, giving the bottom-up
        // order.
        const auto* in =
            reinterpret_cast<const QRgb*>(bitmap.Source->constScanLine(bitmap.Area.bottom() - y)) +
            bitmap.Area.left();
        char* out = bits + qsizetype(stride) * y;
        for (int x = 0; x < w; ++x) {
            out[3 * x] = char(qBlue(in[x]));
            out[3 * x + 1] = char(qGreen(in[x]));
            out[3 * x + 2] = char(qRed(in[x]));
        }
        // Row padding is zeroed.
        std::memset(out + 3 * w, 0, std::size_t(stride - 3 * w));
    }
    record.Finish();
}

void WritePolygonsRecord(TRecord record, const QRect& bounds,
                         const std::vector<std::uint32_t>& counts,
                         const std::vector<QPoint>& points, bool small) {
    // The bounds, the polygon count and the total point count, then one count per polygon.
    record.Rect(bounds).U32(std::uint32_t(counts.size())).U32(std::uint32_t(points.size()));
    for (const std::uint32_t n : counts)
        record.U32(n);
    const int size = small ? 2 : 4;
    // Room for all points at once: 2 or 4 bytes per coordinate.
    char* out = record.Grow(qsizetype(points.size()) * 2 * size);
    for (const QPoint& p : points) {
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
}

} // namespace charttools::emf
