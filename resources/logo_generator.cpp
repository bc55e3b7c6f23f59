// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the maker's logo: 160 x 48 pixels, 24 bits, on white. The top 14 rows stay white,
// because the printed page sets the maker's web address over that strip.
//   logo_generator <output.bmp>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: logo_generator <output.bmp>\n");
        return 2;
    }
    QImage logo(160, 48, QImage::Format_RGB888);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(QRect(0, 14, 160, 34));

    // A pulse trace running into a heart-rate peak, in red.
    const QColor red(0xC8, 0x1E, 0x2D);
    QPainterPath pulse;
    pulse.moveTo(2, 34);
    pulse.lineTo(12, 34);
    pulse.lineTo(16, 30);
    pulse.lineTo(19, 34);
    pulse.lineTo(23, 34);
    pulse.lineTo(27, 17);
    pulse.lineTo(32, 44);
    pulse.lineTo(36, 30);
    pulse.lineTo(39, 34);
    pulse.lineTo(46, 34);
    painter.setPen(QPen(red, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(pulse);

    // The word mark in deep blue, with a thin red rule under it.
    const QColor blue(0x1B, 0x3A, 0x6B);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(25);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    painter.setFont(font);
    painter.setPen(blue);
    painter.drawText(QRectF(50, 14, 108, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("zorvin"));
    painter.fillRect(QRectF(51, 42, 104, 2), red);
    painter.end();

    return logo.save(QString::fromLocal8Bit(argv[1]), "BMP") ? 0 : 1;
}
