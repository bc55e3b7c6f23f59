// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrackBar.h"

#include "Skin.h"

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
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const int top = height() - 7;
    for (int v = minimum(); v <= maximum(); ++v) {
        const int x = ThumbCentre(v);
        const bool end = v == minimum() || v == maximum();
        p.drawLine(x, top, x, top + (end ? 5 : 3));
    }
    if (hasFocus()) {
        // The focus mark: a dotted frame around the whole control, in the skin's blue.
        QPen pen(QColor(0x2f, 0x6a, 0xb5), 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

QString TsTrackBar::ValueText(int position) const {
    return FValueText ? FValueText(position) : QString::number(position);
}

} // namespace platform
