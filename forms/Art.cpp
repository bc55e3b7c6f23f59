// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Art.h"

#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <iterator>

namespace forms {

namespace {

// The heart is symmetric about x = 16, with its tip at (16, 28.5) and the notch between the lobes
// at (16, 7.9); the gradient runs from light red at the top (y = 4) to dark red at the tip.
void DrawHeart(QPainter& p) {
    QPainterPath heart;
    heart.moveTo(16, 28.5);
    heart.cubicTo(9, 22.6, 2.5, 17.8, 2.5, 11.4);
    heart.cubicTo(2.5, 7.2, 5.6, 4, 9.6, 4);
    heart.cubicTo(12.4, 4, 14.6, 5.6, 16, 7.9);
    heart.cubicTo(17.4, 5.6, 19.6, 4, 22.4, 4);
    heart.cubicTo(26.4, 4, 29.5, 7.2, 29.5, 11.4);
    heart.cubicTo(29.5, 17.8, 23, 22.6, 16, 28.5);
    heart.closeSubpath();
    QLinearGradient fill(0, 4, 0, 28.5);
    fill.setColorAt(0, QColor(0xf0, 0x52, 0x4f));
    fill.setColorAt(1, QColor(0xb5, 0x16, 0x1d));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x7d, 0x0d, 0x12), 1));
    p.drawPath(heart);

    // A soft highlight on the left lobe.
    QPainterPath shine;
    shine.moveTo(6, 10.2);
    shine.cubicTo(6.6, 8.2, 8, 7, 9.8, 6.9);
    // The brush is cleared so that the open highlight stroke is not filled with the heart's
    // gradient.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 140), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(shine);

    // The pulse line across it.
    const QPointF pulse[] = {{1, 17},   {9, 17},      {11, 13.5}, {13.5, 22},
                             {17, 7.5}, {19.5, 19.5}, {21.5, 17}, {31, 17}};
    // The pulse runs from x = 1 to x = 31, so it crosses the outline at 2.5 and 29.5 and reaches
    // past both edges.
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(pulse, int(std::size(pulse)));
}

// The parts are drawn from back to front: shoulders closed along the bottom edge y = 31, then the
// collar, face and hair, each painted over the one before.
void DrawPerson(QPainter& p) {
    QPainterPath body;
    body.moveTo(4, 31);
    body.cubicTo(4, 23.5, 9, 19.5, 16, 19.5);
    body.cubicTo(23, 19.5, 28, 23.5, 28, 31);
    body.closeSubpath();
    QLinearGradient shirt(0, 19.5, 0, 31);
    shirt.setColorAt(0, QColor(0x5b, 0x93, 0xd8));
    shirt.setColorAt(1, QColor(0x2a, 0x5f, 0x9f));
    p.setBrush(shirt);
    p.setPen(QPen(QColor(0x1f, 0x4a, 0x80), 1));
    p.drawPath(body);

    const QPointF collar[] = {{12.5, 19.8}, {16, 24}, {19.5, 19.8}};
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x1f, 0x4a, 0x80), 0.8));
    p.drawPolygon(collar, int(std::size(collar)));

    // The gradient's centre (15, 10.5) sits above and to the left of the circle's centre (16,
    // 11.5), which lights the face from the upper left.
    QRadialGradient face(QPointF(15, 10.5), 7.8);
    face.setColorAt(0, QColor(0xfb, 0xe0, 0xc6));
    face.setColorAt(1, QColor(0xe3, 0xb4, 0x8c));
    p.setBrush(face);
    p.setPen(QPen(QColor(0xa8, 0x77, 0x4f), 0.8));
    p.drawEllipse(QPointF(16, 11.5), 6.5, 6.5);

    QPainterPath hair;
    hair.moveTo(9.6, 10.6);
    hair.cubicTo(9.8, 6.6, 12.6, 4.6, 16, 4.6);
    hair.cubicTo(19.6, 4.6, 22.4, 6.8, 22.4, 10.4);
    hair.cubicTo(20.6, 8.6, 18, 8.2, 15.2, 8.4);
    hair.cubicTo(13, 8.6, 11, 9.4, 9.6, 10.6);
    hair.closeSubpath();
    p.setBrush(QColor(0x5a, 0x3a, 0x22));
    p.setPen(Qt::NoPen);
    p.drawPath(hair);
}

// Both pictures are drawn on a 32 x 32 grid and scaled to the pixels asked for, so they are
// sharp at every size and on every screen.
QImage Draw(int pixels, void (*draw)(QPainter&)) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Filling with transparent keeps the corners outside the drawing see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Example: 48 pixels gives a factor of 1.5, so grid point 16 lands on pixel 24.
    painter.scale(pixels / 32.0, pixels / 32.0);
    draw(painter);
    return image;
}

} // namespace

// Draws in the painter's current coordinates and does no scaling itself.
void PaintIcon(QPainter& painter) {
    DrawHeart(painter);
}

QImage IconImage(int size) {
    QImage image = Draw(size, DrawHeart);
    // At 32 pixels or fewer, the 8-bit indexed format limits the image to 256 colours, and the
    // threshold alpha makes every pixel either fully opaque or fully transparent; converting back
    // gives callers plain ARGB32.
    if (size <= 32)
        image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdAlphaDither)
                    .convertToFormat(QImage::Format_ARGB32);
    return image;
}

namespace {

// Draws the icon at the size asked for, when it is asked for: nothing is drawn at start-up
// that no desktop shows.
class THeartIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The image is square, with the shorter side as its length, and sits at the top-left
        // corner; a 48 x 32 rect gets a 32 x 32 heart at its left.
        const int side = std::min(rect.width(), rect.height());
        painter->drawImage(QRect(rect.topLeft(), QSize(side, side)), Image(side));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return QPixmap::fromImage(Image(std::min(size.width(), size.height())));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }
    QIconEngine* clone() const override { return new THeartIconEngine(*this); }
    QString key() const override { return QStringLiteral("THeartIconEngine"); }

private:
    // Each side is drawn once and then served from the cache. std::max keeps a zero or negative
    // side from drawing an empty image, but the cache key stays the side that was asked for.
    QImage Image(int side) {
        auto it = FCache.find(side);
        if (it == FCache.end())
            it = FCache.insert(side, IconImage(std::max(side, 1)));
        return *it;
    }
    QHash<int, QImage> FCache;
};

} // namespace

QIcon AppIcon() {
    // QIcon takes ownership of the engine.
    return QIcon(new THeartIconEngine);
}

QImage PersonPicture(qreal devicePixelRatio) {
    // Example: a ratio of 1.5 draws 48 x 48 pixels, and the ratio set below makes the image lay
    // out as 32 x 32 logical pixels.
    QImage image = Draw(qRound(32 * devicePixelRatio), DrawPerson);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace forms
