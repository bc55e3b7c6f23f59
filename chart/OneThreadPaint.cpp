// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/OneThreadPaint.h"

#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <pthread.h>

namespace chart {

namespace {

// Whether a new thread can be started now. The pool cannot tell: when it fails to start one,
// it keeps the task it gave that thread, which then never runs, and whoever waits for the
// task waits for ever. So before the pool may have to start a thread, one of our own tries.
bool ThreadCanStart() {
    pthread_t probe{};
    if (pthread_create(
            &probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0)
        return false;
    pthread_join(probe, nullptr);
    return true;
}

// Set once a pool thread has drawn: the pool keeps it, so later paints find it waiting.
std::atomic<bool> GPoolThreadKept{false};
// Paints handed to the pool right now: another at the same time may need a thread more.
std::atomic<int> GHanded{0};

} // namespace

bool PaintOnOneThread(QPainter& painter, const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    const bool splits = engine && engine->type() == QPaintEngine::Raster && device &&
                        device->height() * device->devicePixelRatioF() >= FillSplitRows;
    // An engine of our own (the metafile's) draws its shapes into raster pictures of their
    // size inside, whose fills the raster engine hands to the pool in the same way.
    const bool ownEngine = engine && engine->type() >= QPaintEngine::User;
    const bool onPool = pool && pool->contains(QThread::currentThread());
    // Without a thread the pool can start, no such paint can be finished on any thread: the
    // raster engine would hand its fills to the pool all the same and wait for them for ever.
    // The pool's kept thread, once there, needs no new one.
    if ((splits || ownEngine) && pool && !onPool && (!GPoolThreadKept || GHanded > 0) &&
        !ThreadCanStart())
        throw ENoThreadForPaint("F\u00fcr das Diagramm reicht der Arbeitsspeicher nicht: es kann "
                                "kein weiterer Thread gestartet werden");
    if (!splits || !pool || onPool) {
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
    ++GHanded;
    const bool started = pool->tryStart([&] {
        GPoolThreadKept = true;
        try {
            paint();
        } catch (...) {
            failure = std::current_exception();
        }
        done.release();
    });
    if (!started) {
        --GHanded;
        paint();
        return false;
    }
    done.acquire();
    --GHanded;
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace chart
