// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialog.h"

#include "Activation.h"
#include "Desktop.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QWindow>

namespace platform {

TsDialog::TsDialog(QWidget* parent) : QDialog(parent) {}

void TsDialog::showEvent(QShowEvent* event) {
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
    // The platform window takes its title (and the name in its place) when it is created and
    // each time it is shown; the name is back before anything else can read it.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QString());
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTitle(QString());
    window->show();
    QCoreApplication::setApplicationName(name);
}

} // namespace platform
