// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/EmfReplayCanvas.h"

#include <QPaintEngine>
#include <algorithm>
#include <cmath>

namespace charttools::emf {

// Maps the box through the transform, widens it by pad on every side and rounds outward to whole
// pixels. For example, an identity transform, a box from 10 to 20 and a pad of 1.5 give 8.5 to
// 21.5, which rounds out to a rect from 8 to 22, 14 pixels wide.
QRect DeviceBounds(const QRectF& logical, const QTransform& transform, double pad) {
    const QRectF mapped = transform.mapRect(logical).adjusted(-pad, -pad, pad, pad);
    // Infinite or NaN edges, or any edge beyond 1e8, give a square of side 2^29 centred on the
    // origin. It meets any area, so the drawing is never left out.
    if (!std::isfinite(mapped.left()) || !std::isfinite(mapped.top()) ||
        !std::isfinite(mapped.right()) || !std::isfinite(mapped.bottom()) ||
        std::abs(mapped.left()) > 1e8 || std::abs(mapped.top()) > 1e8 ||
        std::abs(mapped.right()) > 1e8 || std::abs(mapped.bottom()) > 1e8)
        return QRect(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
    return mapped.toAlignedRect();
}

QImage PaintCanvas(const std::vector<TCanvasOp>& ops, const QRect& area, std::size_t count) {
    // A picture of the page's own coordinates, so that every pixel is worked out exactly as
    // on the whole page, but only its rows and columns of the area are painted (and touched
    // in memory); drawings that cannot reach the area are left out, state changes all kept
    // in order.
    QImage image(area.right() + 1, area.bottom() + 1, QImage::Format_RGB32);
    // No memory for the picture: the null image goes back to the caller.
    if (image.isNull())
        return image;
    // Only the area's rows and columns are set to white. The rest of the page-sized image stays
    // uninitialised and must never be painted or read.
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left(), area.width(),
                    qRgb(255, 255, 255)); // a metafile's untouched area shows as paper
    // Set before the QPainter opens on the image, so this clip bounds every operation, even after
    // a TSetClip Off.
    image.paintEngine()->setSystemClip(QRegion(area));
    QPainter painter(&image);
    // A count past the end of the list is cut to its size.
    count = std::min(count, ops.size());
    for (std::size_t i = 0; i < count; ++i) {
        const TCanvasOp& op = ops[i];
        if (const auto* path = std::get_if<TDrawPath>(&op)) {
            // Only drawings are skipped, never state changes, so the painter state at each later
            // drawing matches a full replay.
            if (!path->Bounds.intersects(area))
                continue;
            if (path->OutlineOnly) {
                // The brush is dropped only for this path; restore brings back the one the last
                // TSetBrush chose.
                painter.save();
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path->Path);
                painter.restore();
            } else {
                painter.drawPath(path->Path);
            }
        } else if (const auto* text = std::get_if<TDrawText>(&op)) {
            if (!text->Bounds.intersects(area))
                continue;
            // The text carries its own font. Restoring afterwards leaves the font of the last
            // TSetFont for later operations.
            painter.save();
            painter.setFont(text->Font);
            painter.drawText(text->At, text->Text);
            painter.restore();
        } else if (const auto* pixmap = std::get_if<TDrawPixmap>(&op)) {
            if (pixmap->Bounds.intersects(area))
                painter.drawPixmap(pixmap->Target, pixmap->Pixmap, pixmap->Source);
        } else if (const auto* picture = std::get_if<TDrawImage>(&op)) {
            if (picture->Bounds.intersects(area))
                painter.drawImage(picture->Target, picture->Image, picture->Source, picture->Flags);
        } else if (const auto* pen = std::get_if<TSetPen>(&op)) {
            painter.setPen(pen->Pen);
        } else if (const auto* brush = std::get_if<TSetBrush>(&op)) {
            painter.setBrush(brush->Brush);
        } else if (const auto* origin = std::get_if<TSetBrushOrigin>(&op)) {
            painter.setBrushOrigin(origin->Origin);
        } else if (const auto* font = std::get_if<TSetFont>(&op)) {
            painter.setFont(font->Font);
        } else if (const auto* transform = std::get_if<TSetTransform>(&op)) {
            painter.setTransform(transform->Transform);
        } else if (const auto* hints = std::get_if<TSetHints>(&op)) {
            painter.setRenderHints(hints->Hints);
        } else if (const auto* opacity = std::get_if<TSetOpacity>(&op)) {
            painter.setOpacity(opacity->Opacity);
        } else if (const auto* mode = std::get_if<TSetComposition>(&op)) {
            painter.setCompositionMode(mode->Mode);
        } else if (const auto* clip = std::get_if<TSetClip>(&op)) {
            // ByPath and ByRegion combine with the current clip through Operation, so clip
            // operations must be replayed in their recorded order.
            switch (clip->Kind) {
            case TSetClip::Off:
                painter.setClipping(false);
                break;
            case TSetClip::ByPath:
                painter.setClipPath(clip->Path, clip->Operation);
                break;
            case TSetClip::ByRegion:
                painter.setClipRegion(clip->Region, clip->Operation);
                break;
            case TSetClip::On:
                painter.setClipping(true);
                break;
            }
        }
    }
    return image;
}

} // namespace charttools::emf
