// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ZoneBars.h"

#include "chart/ChartSeries.h"

#include <QStringList>

namespace chart {

// Clears the series first, so a refill replaces the bars instead of adding to them. Zone z takes
// its low and high from bounds and its bar height, label and colour from entry z of the zone
// table. The colour goes through ColorFromBGR, which reads red from the low byte.
void ShowZones(TGanttSeries& series, const zones::TZoneBounds& bounds) {
    series.Clear();
    for (int z = 0; z < zones::ZoneCount; ++z) {
        const zones::TZoneInfo& info = zones::ZoneTable()[static_cast<std::size_t>(z)];
        series.AddGanttColor(bounds.Low(z), bounds.High(z), info.BarHeight,
                             QString::fromUtf8(info.Label), ColorFromBGR(info.Colour));
    }
}

// Only indexes 0 to ZoneCount - 1 get a range text. A negative or larger index returns with text
// exactly as the caller passed it in.
void ZoneMarkText(const zones::TZoneBounds& bounds, int index, QString& text) {
    if (index >= 0 && index < zones::ZoneCount)
        text = QString::fromStdString(zones::ZoneRangeText(bounds.Low(index), bounds.High(index)));
}

QString ZoneSummary(const zones::TZoneBounds& bounds) {
    QStringList parts;
    // Each zone becomes "<label>: <range>." and the parts are joined by single spaces. With three
    // zones that gives "A: r1. B: r2. C: r3.", with no space at the end.
    for (int z = 0; z < zones::ZoneCount; ++z)
        parts << QStringLiteral("%1: %2.").arg(
            QString::fromUtf8(zones::ZoneTable()[static_cast<std::size_t>(z)].Label),
            QString::fromStdString(zones::ZoneRangeText(bounds.Low(z), bounds.High(z))));
    return parts.join(u' ');
}

} // namespace chart
