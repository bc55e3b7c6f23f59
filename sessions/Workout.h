// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Workouts a watch follows: a few sessions a coach prescribes with the three zones, as steps
// with a duration and a heart-rate range, and their FIT workout file.

#include "platform/Errors.h"
#include "zones/Zones.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sessions {

// A plan or its numbers cannot make a workout. The message is one German sentence.
class EWorkoutError : public platform::EAppError {
public:
    explicit EWorkoutError(const std::string& message)
        : platform::EAppError(QString::fromStdString(message)) {}
};

enum class TPlan { Ga1, Ga12, Intervals };

// "ga1", "ga12", "intervalle"; nothing for another text.
std::optional<TPlan> ParsePlan(std::string_view text);
const char* PlanKey(TPlan plan);
// "GA 1 – ruhiger Dauerlauf", "GA 1-2 – zügiger Dauerlauf", "GA 2 – Intervalle".
const char* PlanTitle(TPlan plan);

struct TLimits {
    int Min, Max, Default;
};
// The main part's minutes (each interval's for the intervals), the number of intervals and
// the minutes of recovery between them.
TLimits MinutesLimits(TPlan plan);
constexpr TLimits RepeatsLimits{2, 20, 5};
constexpr TLimits RestLimits{1, 10, 2};
constexpr int WarmUpMinutes = 10;
constexpr int CoolDownMinutes = 5;
// The low end of the ranges that only have an upper bound (warm-up and cool-down), and the
// highest rate a range may reach.
constexpr int LowestTargetBpm = 30;
constexpr int HighestTargetBpm = 250;

enum class TIntensity : std::uint8_t {
    Active = 0,
    Rest = 1,
    WarmUp = 2,
    CoolDown = 3,
    Recovery = 4
};

struct TWorkoutStep {
    std::string Name; // UTF-8, e.g. "Einlaufen"
    TIntensity Intensity = TIntensity::Active;
    std::uint32_t Seconds = 0;   // 0 for a repeat step
    int LowBpm = 0, HighBpm = 0; // the heart-rate range
    // A repeat step: back to step RepeatFrom (index), RepeatCount times in all.
    bool Repeat = false;
    int RepeatFrom = 0;
    int RepeatCount = 0;
};

struct TWorkout {
    TPlan Plan = TPlan::Ga1;
    std::string Name; // the plan's title
    std::vector<TWorkoutStep> Steps;
    // Time of the whole workout, repeats included.
    std::uint32_t TotalSeconds() const;
};

// The plan's steps with ranges from the zones. Throws EWorkoutError for numbers outside their
// limits (a missing number takes its default) and for zones that give no sensible range
// on a watch (bounds outside 30-250 or upside down).
TWorkout MakeWorkout(TPlan plan, const zones::TZoneBounds& zones, std::optional<int> minutes,
                     std::optional<int> repeats = std::nullopt,
                     std::optional<int> rest = std::nullopt);

// A step as one German line: "Einlaufen: 10 min, bis 143 s/min", "GA 1: 40 min, 132-142 s/min",
// "5 × ab Schritt 2 wiederholen".
std::string StepText(const TWorkout& workout, std::size_t index);
// The step with its number, as the repeats count them: "2. Intervall GA 2: 4 min, …".
std::string NumberedStepText(const TWorkout& workout, std::size_t index);
// The workout's title with its whole time in minutes, repeats included: "GA 2 – Intervalle, 53
// min".
std::string WorkoutHeading(const TWorkout& workout);

// How a step's heart-rate range is written: beats per minute (plus 100, as FIT has it), or
// per cent of the maximum (1-100), which some bike computers read instead.
enum class TTargetForm { Bpm, Percent };
// "bpm", "percent"; nothing for another text.
std::optional<TTargetForm> ParseTargetForm(std::string_view text);
// A range in beats as whole per cent of hfmax, rounded to the nearest. Throws EWorkoutError
// when hfmax is no maximum (below 80 or above 250) or a bound comes out above 100 %.
std::pair<int, int> PercentRange(int lowBpm, int highBpm, int hfmax);

// The workout as a FIT workout file: file_id, workout, workout_steps, header and file CRC.
// createdFitSeconds is the creation time in seconds since the FIT epoch. With per-cent
// targets, hfmax is the maximum they are taken of.
QByteArray EncodeWorkoutFit(const TWorkout& workout, std::uint32_t createdFitSeconds,
                            TTargetForm form = TTargetForm::Bpm, int hfmax = 0);

} // namespace sessions
