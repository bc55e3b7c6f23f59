// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ErrorBox.h"

#include "platform/TextRules.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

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
    // A short message would make the box narrower than its caption, which the window
    // manager then cuts; room for the caption, the window buttons and a margin.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont caption = box.font();
        caption.setBold(true);
        const int width = QFontMetrics(caption).horizontalAdvance(box.windowTitle()) + 140;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    // Give the window it opened over its activation back, as the system's own boxes do.
    if (owner && owner->isVisible())
        owner->activateWindow();
}

} // namespace platform
