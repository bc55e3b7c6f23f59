// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/PlanCheck.h"

#include "sessions/FitProfile.h"
#include "sessions/Input.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sessions {

namespace {

using namespace fit;

// Gives the German label for an intensity. Any value not listed gets the general "Schritt".
std::string StepName(int intensity) {
    switch (intensity) {
    case IntensityActive:
        return "Belastung";
    case IntensityRest:
        return "Pause";
    case IntensityWarmup:
        return "Einlaufen";
    case IntensityCooldown:
        return "Auslaufen";
    case IntensityRecovery:
        return "Erholung";
    case 5:
        return "Intervall";
    default:
        return "Schritt";
    }
}

// A custom heart-rate target as beats per minute: above 100 it is beats plus 100, from 1 to
// 100 a per cent of the maximum.
int TargetBpm(std::int64_t raw, int hfmax) {
    // Values above HeartRateOffset, up to HeartRateOffset plus MaxValidHeartRate, are absolute
    // rates. Values from 1 to HeartRateOffset are a per cent of hfmax: 80 with hfmax 190 gives
    // lround(152.0) = 152. Anything else, such as 0, is NoHeartRate.
    if (raw > std::int64_t(HeartRateOffset) &&
        raw <= std::int64_t(HeartRateOffset) + MaxValidHeartRate)
        return int(raw - HeartRateOffset);
    if (raw >= 1 && raw <= std::int64_t(HeartRateOffset))
        return int(std::lround(double(raw) * hfmax / 100.0));
    return NoHeartRate;
}

std::string Number(std::size_t n) {
    return std::to_string(n + 1);
}

} // namespace

TPlanRun ExpandPlan(const std::vector<TFitStep>& given, int hfmax) {
    if (given.empty())
        throw EPlanError("Der Plan enthält keine Schritte.");
    // Steps by their index where they carry one, otherwise as the file lists them.
    std::vector<TFitStep> steps = given;
    // stable_sort keeps the file's order among equal Index values. A repeat's DurationValue is
    // then read as a position in this sorted list.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const TFitStep& a, const TFitStep& b) { return a.Index < b.Index; });
    TPlanRun run;
    std::vector<int> repeatFrom(steps.size(), -1), repeatCount(steps.size(), 0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const TFitStep& f = steps[i];
        TPlanStep s;
        s.Index = int(i);
        s.Name = StepName(f.Intensity);
        if (f.DurationType == DurationRepeatUntilStepsComplete) {
            // A repeat must point to a position from 0 to i − 1. So step 0 can never be a repeat,
            // and no repeat jumps forward or to itself.
            if (f.DurationValue < 0 || f.DurationValue >= std::int64_t(i))
                throw EPlanError("Schritt " + Number(i) +
                                 " wiederholt Schritte, die nicht vor ihm liegen.");
            repeatFrom[i] = int(f.DurationValue);
            // The count is clamped to 1..2^30. With a count of 1, the walk below moves straight
            // past the repeat without jumping back.
            repeatCount[i] = int(std::clamp<std::int64_t>(f.TargetValue, 1, 1 << 30));
            s.Name = "Wiederholung";
        } else if (f.DurationType >= 7 && f.DurationType <= 11) {
            throw EPlanError("Schritt " + Number(i) +
                             " wiederholt, bis eine Zeit, Strecke, Energie oder Herzfrequenz "
                             "erreicht ist; wie oft, weiß der Plan nicht, darum wird er nicht "
                             "geprüft.");
        } else if (f.DurationType == DurationTime && f.DurationValue >= 0) {
            s.PlannedMs = f.DurationValue;
        }
        // A target value of 0 means TargetLow and TargetHigh hold the step's own bounds. If either
        // bound is unreadable, both become NoHeartRate, and reversed bounds are swapped.
        if (f.TargetType == TargetHeartRate && f.TargetValue == 0) {
            s.Low = TargetBpm(f.TargetLow, hfmax);
            s.High = TargetBpm(f.TargetHigh, hfmax);
            if (s.Low == NoHeartRate || s.High == NoHeartRate) {
                s.Low = s.High = NoHeartRate;
                s.Target = "ungültig";
            } else if (s.Low > s.High) {
                std::swap(s.Low, s.High);
            }
        } else if (f.TargetType == TargetHeartRate && f.TargetValue > 0) {
            // The watch's own zone: its bounds are the watch's, not ours.
            s.Target = "Pulszone " + std::to_string(f.TargetValue) + " der Uhr";
        } else if (f.TargetType == TargetOpen || f.TargetType < 0) {
            s.Target = "offen";
        } else {
            s.Target = "kein Pulsziel";
        }
        run.Steps.push_back(s);
    }
    std::vector<int> done(steps.size(), 0);
    // Repeats of repeats alone emit nothing for a while: the walk is bounded as well.
    std::size_t visits = 0;
    // A plain step is appended and the walk moves on. A repeat step jumps back until it has been
    // reached repeatCount times, then resets its counter so an enclosing repeat can run it again.
    // A, B and a repeat from 0 with count 3 give Order 0, 1, 0, 1, 0, 1.
    for (std::size_t at = 0; at < steps.size();) {
        // The visits include repeat steps, which add nothing to Order, so this also bounds walks
        // that mostly jump.
        if (++visits > 16 * MaxPlanRuns)
            throw EPlanError("Der Plan hat mit seinen Wiederholungen mehr als " +
                             std::to_string(MaxPlanRuns) + " Schritte.");
        if (repeatFrom[at] < 0) {
            if (run.Order.size() >= MaxPlanRuns)
                throw EPlanError("Der Plan hat mit seinen Wiederholungen mehr als " +
                                 std::to_string(MaxPlanRuns) + " Schritte.");
            run.Order.push_back(at++);
            continue;
        }
        if (++done[at] < repeatCount[at]) {
            at = std::size_t(repeatFrom[at]);
        } else {
            done[at] = 0;
            ++at;
        }
    }
    if (run.Order.empty())
        throw EPlanError("Der Plan enthält nur Wiederholungen, keine Schritte.");
    return run;
}

TPlanCheck CheckPlan(const TZoneTime& t, const std::vector<TFitStep>& plan, int hfmax) {
    // The plan is expanded first, so a broken plan is reported before anything about the laps.
    const TPlanRun run = ExpandPlan(plan, hfmax);
    if (t.Laps.empty())
        throw EPlanError("Die Aufzeichnung enthält keine Runden; ohne sie lässt sie sich keinem "
                         "Plan zuordnen.");
    TPlanCheck check;
    // seen counts the runs of each step Index, so a step run three times gets repetitions 1, 2 and
    // 3.
    std::map<int, int> seen;
    for (const std::size_t step : run.Order) {
        const TPlanStep& s = run.Steps[step];
        TStepCheck row;
        row.Index = s.Index;
        row.Repetition = ++seen[s.Index];
        row.Name = s.Name;
        row.PlannedMs = s.PlannedMs;
        row.Low = s.Low;
        row.High = s.High;
        row.Target = s.Target;
        check.Steps.push_back(row);
    }
    std::vector<std::vector<const TLapTime*>> laps(check.Steps.size());
    check.ByStepIndex = std::any_of(t.Laps.begin(), t.Laps.end(),
                                    [](const TLapTime& l) { return l.Lap.StepIndex >= 0; });
    if (check.ByStepIndex) {
        // next is the first Order position still free for a lap; last is the row the previous
        // matched lap went to, or -1.
        std::size_t next = 0;
        std::ptrdiff_t last = -1;
        for (std::size_t i = 0; i < t.Laps.size(); ++i) {
            const int step = t.Laps[i].Lap.StepIndex;
            if (step < 0) {
                ++check.LapsOutside;
                continue;
            }
            if (std::size_t(step) >= run.Steps.size())
                throw EPlanError("Runde " + Number(i) + " gehört zu Schritt " +
                                 Number(std::size_t(step)) +
                                 ", den der Plan nicht hat; die "
                                 "Aufzeichnung folgte wohl einem anderen Plan.");
            // A second lap of the step just run, where the plan does not run it again now:
            // the lap key was pressed within the step.
            if (last >= 0 && check.Steps[std::size_t(last)].Index == step &&
                (next >= run.Order.size() || run.Steps[run.Order[next]].Index != step)) {
                laps[std::size_t(last)].push_back(&t.Laps[i]);
                continue;
            }
            // Searches forward for a run of the lap's step, and the rows passed over stay empty
            // and show as missing. For Order steps 0, 1, 0, 1 and laps on steps 0, 1, 1, 0, 1, the
            // third lap joins the second row, and the last two laps fill rows three and four.
            std::size_t k = next;
            while (k < run.Order.size() && run.Steps[run.Order[k]].Index != step)
                ++k;
            if (k == run.Order.size())
                throw EPlanError("Runde " + Number(i) + " gehört zu Schritt " +
                                 Number(std::size_t(step)) +
                                 ", der im Plan an dieser Stelle nicht mehr folgt; die "
                                 "Aufzeichnung folgte wohl einem anderen Plan.");
            laps[k].push_back(&t.Laps[i]);
            last = std::ptrdiff_t(k);
            next = k + 1;
        }
    } else {
        // Without step indices, laps are paired with rows only when the counts are equal, lap i to
        // row i.
        if (t.Laps.size() != check.Steps.size())
            throw EPlanError("Die Aufzeichnung hat " + std::to_string(t.Laps.size()) +
                             " Runden ohne Angabe ihres Schritts, der Plan " +
                             std::to_string(check.Steps.size()) +
                             " Schritte (Wiederholungen mitgezählt); so lassen sie sich "
                             "einander nicht sicher zuordnen.");
        for (std::size_t i = 0; i < t.Laps.size(); ++i)
            laps[i].push_back(&t.Laps[i]);
    }
    for (std::size_t i = 0; i < check.Steps.size(); ++i) {
        TStepCheck& row = check.Steps[i];
        row.Laps = int(laps[i].size());
        row.Missing = laps[i].empty();
        double rateMs = 0;
        std::int64_t withRate = 0;
        for (const TLapTime* lap : laps[i]) {
            if (row.StartMs == 0)
                row.StartMs = lap->Lap.StartMs;
            row.EndMs = lap->Lap.EndMs;
            // The timer time is used where it was recorded; otherwise the span from start to end,
            // never below 0.
            row.Ms += lap->Lap.TimerMs >= 0
                          ? lap->Lap.TimerMs
                          : std::max<std::int64_t>(lap->Lap.EndMs - lap->Lap.StartMs, 0);
            row.NoRateMs += lap->NoRateMs;
            // Entry r of RateMs holds the milliseconds at rate RateFrom + r, and the average is
            // weighted by time. 60000 ms at 140 and 30000 ms at 150 give 12900000 / 90000 ≈ 143.3.
            for (std::size_t r = 0; r < lap->RateMs.size(); ++r) {
                const int rate = lap->RateFrom + int(r);
                const std::int64_t ms = lap->RateMs[r];
                rateMs += double(rate) * double(ms);
                withRate += ms;
                if (!row.HasRange())
                    continue;
                // Both bounds are inclusive.
                if (rate < row.Low)
                    row.BelowMs += ms;
                else if (rate > row.High)
                    row.AboveMs += ms;
                else
                    row.InMs += ms;
            }
        }
        row.AverageHeartRate = withRate > 0 ? rateMs / double(withRate) : 0;
        if (row.HasRange()) {
            // A step without a planned time is measured against its own duration. In-range time
            // counts only up to the planned time, so overrunning a step cannot lift the share
            // above full. Steps without a range add to neither total.
            const std::int64_t planned = row.PlannedMs >= 0 ? row.PlannedMs : row.Ms;
            check.PlannedMs += planned;
            check.InMs += std::min(row.InMs, planned);
        }
    }
    if (check.PlannedMs > 0)
        check.ComplianceTenths = int((check.InMs * 2000 + check.PlannedMs) / (2 * check.PlannedMs));
    return check;
}

namespace {

// Ignores samples, timer and sport and keeps only the workout steps, where a later WorkoutSteps
// call replaces earlier ones.
struct TStepCollector : TSessionSink {
    std::vector<TFitStep> Steps;
    void Sample(const TSample&) override {}
    void Timer(std::int64_t, bool) override {}
    void Sport(int) override {}
    void WorkoutSteps(const std::vector<TFitStep>& steps) override { Steps = steps; }
};

// Characters, not bytes: the table's columns line up on a terminal.
std::string Pad(const std::string& text, std::size_t width, bool right = false) {
    std::size_t chars = 0;
    for (const unsigned char c : text)
        chars += (c & 0xC0) != 0x80;
    if (chars >= width)
        return text;
    const std::string fill(width - chars, ' ');
    return right ? fill + text : text + fill;
}

std::string Clock(std::int64_t ms) {
    // Rounds to whole seconds, with negative times as 0. 61499 ms gives "1:01", and 3599600 ms
    // gives 3600 s, "1:00:00".
    const std::int64_t s = (std::max<std::int64_t>(ms, 0) + 500) / 1000;
    char buffer[48];
    if (s >= 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    return buffer;
}

} // namespace

// ReadSessionFile reads the whole file only to collect its workout steps. The error names the path
// when no display name is given.
std::vector<TFitStep> ReadWorkoutSteps(const std::string& path, const std::string& name) {
    TStepCollector sink;
    ReadSessionFile(path, sink, name);
    if (sink.Steps.empty())
        throw EPlanError(FileMessage(name.empty() ? path : name, "enthält kein Workout"));
    return sink.Steps;
}

std::string ComplianceText(const TPlanCheck& c) {
    if (c.ComplianceTenths < 0)
        return "Planerfüllung –";
    return "Planerfüllung " + ShareText(c.ComplianceTenths) + " %";
}

std::string PlanTableText(const TPlanCheck& c) {
    // Widths are in characters. Columns from the fourth on hold numbers and are right-aligned,
    // with two spaces between columns and trailing spaces trimmed.
    const std::size_t w[] = {8, 12, 14, 8, 8, 11, 9, 9, 8};
    const auto line = [&](std::initializer_list<std::string> cells) {
        std::string out;
        std::size_t i = 0;
        for (const std::string& cell : cells) {
            out += Pad(cell, w[i], i >= 3) + (i + 1 < std::size(w) ? "  " : "");
            ++i;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out + "\n";
    };
    std::string text = line({"Schritt", "Art", "Ziel", "geplant", "Dauer", "im Bereich", "darunter",
                             "darüber", "Ø s/min"});
    for (const TStepCheck& s : c.Steps) {
        // A step run more than once is numbered with its run, as 2.1 and 2.2, and a step run once
        // is just 2.
        const bool repeated = std::any_of(c.Steps.begin(), c.Steps.end(), [&](const TStepCheck& o) {
            return o.Index == s.Index && o.Repetition > 1;
        });
        const std::string number =
            std::to_string(s.Index + 1) + (repeated ? "." + std::to_string(s.Repetition) : "");
        const std::string target = s.HasRange() ? zones::ZoneRangeText(s.Low, s.High) : s.Target;
        const std::string planned = s.PlannedMs >= 0 ? Clock(s.PlannedMs) : "–";
        if (s.Missing) {
            text += line({number, s.Name, target, planned, "fehlt", "–", "–", "–", "–"});
            continue;
        }
        // Without a range, the in, below and above times show as dashes.
        const auto part = [&](std::int64_t ms) { return s.HasRange() ? Clock(ms) : "–"; };
        text +=
            line({number, s.Name, target, planned, Clock(s.Ms), part(s.InMs), part(s.BelowMs),
                  part(s.AboveMs),
                  s.AverageHeartRate > 0 ? std::to_string(std::lround(s.AverageHeartRate)) : "–"});
    }
    text += ComplianceText(c);
    if (c.ComplianceTenths >= 0)
        text += " (im Bereich " + Clock(c.InMs) + " von " + Clock(c.PlannedMs) + " geplant)";
    text += "\n";
    if (c.LapsOutside > 0)
        text += c.LapsOutside == 1 ? "1 Runde gehört zu keinem Schritt des Plans und zählt nicht "
                                     "mit.\n"
                                   : std::to_string(c.LapsOutside) +
                                         " Runden gehören zu keinem Schritt des Plans und "
                                         "zählen nicht mit.\n";
    return text;
}

} // namespace sessions
