#include "Art.h"

#include <QPainter>
#include <QSvgRenderer>

static void InitArtResource() {
    Q_INIT_RESOURCE(art);
}

namespace forms {

namespace {

QImage Render(const QString& resource, int pixels) {
    InitArtResource();
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

} // namespace

QImage IconImage(int size) {
    QImage image = Render(QStringLiteral(":/art/icon.svg"), size);
    if (size <= 32)
        image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdAlphaDither)
                    .convertToFormat(QImage::Format_ARGB32);
    return image;
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(IconImage(size)));
    return icon;
}

QImage PersonPicture(qreal devicePixelRatio) {
    const int pixels = qRound(32 * devicePixelRatio);
    QImage image = Render(QStringLiteral(":/art/person.svg"), pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace forms
