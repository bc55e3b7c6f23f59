// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program icon as a PNG file: RenderIcon <file> <size>.

#include "Art.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file.png> <size>\n", argv[0]);
        return 2;
    }
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    QImage icon = forms::IconImage(size > 0 ? size : 32);
    if (size <= 32)
        icon = icon.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdAlphaDither);
    if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
