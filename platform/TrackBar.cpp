// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TrackBar.h"

#include "platform/Skin.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace platform {

TsTrackBar::TsTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    SetSkinSection(this, "TRACKBAR");
    // The ticks are ours: a skinned groove would otherwise lose the style's own.
    setTickPosition(QSlider::NoTicks);
}

int TsTrackBar::ThumbCentre(int position) const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    return groove.left() + handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), position, span, opt.upsideDown);
}

void TsTrackBar::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    QPainter p(this);
    // The focus ring hugs groove and thumb with a pixel of air, the ticks start a pixel
    // below it and stay short: the position labels begin two pixels under the control.
    const int ringTop = handle.top() - 2;
    const int ringBottom = handle.bottom() + 2;
    p.setPen(QColor(0x6f, 0x8a, 0xad));
    const int top = ringBottom + 2;
    for (int v = minimum(); v <= maximum(); ++v) {
        const int x = ThumbCentre(v);
        const bool end = v == minimum() || v == maximum();
        p.drawLine(x, top, x, top + (end ? 2 : 1));
    }
    if (hasFocus()) {
        // Solid and in the skin's focus blue, as on the focused buttons.
        p.setPen(QPen(QColor(0x1c, 0x56, 0xa6), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, ringTop, width() - 1, ringBottom - ringTop));
    }
}

QString TsTrackBar::ValueText(int position) const {
    return FValueText ? FValueText(position) : QString::number(position);
}

} // namespace platform
