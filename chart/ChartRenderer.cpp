#include "ChartRenderer.h"

#include <QPainter>

namespace chart {

void PaintChart(QPainter& painter, const QSize& size, const TChartModel& model) {
    const TChartSettings& s = *model.Settings;
    QLinearGradient back(0, 0, 0, size.height());
    back.setColorAt(0, s.BackTop);
    back.setColorAt(0.5, s.BackMiddle);
    back.setColorAt(1, s.BackBottom);
    painter.fillRect(QRect(QPoint(0, 0), size), back);
}

} // namespace chart
