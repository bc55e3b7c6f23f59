// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A label that shows a web address and opens it in the user's browser.

#include <QColor>
#include <QLabel>
#include <QUrl>

namespace platform {

// Shows its caption in the normal look and switches to the hover look while the mouse is
// over it. Pressing the left button on it (the press, not the release) asks the desktop to
// open the address; when that fails nothing is shown.
class TsWebLabel : public QLabel {
    Q_OBJECT
public:
    struct TLook {
        QColor Colour;
        bool Underline = false;
    };

    explicit TsWebLabel(QWidget* parent = nullptr);

    QUrl Url() const { return FUrl; }
    void SetUrl(const QUrl& url) { FUrl = url; }
    void SetNormalLook(const TLook& look);
    void SetHoverLook(const TLook& look);
    // The look in force now.
    TLook CurrentLook() const { return FHovered ? FHover : FNormal; }
    // Asks the desktop to open the address (what a click, Enter or Space does).
    void Open();

signals:
    // After the address was handed to the desktop, with whether it took it.
    void Opened(const QUrl& url, bool ok);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyLook();

    QUrl FUrl;
    TLook FNormal{QColor(Qt::black), true};
    TLook FHover{QColor(0, 0, 128), false};
    bool FHovered = false;
};

} // namespace platform
