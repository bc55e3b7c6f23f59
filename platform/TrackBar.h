// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A horizontal trackbar with a tick under every position.

#include <QSlider>

namespace platform {

class TsTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TsTrackBar(QWidget* parent = nullptr);

    // Horizontal centre of the thumb at a position, in the control's coordinates.
    int ThumbCentre(int position) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
