// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture control: shows an image at its natural size or stretched to the control, with
// its background colour (the bottom-left pixel's) optionally see-through.

#include <QImage>
#include <QWidget>
#include <functional>

namespace platform {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // Draws the picture afresh for the control's size and the screen's device pixel ratio
    // whenever either changes, so that it stays sharp on any screen.
    using TPictureSource = std::function<QImage(const QSize& logicalSize, qreal devicePixelRatio)>;
    void SetPictureSource(TPictureSource source);
    const QImage& Picture() const { return FPicture; }
    void SetStretch(bool stretch);
    void SetTransparent(bool transparent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Prepare();

    TPictureSource FSource;
    QSize FSourceSize;
    qreal FSourceRatio = 0;
    QImage FPicture;
    QImage FShown;
    bool FStretch = false;
    bool FTransparent = false;
};

} // namespace platform
