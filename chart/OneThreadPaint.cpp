// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/OneThreadPaint.h"

#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <exception>

namespace chart {

bool PaintOnOneThread(QPainter& painter, const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const QPaintDevice* device = painter.device();
    const bool splits = painter.paintEngine() &&
                        painter.paintEngine()->type() == QPaintEngine::Raster && device &&
                        device->height() * device->devicePixelRatioF() >= FillSplitRows;
    if (!splits || !pool || pool->contains(QThread::currentThread())) {
        paint();
        return false;
    }
    // See the top of OneThreadPaint.h for why the pool's threads are kept.
    static const bool kept = [pool] {
        pool->setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(kept);
    QSemaphore done;
    std::exception_ptr failure;
    const bool started = pool->tryStart([&] {
        try {
            paint();
        } catch (...) {
            failure = std::current_exception();
        }
        done.release();
    });
    if (!started) {
        paint();
        return false;
    }
    done.acquire();
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace chart
