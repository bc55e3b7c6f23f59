// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Skinned edits with the events the windows hook into: leaving the edit for another control,
// key down (key codes) and key press (characters).

#include <QLineEdit>
#include <functional>

namespace platform {

class TsEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TsEdit(QWidget* parent = nullptr);

    // The focus moved from this edit to another control of the program. Switching to another
    // window or program, or opening a popup, does not count.
    std::function<void()> OnExit;
    // The edit got the focus (any way: window activation, Tab, mouse).
    std::function<void(Qt::FocusReason reason)> OnEnter;
    // A key went down; setting key to 0 keeps it from the edit.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    // A character was typed (Enter is 13, Escape 27); setting it to 0 keeps it from the edit.
    std::function<void(QChar& key)> OnKeyPress;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// An edit of a fixed number of digit positions, each of which may be empty. An empty
// position shows the blank character and reads as a blank.
class TsMaskEdit : public TsEdit {
    Q_OBJECT
public:
    explicit TsMaskEdit(QWidget* parent = nullptr);

    // Optional digits in every position, e.g. (2, '_').
    void SetDigitMask(int positions, QChar blank);
    // The text position by position, empty positions as blanks: "5 ", " 5", "  ".
    QString Text() const;
    // Sets the positions from the left; missing ones stay empty.
    void SetText(const QString& text);

private:
    QChar FBlank = u'_';
};

} // namespace platform
