// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's secondary windows: centred on the screen the first time they are shown,
// later where the user left them; when one hides, the window that opened it is active again.

#include <QDialog>

namespace platform {

class TsDialog : public QDialog {
    Q_OBJECT
public:
    // Owned by, and kept over, parent (the main window), as window managers and Wayland
    // compositors place a transient window.
    explicit TsDialog(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool FShownBefore = false;
};

// Shows window with a title bar that reads nothing at all, where window systems would
// otherwise show the program's name in place of an empty title.
void ShowUntitled(QWidget* window);

} // namespace platform
