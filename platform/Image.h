// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture control: shows an image at its natural size or stretched to the control, with
// its background colour (the bottom-left pixel's) optionally see-through.

#include <QImage>
#include <QWidget>

namespace platform {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }
    void SetStretch(bool stretch);
    void SetTransparent(bool transparent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Prepare();

    QImage FPicture;
    QImage FShown;
    bool FStretch = false;
    bool FTransparent = false;
};

} // namespace platform
