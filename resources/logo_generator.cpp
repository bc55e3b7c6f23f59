// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the maker's logo: 160 x 48 pixels, 24 bits, on white. The top 14 rows stay white,
// because the printed page sets the maker's web address over that strip.
//   logo_generator <output.bmp>

#include "report/RecommendationReport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
    report::PaintMakerLogo(painter);
    painter.end();

    return logo.save(QString::fromLocal8Bit(argv[1]), "BMP") ? 0 : 1;
}
