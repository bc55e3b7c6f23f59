// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program icon as a file: RenderIcon <file.png> <size>, or RenderIcon <file.svg>
// for the scalable one. Both paint the same vector art.

#include "forms/Art.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

namespace {

bool WriteSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(32, 32));
    svg.setViewBox(QRect(0, 0, 32, 32));
    svg.setTitle(QStringLiteral("Vazazadizuzevevadurez"));
    svg.setDescription(QStringLiteral("Herz mit Pulslinie"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    forms::PaintIcon(painter);
    return painter.end();
}

bool WritePng(const QString& path, int size) {
    QImage icon = forms::IconImage(size);
    // The small sizes hold at most 256 colours; store them with a palette.
    if (size <= 32)
        icon = icon.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdAlphaDither);
    return icon.save(path, "PNG");
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool svg = path.endsWith(QLatin1String(".svg"));
    const int size = argc == 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    if (path.isEmpty() || (svg ? argc != 2 : (argc != 3 || size < 1 || size > 4096))) {
        std::fprintf(stderr, "usage: %s <file.png> <size> | %s <file.svg>\n", argv[0], argv[0]);
        return 2;
    }
    if (!(svg ? WriteSvg(path) : WritePng(path, size))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
