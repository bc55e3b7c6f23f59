// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page a recorded session adds to the recommendation: who, when, what and how long,
// the heart-rate curve over the zone bands, and the time in each band as a table.

#include "report/PageModel.h"
#include "sessions/PlanCheck.h"
#include "sessions/ZoneTime.h"
#include "zones/Zones.h"

#include <QString>
#include <optional>

namespace report {

// A session as it is printed: counted against the zones of the recommendation.
struct TSessionSheet {
    QString FileName; // as the user knows the file, without its folder
    sessions::TZoneTime Time;
    zones::TZoneBounds Zones;
    // The session against the plan it followed, or why it did not fit; neither without one.
    std::optional<sessions::TPlanCheck> Plan;
    QString PlanProblem;
};

// The session's start as the page shows it, in local time ("30.08.2024, 10:13 Uhr").
QString SessionStartText(const sessions::TZoneTime& time);
// "Laufen, Dauer 1:02:03" and the like: sport (when the file names one) and elapsed time.
QString SessionWhatText(const sessions::TZoneTime& time);
// A leg of a race as the page and the window list it: "2. Radfahren (Straße), ab 10:11".
QString LegText(const sessions::TZoneTime& time, std::size_t leg);
// A leg's shares of the three zones: "Z1 40 % · Z2 35 % · Z3 5 %".
QString LegZonesText(const sessions::TLegTime& leg);

// The page: items named "ppSession..." in the recommendation's style; each band's row holds
// "ppBandLabel<n>", "ppBandTime<n>" and "ppBandShare<n>" on one baseline. A plan adds its
// steps as spans on the chart and a table: "ppPlanHead<c>", then per step "ppPlan<r>_<c>"
// (columns as the companion prints them), "ppPlanCompliance", or "ppPlanProblem".
// At most MaxPlanRows steps are listed; a line says how many more there are.
constexpr std::size_t MaxPlanRows = 9;
TPage SessionPage(const TSessionSheet& sheet, const QString& nameAthlete);

} // namespace report
