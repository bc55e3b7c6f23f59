// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Activation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace platform {

TActivationWatch::TActivationWatch(QWidget* window) : QObject(window), FWindow(window) {
    // Starts from whether any window of the program has the focus right now.
    FProgramHadFocus = QGuiApplication::focusWindow() != nullptr;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &TActivationWatch::FocusWindowChanged);
}

void TActivationWatch::FocusWindowChanged(QWindow* focus) {
    // The previous state is read before it is overwritten: moving from a dialog of the program
    // gives true, while coming back from another program gives false. Any focus change updates the
    // state, even when the callback is not run.
    const bool fromProgram = FProgramHadFocus;
    FProgramHadFocus = focus != nullptr;
    if (!focus || focus != FWindow->windowHandle())
        return;
    if (fromProgram || !FActivatedBefore) {
        FActivatedBefore = true;
        if (OnActivate)
            OnActivate();
    }
}

} // namespace platform
