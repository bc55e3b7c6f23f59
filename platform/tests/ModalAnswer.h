// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test helper: answers the application's message boxes from a timer while a test drives the
// windows, and records what they said.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWindow>

class TBoxAnswerer : public QObject {
public:
    struct TBox {
        QString Title;
        QString Text;
        QMessageBox::Icon Icon;
        int Buttons;
        QString ButtonText;
        bool AppModal;
    };

    TBoxAnswerer() {
        // A blocking message box runs its own event loop, and this 5 ms timer keeps firing inside
        // it, which is how the box gets answered.
        FTimer.setInterval(5);
        connect(&FTimer, &QTimer::timeout, this, &TBoxAnswerer::Poll);
        FTimer.start();
    }

    const QList<TBox>& Boxes() const { return FBoxes; }
    QStringList Texts() const {
        QStringList texts;
        for (const TBox& b : FBoxes)
            texts << b.Text;
        return texts;
    }
    void Clear() { FBoxes.clear(); }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Other modal widgets, or a box not yet shown, are left for a later tick.
        if (!box || !box->isVisible())
            return;
        const auto buttons = box->buttons();
        // Each box is recorded before it is answered. AppModal holds only when the box is
        // application-modal and is the window Qt treats as modal.
        FBoxes.push_back({box->windowTitle(), box->text(), box->icon(), int(buttons.size()),
                          buttons.isEmpty() ? QString() : buttons.front()->text(),
                          box->windowModality() == Qt::ApplicationModal &&
                              QGuiApplication::modalWindow() == box->windowHandle()});
        // Boxes without an OK button are rejected instead.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QTimer FTimer;
    // Records accumulate across boxes until Clear.
    QList<TBox> FBoxes;
};
