// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plan against the training: the steps of the workout a watch followed, matched to the
// laps it recorded, each judged against its heart-rate range.
//
// Laps go to steps by the step each lap names where the watch wrote it; otherwise one lap per
// step in order, repeats expanded, and then their numbers must agree. A step may have two
// laps (a lap key pressed in its middle): they count as one. The compliance is the share of
// the planned time of the steps with a heart-rate range that was spent in range, each step
// counted up to its planned time (a step without a planned time: its recorded time), a step
// without a lap with nothing in range.

#include "platform/Errors.h"
#include "sessions/ZoneTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sessions {

// A plan that cannot be checked, or laps that do not fit it. One German sentence.
class EPlanError : public platform::EAppError {
public:
    explicit EPlanError(const std::string& message)
        : platform::EAppError(QString::fromStdString(message)) {}
};

// One step as it is judged: its range in beats per minute.
struct TPlanStep {
    int Index = 0;                             // the step's index in the workout (0 first)
    std::string Name;                          // after its intensity: "Einlaufen", "Belastung", ...
    std::int64_t PlannedMs = -1;               // -1: the step ends otherwise than by time
    int Low = NoHeartRate, High = NoHeartRate; // NoHeartRate: no heart-rate range
    std::string Target; // the target as words when it is no range ("offen", ...)
};

// The steps a watch runs, in order, repeats expanded (entries of Steps).
struct TPlanRun {
    std::vector<TPlanStep> Steps;
    std::vector<std::size_t> Order;
};

// The workout as a watch runs it. A per-cent target is turned into beats with hfmax.
// Throws EPlanError for a plan without steps, a repeat that points forward or cannot be
// counted, and a plan of more than MaxPlanRuns steps expanded.
TPlanRun ExpandPlan(const std::vector<TFitStep>& steps, int hfmax);
constexpr std::size_t MaxPlanRuns = 10000;

struct TStepCheck {
    int Index = 0;      // the workout step (0 first)
    int Repetition = 1; // the how-manieth run of the step
    std::string Name;
    std::int64_t PlannedMs = -1;
    int Low = NoHeartRate, High = NoHeartRate;
    std::string Target;
    bool Missing = false; // no lap was recorded for it
    int Laps = 0;
    std::int64_t Ms = 0;                 // the laps' timer time
    std::int64_t StartMs = 0, EndMs = 0; // the laps' span, ms since 1970; 0 when missing
    std::int64_t InMs = 0, BelowMs = 0, AboveMs = 0, NoRateMs = 0;
    double AverageHeartRate = 0; // 0 without heart rate
    bool HasRange() const { return Low != NoHeartRate; }
};

struct TPlanCheck {
    std::vector<TStepCheck> Steps;
    bool ByStepIndex = false;   // the laps named their steps
    int LapsOutside = 0;        // laps that belong to no step (after the plan ended)
    std::int64_t PlannedMs = 0; // of the steps with a range
    std::int64_t InMs = 0;      // in range, each step up to its planned time
    int ComplianceTenths = -1;  // per mille; -1 when no step has a range
};

// Matches the session's laps to the plan. Throws EPlanError when there are no laps or they
// do not fit the plan.
TPlanCheck CheckPlan(const TZoneTime& session, const std::vector<TFitStep>& plan, int hfmax);

// The workout steps a FIT file carries (a workout file, or an activity that followed one).
// Throws ESessionError for a file that cannot be read and EPlanError for one without steps.
std::vector<TFitStep> ReadWorkoutSteps(const std::string& path, const std::string& name = {});

// The check as a table of lines, German, with a closing line for the compliance.
std::string PlanTableText(const TPlanCheck& check);
// "Planerfüllung 87,5 %" or "Planerfüllung –" when nothing has a range.
std::string ComplianceText(const TPlanCheck& check);

} // namespace sessions
