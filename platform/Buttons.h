// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buttons with a kind: the standard OK and cancel buttons bring their caption and glyph.

#include <QPushButton>
#include <QStyle>

namespace platform {

enum class TBitBtnKind { Custom, OK, Cancel };

class TsBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TsBitBtn(QWidget* parent = nullptr);

    // OK: caption "OK", the OK glyph, the window's default button (Enter presses it).
    // Cancel: caption "Abbrechen", the cancel glyph (a dialog's Escape presses it).
    void SetKind(TBitBtnKind kind);

protected:
    // Enter and Return press the focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
    // The kind's glyph is read from the style when the button is first shown.
    void showEvent(QShowEvent* event) override;

private:
    // Puts the style's glyph for the kind in place of the stand-in SetKind gave the button.
    void LoadGlyph();

    bool FGlyphPending = false;
    QStyle::StandardPixmap FPendingGlyph = QStyle::SP_DialogOkButton;
};

} // namespace platform
