// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartWidget.h"

#include "chart/OneThreadPaint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace chart {

TChartWidget::TChartWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A refill makes the axis fit the new bars again, so a pan does not outlive it.
    connect(&FModel.Series, &TGanttSeries::Changed, this, [this] {
        FModel.Pan = {};
        update();
    });
}

void TChartWidget::SetPan(const QPointF& pan) {
    FModel.Pan = pan;
    update();
}

void TChartWidget::PaintTo(QPainter& painter, const QSize& size) {
    PaintChartOnOneThread(painter, size, FModel);
}

std::function<void(QPainter&, const QSize&)> TChartWidget::Snapshot() {
    return [model = FModel.Frozen()](QPainter& painter, const QSize& size) mutable {
        PaintChart(painter, size, model);
    };
}

void TChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // On screen the back layer comes from the cache; pictures are drawn whole (PaintTo). The
    // window's painter draws into the backing store's picture in memory, and this thread
    // waits while a pool thread draws, so nothing reaches the widget from two threads.
    try {
        PaintOnOneThread(painter,
                         [&] { FLayers.Paint(painter, size(), devicePixelRatioF(), FModel); });
    } catch (const ENoThreadForPaint&) {
        // No exception may cross Qt's frames; the window stays as it was until a paint can
        // be finished again.
        return;
    }
    if (hasFocus()) {
        // The focus mark inside the edge, never part of an exported picture: a dark ring
        // and a white one beside it, so that one of them stands out over the blue and the
        // white of the background alike.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(
            QPen(QColor(0x0a, 0x16, 0x2a), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
}

void TChartWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        FPanning = true;
        FPanStart = event->position();
        FPanAtStart = FModel.Pan;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TChartWidget::mouseMoveEvent(QMouseEvent* event) {
    if (FPanning && width() > 0 && height() > 0) {
        const QPointF delta = event->position() - FPanStart;
        SetPan(FPanAtStart + QPointF(delta.x() / width(), delta.y() / height()));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TChartWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (FPanning && event->button() == Qt::RightButton) {
        FPanning = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TChartWidget::wheelEvent(QWheelEvent* event) {
    // No zooming with the mouse; let the parent scroll if it wants to.
    event->ignore();
}

} // namespace chart
