// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Edits.h"

#include "platform/Skin.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace platform {

TsEdit::TsEdit(QWidget* parent) : QLineEdit(parent) {
    SetSkinSection(this, "EDIT");
}

void TsEdit::focusInEvent(QFocusEvent* event) {
    // The base handler runs first; OnEnter then gets the reason, whatever it is.
    QLineEdit::focusInEvent(event);
    if (OnEnter)
        OnEnter(event->reason());
}

void TsEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Losing the focus to another window or to a popup does not fire OnExit.
    if (OnExit && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        OnExit();
}

void TsEdit::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) {
        int key = event->key();
        // The handler changes only a copy of the key, so of its changes only a 0 has an effect: it
        // swallows the event.
        OnKeyDown(key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // Only a single typed character reaches OnKeyPress; a character set to null swallows the
    // event.
    if (OnKeyPress && event->text().size() == 1) {
        QChar ch = event->text().front();
        OnKeyPress(ch);
        if (ch.isNull()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

TsMaskEdit::TsMaskEdit(QWidget* parent) : TsEdit(parent) {}

void TsMaskEdit::SetDigitMask(int positions, QChar blank) {
    FBlank = blank;
    // "0": a digit that may be left out.
    setInputMask(QString(positions, u'0') + u';' + blank);
}

QString TsMaskEdit::Text() const {
    QString text = displayText();
    // Empty positions appear as the blank character in displayText; they are turned into spaces,
    // so "5_" reads as "5 ".
    text.replace(FBlank, u' ');
    return text;
}

void TsMaskEdit::SetText(const QString& text) {
    setText(text);
}

} // namespace platform
