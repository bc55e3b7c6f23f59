// SPDX-License-Identifier: GPL-3.0-or-later
#include "Buttons.h"

#include "Skin.h"

#include <QKeyEvent>
#include <QStyle>

namespace platform {

TsBitBtn::TsBitBtn(QWidget* parent) : QPushButton(parent) {
    SetSkinSection(this, "BUTTON");
}

void TsBitBtn::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TsBitBtn::SetKind(TBitBtnKind kind) {
    FKind = kind;
    switch (kind) {
    case TBitBtnKind::OK:
        setText(QStringLiteral("OK"));
        setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));
        setDefault(true);
        break;
    case TBitBtnKind::Cancel:
        setText(QStringLiteral("Abbrechen"));
        setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton, nullptr, this));
        setDefault(false);
        break;
    case TBitBtnKind::Custom:
        break;
    }
}

} // namespace platform
