// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells when a window is activated from within the program.

#include <QObject>
#include <functional>

class QWidget;
class QWindow;

namespace platform {

// Runs OnActivate when its window becomes the active one and either it is the first
// activation of that window or another window of the program had the focus just before.
// Coming back to the program from another one does not count.
class TActivationWatch : public QObject {
    Q_OBJECT
public:
    explicit TActivationWatch(QWidget* window);

    std::function<void()> OnActivate;

    // The program's focus window changed (nullptr: another program has the focus).
    void FocusWindowChanged(QWindow* focus);

private:
    QWidget* FWindow;
    bool FActivatedBefore = false;
    bool FProgramHadFocus = false;
};

} // namespace platform
