// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartModel.h"

#include <QStringList>

namespace chart {

// The settings, pan and size are copied as members, while the series is taken over through Assign;
// the declaration says a copy also carries the mark-text handler.
TChartModel::TChartModel(const TChartModel& other)
    : Settings(other.Settings), Pan(other.Pan), Size(other.Size) {
    Series.Assign(other.Series);
}

TChartModel& TChartModel::operator=(const TChartModel& other) {
    if (this != &other) {
        Settings = other.Settings;
        Series.Assign(other.Series);
        Pan = other.Pan;
        Size = other.Size;
    }
    return *this;
}

// Each mark text is asked for now, on the calling thread, and the list is captured by value, so
// the copy's handler no longer calls the original one.
TChartModel TChartModel::Frozen() {
    TChartModel frozen(*this);
    QStringList marks;
    for (int i = 0; i < Series.Count(); ++i)
        marks.append(Series.MarkText(i));
    frozen.Series.OnGetMarkText = [marks](TGanttSeries*, int index, QString& text) {
        // An index outside the kept list, such as a bar added later, leaves the text as the caller
        // passed it.
        if (index >= 0 && index < marks.size())
            text = marks[index];
    };
    return frozen;
}

} // namespace chart
