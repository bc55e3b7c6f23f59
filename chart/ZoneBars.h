// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three training zones as the chart shows them: bars for the series, and the same
// result as text for screen readers.

#include "zones/Zones.h"

#include <QString>

namespace chart {

class TGanttSeries;

// Refills the series with the three zone bars of bounds, each in its zone's colour, height
// and label: how the window and the companion fill their charts.
void ShowZones(TGanttSeries& series, const zones::TZoneBounds& bounds);

// A zone bar's mark text, its zone's range ("132-142 s/min"); any other index keeps text.
void ZoneMarkText(const zones::TZoneBounds& bounds, int index, QString& text);

// The zones as text: "<label>: <low>-<high> s/min." for each zone, in one line.
QString ZoneSummary(const zones::TZoneBounds& bounds);

} // namespace chart
