// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartSeries.h"

#include <algorithm>

namespace chart {

// Example: 0x000000FF gives red 255, green 0, blue 0.
QColor ColorFromBGR(std::uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TGanttSeries::TGanttSeries(QObject* parent) : QObject(parent) {}

// Changed is emitted even when there were no bars.
void TGanttSeries::Clear() {
    FBars.clear();
    emit Changed();
}

// The copied bars are already sorted; Changed is emitted afterwards.
void TGanttSeries::Assign(const TGanttSeries& other) {
    FBars = other.FBars;
    OnGetMarkText = other.OnGetMarkText;
    emit Changed();
}

int TGanttSeries::AddGanttColor(double start, double end, double y, const QString& label,
                                const QColor& colour) {
    // upper_bound puts a bar after every bar with the same start, so ties keep adding order.
    const auto at = std::upper_bound(FBars.begin(), FBars.end(), start,
                                     [](double s, const TGanttBar& bar) { return s < bar.Start; });
    // Example: starts 1, 3, 3, 5 plus a bar starting at 3 give index 3, just before the 5.
    const auto index = int(at - FBars.begin());
    FBars.insert(at, TGanttBar{start, end, y, label, colour});
    emit Changed();
    return index;
}

int TGanttSeries::Count() const {
    return int(FBars.size());
}

const TGanttBar& TGanttSeries::Bar(int index) const {
    // at() throws std::out_of_range for any index outside 0 … Count() - 1; a negative index
    // becomes a huge size_t and throws too.
    return FBars.at(std::size_t(index));
}

QString TGanttSeries::MarkText(int index) {
    QString text = Bar(index).Label;
    // Without a handler the label itself is the mark text.
    if (OnGetMarkText)
        OnGetMarkText(this, index, text);
    return text;
}

} // namespace chart
