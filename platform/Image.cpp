// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Image.h"

#include <QPainter>

namespace platform {

// Shows a picture that a source function draws for the control's logical size and device pixel
// ratio. paintEvent asks the source again only when either has changed, then Prepare turns the
// result into ARGB32 and, when transparent, clears every pixel whose colour matches the
// bottom-left one, ignoring alpha. Mouse events pass through to whatever lies below.
TImage::TImage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TImage::SetPictureSource(TPictureSource source) {
    FSource = std::move(source);
    // A ratio of zero never equals devicePixelRatioF(), so the next paint always asks the new
    // source.
    FSourceRatio = 0;
    update();
}

void TImage::SetStretch(bool stretch) {
    FStretch = stretch;
    update();
}

void TImage::SetTransparent(bool transparent) {
    FTransparent = transparent;
    // Prepare starts again from FPicture, so switching transparency off brings the keyed colour
    // back.
    Prepare();
}

void TImage::Prepare() {
    FShown = FPicture.convertToFormat(QImage::Format_ARGB32);
    if (FTransparent && !FShown.isNull()) {
        // The bottom-left pixel names the colour that lets the background through.
        const QRgb key = FShown.pixel(0, FShown.height() - 1);
        for (int y = 0; y < FShown.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(FShown.scanLine(y));
            for (int x = 0; x < FShown.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    line[x] = 0;
        }
    }
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    if (FSource && (FSourceRatio != devicePixelRatioF() || FSourceSize != size())) {
        FSourceRatio = devicePixelRatioF();
        FSourceSize = size();
        FPicture = FSource(size(), FSourceRatio);
        Prepare();
    }
    if (FShown.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (FStretch)
        p.drawImage(rect(), FShown);
    else
        p.drawImage(QPoint(0, 0), FShown);
}

} // namespace platform
