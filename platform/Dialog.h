// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's secondary windows: centred on the screen the first time they are shown,
// later where the user left them; when one hides, the window that opened it is active again.
// What a window needs only once it is seen (text measured for its labels) waits in
// FinishSetup until the window is first shown, or until the program has time for it.

#include <QDialog>

namespace platform {

class TsDialog : public QDialog {
    Q_OBJECT
public:
    // Owned by, and kept over, parent (the main window), as window managers and Wayland
    // compositors place a transient window.
    explicit TsDialog(QWidget* parent);

    // Runs FinishSetup unless it has run already. Showing the window calls it first.
    void EnsureSetUp();

protected:
    // The part of building the window that measures text; runs once.
    virtual void FinishSetup() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool FShownBefore = false;
    bool FSetUp = false;
};

// Shows window with a title bar that reads nothing at all, where window systems would
// otherwise show the program's name in place of an empty title.
void ShowUntitled(QWidget* window);

} // namespace platform
