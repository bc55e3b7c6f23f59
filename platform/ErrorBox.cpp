// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBox.h"

#include "TextRules.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

namespace platform {

// The application's name is its title, as on the taskbar.
QString ApplicationTitle() {
    return QCoreApplication::applicationName();
}

void SetApplicationTitle(const QString& title) {
    QCoreApplication::setApplicationName(title);
}

void ShowErrorBox(const QString& message) {
    // Parented to the active window so it opens over it, but modal for the whole program.
    QPointer<QWidget> owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // Give the window it opened over its activation back, as the system's own boxes do.
    if (owner && owner->isVisible())
        owner->activateWindow();
}

} // namespace platform
