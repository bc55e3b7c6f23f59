// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three training zones as the chart shows them: bars for the series, and the same
// result as text for screen readers.

#include "Zones.h"

#include <QString>

namespace chart {

class TGanttSeries;

// Adds the three zone bars of bounds to the series (which the caller has cleared), each in
// its zone's colour, height and label.
void AddZoneBars(TGanttSeries& series, const zones::TZoneBounds& bounds);

// The zones as text: "<label>: <low>-<high> s/min." for each zone, in one line.
QString ZoneSummary(const zones::TZoneBounds& bounds);

} // namespace chart
