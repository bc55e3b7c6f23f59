// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BackgroundWork.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <thread>

namespace platform {

namespace {
// A job the spooler takes at once shows no window that flashes up and vanishes.
constexpr int KShowAfterMs = 400;
} // namespace

void RunInBackground(QWidget* parent, const QString& label,
                     const std::function<void(const std::atomic<bool>& cancel)>& work,
                     const std::function<int()>& percent) {
    // The flag, the failure and the loop live on this stack frame and the worker uses them by
    // reference; the join below keeps them alive until the worker has returned.
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work(cancel);
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted as a queued call, the quit is handled by the loop on the calling thread, so a
        // worker that finishes before exec starts still ends it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // With percent the range is 0 to 100; without it the range is 0 to 0, which shows a busy bar.
    QProgressDialog progress(label, QStringLiteral("Abbrechen"), 0, percent ? 100 : 0, parent);
    progress.setObjectName(QStringLiteral("BackgroundProgress"));
    progress.setWindowTitle(QStringLiteral("Bitte warten"));
    progress.setWindowModality(Qt::ApplicationModal);
    // With auto close and reset off, a value that reaches the maximum neither hides nor resets the
    // window.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(KShowAfterMs);
    progress.hide(); // shown only after a moment
    // Cancelling sets the flag, removes the button so it cannot be pressed again, and shows the
    // window at once, even before the delay has passed.
    QObject::connect(&progress, &QProgressDialog::canceled, [&] {
        cancel = true;
        progress.setLabelText(QStringLiteral("Wird abgebrochen \u2026"));
        progress.setCancelButton(nullptr);
        progress.show();
    });
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &progress, &QWidget::show);
    showLater.start(KShowAfterMs);
    QTimer poll;
    if (percent) {
        QObject::connect(&poll, &QTimer::timeout, &progress,
                         [&] { progress.setValue(std::clamp(percent(), 0, 99)); });
        poll.start(100);
    }

    loop.exec();
    worker.join();
    progress.hide();
    // Rethrown only after the thread is joined and the window is hidden.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform
