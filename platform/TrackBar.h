// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A horizontal trackbar with a tick under every position.

#include <QSlider>
#include <functional>

namespace platform {

class TsTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TsTrackBar(QWidget* parent = nullptr);

    // Horizontal centre of the thumb at a position, in the control's coordinates.
    int ThumbCentre(int position) const;

    // What a position means, for screen readers (by default the number).
    void SetValueText(std::function<QString(int)> text) { FValueText = std::move(text); }
    QString ValueText(int position) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QString(int)> FValueText;
};

} // namespace platform
