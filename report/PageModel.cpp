// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PageModel.h"

#include <algorithm>
#include <utility>

namespace report {

QRectF FitPictureRect(const QRectF& box, const QSizeF& pictureSize) {
    // The zero-sized result lets the renderer's isEmpty check skip drawing.
    if (pictureSize.width() <= 0 || pictureSize.height() <= 0 || box.isEmpty())
        return QRectF(box.center(), QSizeF(0, 0));
    // The smaller ratio makes both sides fit. A 100 × 50 box and a 400 × 100 picture give 0.25 and
    // 0.5, so 0.25 is used: 100 × 25, with 12.5 left above and below.
    const double scale =
        std::min(box.width() / pictureSize.width(), box.height() / pictureSize.height());
    const QSizeF fitted = pictureSize * scale;
    return QRectF(box.left() + (box.width() - fitted.width()) / 2,
                  box.top() + (box.height() - fitted.height()) / 2, fitted.width(),
                  fitted.height());
}

QSizeF NaturalPictureSizeMm(const QSize& pixels) {
    return QSizeF(pixels.width() * MmPerInch / NaturalPictureDpi,
                  pixels.height() * MmPerInch / NaturalPictureDpi);
}

// The first match in band order wins, so a duplicate name hides any later items.
const TReportItem* TPage::FindItem(const QString& name) const {
    for (const TBand& band : Bands)
        for (const TReportItem& item : band.Items)
            if (item.Name == name)
                return &item;
    return nullptr;
}

TReportItem* TPage::FindItem(const QString& name) {
    // Only the constness that as_const added is cast away, because this overload runs on a
    // non-const page.
    return const_cast<TReportItem*>(std::as_const(*this).FindItem(name));
}

const TBand* TPage::BandOf(const QString& name) const {
    for (const TBand& band : Bands)
        for (const TReportItem& item : band.Items)
            if (item.Name == name)
                return &band;
    return nullptr;
}

QSize PictureSize(const TReportItem& item) {
    // When Drawing is set, DrawingSize is used even if Picture also holds an image.
    return item.Drawing ? item.DrawingSize : item.Picture.size();
}

} // namespace report
