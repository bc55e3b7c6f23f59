// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How close a picture read back by another program comes to the one we drew, for the tests.

#include <QImage>
#include <cmath>

// Peak signal-to-noise ratio of a picture against the reference, over red, green and blue;
// 99 for equal pictures, 0 for pictures of other sizes.
inline double Psnr(const QImage& reference, const QImage& picture) {
    const QImage a = reference.convertToFormat(QImage::Format_RGB32);
    const QImage b = picture.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return 0;
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = qRed(p[x]) - qRed(q[x]), dg = qGreen(p[x]) - qGreen(q[x]),
                      db = qBlue(p[x]) - qBlue(q[x]);
            squares += dr * dr + dg * dg + db * db;
        }
    }
    if (squares == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 * 3.0 * a.width() * a.height() / squares);
}
