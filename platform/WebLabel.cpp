// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WebLabel.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

TsWebLabel::TsWebLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    // Reachable with the keyboard like any link.
    setFocusPolicy(Qt::TabFocus);
    // Plain text shows a caption containing markup characters literally.
    setTextFormat(Qt::PlainText);
    // FHovered starts false, so the label takes the default normal look at once.
    ApplyLook();
}

void TsWebLabel::SetNormalLook(const TLook& look) {
    FNormal = look;
    ApplyLook();
}

void TsWebLabel::SetHoverLook(const TLook& look) {
    FHover = look;
    ApplyLook();
}

void TsWebLabel::enterEvent(QEnterEvent* event) {
    FHovered = true;
    ApplyLook();
    QLabel::enterEvent(event);
}

void TsWebLabel::leaveEvent(QEvent* event) {
    FHovered = false;
    ApplyLook();
    QLabel::leaveEvent(event);
}

void TsWebLabel::mousePressEvent(QMouseEvent* event) {
    // Other buttons, or a label without an address, keep QLabel's handling.
    if (event->button() != Qt::LeftButton || FUrl.isEmpty()) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    Open();
}

void TsWebLabel::Open() {
    // The keyboard path reaches here without checking the address, so the guard lives here.
    if (FUrl.isEmpty())
        return;
    // Opening may fail (no browser, no desktop): that is not worth a message.
    const bool ok = QDesktopServices::openUrl(FUrl);
    // The signal carries the only report of whether the desktop took the address.
    emit Opened(FUrl, ok);
}

void TsWebLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        event->accept();
        Open();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TsWebLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter p(this);
        // The dotted focus frame uses the current look's colour. It is shrunk by one pixel so its
        // right and bottom edges stay inside the widget.
        p.setPen(QPen(CurrentLook().Colour, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TsWebLabel::ApplyLook() {
    const TLook look = CurrentLook();
    // The label's own sheet: its colours are its own, not the skin's.
    setStyleSheet(QStringLiteral("color: %1; text-decoration: %2; background: transparent;")
                      .arg(look.Colour.name(), look.Underline ? u"underline" : u"none"));
}

} // namespace platform
