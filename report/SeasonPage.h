// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The season on one A4 page for the athlete's folder: who and which weeks, the zones of the
// period, the weekly bars and the load chart, a table of the weeks and the distribution.

#include "chart/SeasonChart.h"
#include "diary/Season.h"
#include "report/PageModel.h"

#include <QString>

namespace report {

// The chart's model of a season: the weeks labelled by calendar week ("KW 10").
chart::TSeasonChartModel SeasonChartModel(const diary::TSeason& season);

// "02.03.2026 – 24.05.2026 (12 Wochen)".
QString SeasonRangeText(const diary::TSeason& season);
// A setting's line: "ab 04.03.2026: HFmax 180, Leistungszustand 3 – Zone 1 125-135 s/min,
// Zone 2 138-148 s/min, Zone 3 151-161 s/min".
QString SeasonZonesText(const diary::TSeasonZones& zones);
// One week as a sentence for screen readers and the window: "KW 10 (02.03.–08.03.):
// 2 Trainings, 2:00 h; Zone 1 50,0 %, Zone 2 50,0 %; Belastung 420; Fitness 12,3, ...".
QString SeasonWeekText(const diary::TSeason& season, std::size_t week);

// The page "Saisonübersicht": items "ppSeason..."; the table's rows "ppSeasonWeek<n>",
// "ppSeasonHours<n>", "ppSeasonShare<n>_<band>", "ppSeasonLoad<n>" on one baseline.
// The table holds the latest weeks that fit (SeasonTableRows); the chart shows them all.
TPage SeasonPage(const diary::TSeason& season);
constexpr int SeasonTableRows = 15;

} // namespace report
