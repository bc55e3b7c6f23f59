// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Dialog.h"

#include "platform/Activation.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QWindow>

namespace platform {

TsDialog::TsDialog(QWidget* parent) : QDialog(parent) {}

void TsDialog::EnsureSetUp() {
    if (FSetUp)
        return;
    FSetUp = true;
    FinishSetup();
}

void TsDialog::showEvent(QShowEvent* event) {
    EnsureSetUp();
    if (!event->spontaneous() && !FShownBefore) {
        CentreOnScreen(this);
        FShownBefore = true;
    }
    QDialog::showEvent(event);
}

void TsDialog::hideEvent(QHideEvent* event) {
    HandActivationToOwner(this);
    QDialog::hideEvent(event);
}

void ShowUntitled(QWidget* window) {
    // Qt hands an empty title to the window system as the program's name, and window managers
    // put a name of their own where a title is missing altogether. A lone zero-width space is
    // a title that shows nothing; the widget's own title stays empty.
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTitle(QStringLiteral("\u200B"));
    window->show();
}

} // namespace platform
