// SPDX-License-Identifier: GPL-3.0-or-later
// The EMF writer fed random drawing commands: whatever is drawn, the file is a well-formed
// record stream whose record sizes add up to the size and count its header states, starting
// with the header and ending with the end-of-file record.

#include "charttools/EmfDevice.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the fuzz input as a stream; once it runs out, every read gives zero, so a short input
// still makes whole commands and no read goes past the end.
class TBytes {
public:
    TBytes(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    bool More() const { return FPos < FSize; }
    std::uint8_t U8() { return FPos < FSize ? FData[FPos++] : 0; }
    // Two bytes folded into a signed 16-bit value, -32768 to 32767.
    int I16() { return static_cast<std::int16_t>(U8() | (U8() << 8)); }
    // Dividing by 16 gives coordinates from -2048 to just under 2048 in steps of 1/16, so shapes
    // land both inside and far outside a picture of at most 96 px.
    double Coord() { return I16() / 16.0; }
    QColor Colour() { return QColor(U8(), U8(), U8(), U8()); }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    // Only moves forward, and never past FSize.
    std::size_t FPos = 0;
};

// The caller must make sure four bytes exist at the offset; the value is read in host byte order.
std::uint32_t U32(const QByteArray& d, qsizetype at) {
    std::uint32_t v;
    std::memcpy(&v, d.constData() + at, 4);
    return v;
}

// The first record must be the EMF header, type 1, at least 88 bytes long; at offsets 48 and 52 it
// gives the file's total size and record count.
void Check(const QByteArray& d) {
    if (d.size() < 88 || U32(d, 0) != 1)
        std::abort();
    const std::uint32_t bytes = U32(d, 48);
    const std::uint32_t records = U32(d, 52);
    if (bytes != static_cast<std::uint32_t>(d.size()))
        std::abort();
    qsizetype at = 0;
    std::uint32_t count = 0, lastType = 0;
    // Walks the records by the size field at offset 4. A size must be a multiple of 4, at least 8
    // so that type and size fit, and must not run past the end, so the walk stops exactly at the
    // last byte; for example, a 108-byte header followed by a 20-byte end record ends at 128 with
    // a count of 2.
    while (at < d.size()) {
        if (d.size() - at < 8)
            std::abort();
        const std::uint32_t size = U32(d, at + 4);
        if (size < 8 || size % 4 != 0 || size > static_cast<std::uint32_t>(d.size() - at))
            std::abort();
        lastType = U32(d, at);
        at += size;
        ++count;
    }
    if (count != records || lastType != 14 /* EMR_EOF */)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The offscreen platform lets painting and fonts work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Random text makes the font engine remark on every missing script; only our checks count.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Static, so one application lives for every input of the run.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TBytes in(data, size);
    // The first two bytes set each side of the picture to between 1 and 96.
    const QSize pictureSize(1 + in.U8() % 96, 1 + in.U8() % 96);
    charttools::TEmfDevice emf(pictureSize);
    {
        // The inner scope destroys the painter, which ends painting, before emf.Data() is read.
        QPainter p(&emf);
        // At most 64 commands per input keeps each run short.
        for (int step = 0; in.More() && step < 64; ++step) {
            switch (in.U8() % 12) {
            case 0:
                p.fillRect(QRectF(in.Coord(), in.Coord(), in.Coord(), in.Coord()), in.Colour());
                break;
            case 1:
                p.drawLine(QPointF(in.Coord(), in.Coord()), QPointF(in.Coord(), in.Coord()));
                break;
            case 2: {
                QPolygonF poly;
                // Zero to eight points, so empty and degenerate polygons are drawn too.
                for (int n = in.U8() % 9; n > 0; --n)
                    poly << QPointF(in.Coord(), in.Coord());
                p.drawPolygon(poly);
                break;
            }
            case 3: {
                QString text;
                for (int n = in.U8() % 12; n > 0; --n)
                    text += QChar(static_cast<char16_t>(in.I16()));
                QFont f(QStringLiteral("Arial"));
                f.setPixelSize(1 + in.U8() % 40);
                f.setBold(in.U8() & 1);
                p.setFont(f);
                p.drawText(QPointF(in.Coord(), in.Coord()), text);
                break;
            }
            case 4:
                // Pen widths from 0 to 31.875.
                p.setPen(QPen(in.Colour(), in.U8() / 8.0));
                break;
            case 5:
                p.setBrush(in.Colour());
                break;
            case 6: {
                QLinearGradient g(in.Coord(), in.Coord(), in.Coord(), in.Coord());
                g.setColorAt(0, in.Colour());
                g.setColorAt(1, in.Colour());
                p.setBrush(g);
                break;
            }
            case 7: {
                QRadialGradient g(QPointF(in.Coord(), in.Coord()), in.Coord());
                g.setColorAt(0, in.Colour());
                g.setColorAt(1, in.Colour());
                p.setBrush(g);
                break;
            }
            case 8:
                p.drawEllipse(QRectF(in.Coord(), in.Coord(), in.Coord(), in.Coord()));
                break;
            case 9: {
                QImage img(1 + in.U8() % 16, 1 + in.U8() % 16, QImage::Format_ARGB32);
                img.fill(in.Colour());
                p.drawImage(QRectF(in.Coord(), in.Coord(), in.Coord(), in.Coord()), img);
                break;
            }
            case 10:
                p.setOpacity(in.U8() / 255.0);
                break;
            case 11:
                // The low bit chooses between save and restore, so unbalanced sequences are drawn
                // too.
                if (in.U8() & 1)
                    p.save();
                else
                    p.restore();
                break;
            }
        }
    }
    // Any broken rule aborts, which the fuzzer reports as a crash.
    Check(emf.Data());
    return 0;
}
