// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing a chart on one thread. From any thread but one of its own global pool, Qt's raster
// engine hands every fill of FillSplitRows device rows or more to that pool in slices and
// waits for them; on this chart those hand-offs cost more than the slices save (hundreds of
// thread wake-ups a redraw, see bench_chart). A pool thread draws each fill itself, so the
// chart is drawn on one.
//
// This is the one place that changes a setting of the whole process: the global pool's
// threads are kept instead of retired after 30 s without work. Each pool thread keeps its own
// font cache, rendered glyphs included, and the first paint on a new thread renders them all
// anew, as long as a frame takes. It has to be Qt's global pool (a pool of our own would not
// stop the hand-offs), and the threads it keeps are the few that pool starts anyway.

#include <QPainter>
#include <functional>
#include <stdexcept>

namespace chart {

// A paint that needs a thread of the pool found none and no new one could be started (the
// process is at its limit of threads or memory); what() is the German message.
class ENoThreadForPaint : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs paint, which draws with painter, on one of Qt's global pool threads and waits for it,
// when painter is a raster painter at least FillSplitRows device pixels high. Otherwise, or
// when the pool has no free thread, paint runs here. The caller's thread waits throughout,
// so paint may read anything the caller can. Returns whether paint ran on a pool thread; an
// exception from paint reaches the caller. Throws ENoThreadForPaint, without drawing, when
// the pool would have to start a thread for such a painter (or for an engine of our own,
// which draws with raster pictures inside) and none can be started: no such paint can be
// finished then, on any thread.
bool PaintOnOneThread(QPainter& painter, const std::function<void()>& paint);
constexpr int FillSplitRows = 96;

} // namespace chart
