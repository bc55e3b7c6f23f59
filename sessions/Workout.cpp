// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/Workout.h"

#include "sessions/FitProfile.h"

#include <algorithm>

namespace sessions {

// The match is exact and case-sensitive, so "GA1" is rejected. It accepts exactly the three keys
// that PlanKey returns, so ParsePlan(PlanKey(p)) gives back p for every plan.
std::optional<TPlan> ParsePlan(std::string_view text) {
    if (text == "ga1")
        return TPlan::Ga1;
    if (text == "ga12")
        return TPlan::Ga12;
    if (text == "intervalle")
        return TPlan::Intervals;
    return std::nullopt;
}

const char* PlanKey(TPlan plan) {
    switch (plan) {
    case TPlan::Ga1:
        return "ga1";
    case TPlan::Ga12:
        return "ga12";
    case TPlan::Intervals:
        return "intervalle";
    }
    // Only reached for a value outside the three enumerators.
    return "";
}

// MakeWorkout uses this title as the workout's name, and EncodeWorkoutFit writes it cut to 32
// bytes at a UTF-8 character boundary.
const char* PlanTitle(TPlan plan) {
    switch (plan) {
    case TPlan::Ga1:
        return "GA 1 – ruhiger Dauerlauf";
    case TPlan::Ga12:
        return "GA 1-2 – zügiger Dauerlauf";
    case TPlan::Intervals:
        return "GA 2 – Intervalle";
    }
    return "";
}

TLimits MinutesLimits(TPlan plan) {
    // A steady run of ten minutes to four hours; intervals of one to twenty minutes.
    switch (plan) {
    case TPlan::Ga1:
        return {10, 240, 40};
    case TPlan::Ga12:
        return {10, 120, 30};
    case TPlan::Intervals:
        return {1, 20, 4};
    }
    // Only a value outside the enumeration reaches this line.
    return {1, 1, 1};
}

// A plain step adds its own seconds. Each step of a repeated block has already been counted once
// in passing, so the repeat step adds the block only RepeatCount−1 more times. Example: warm-up
// 600 s, interval 240 s, pause 120 s, repeat from 1 with count 5, cool-down 600 s gives
// 600+240+120+360·4+600 = 3000 s.
std::uint32_t TWorkout::TotalSeconds() const {
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < Steps.size(); ++i) {
        const TWorkoutStep& s = Steps[i];
        if (!s.Repeat) {
            total += s.Seconds;
            continue;
        }
        std::uint32_t block = 0;
        // The block runs from RepeatFrom up to the step just before the repeat step itself.
        for (std::size_t j = std::size_t(s.RepeatFrom); j < i; ++j)
            block += Steps[j].Seconds;
        total += block * std::uint32_t(s.RepeatCount - 1);
    }
    return total;
}

namespace {

int Checked(std::optional<int> value, const TLimits& limits, const char* what) {
    // A missing value takes the plan's default. The default goes through the same range check, so
    // the limits and the default must stay consistent.
    const int v = value.value_or(limits.Default);
    if (v < limits.Min || v > limits.Max)
        throw EWorkoutError(std::string(what) + " " + std::to_string(v) + " liegt nicht zwischen " +
                            std::to_string(limits.Min) + " und " + std::to_string(limits.Max) +
                            ".");
    return v;
}

// Rejects a range that falls outside what a watch can take, or whose bounds are reversed. The
// German message shows the range as ZoneRangeText writes it.
void CheckRange(int low, int high, const std::string& what) {
    if (low < LowestTargetBpm || high > HighestTargetBpm || low > high)
        throw EWorkoutError(what + " (" + zones::ZoneRangeText(low, high) +
                            ") ergibt keinen Pulsbereich, dem eine Uhr folgen kann (" +
                            std::to_string(LowestTargetBpm) + " bis " +
                            std::to_string(HighestTargetBpm) + " s/min, von unten nach oben).");
}

} // namespace

// All input is checked before any step is built, so a throw never leaves a half-built workout. A
// steady plan has three steps: warm-up, main part and cool-down. Intervals have five: warm-up,
// interval, pause, a repeat step pointing back at the interval, and cool-down.
TWorkout MakeWorkout(TPlan plan, const zones::TZoneBounds& z, std::optional<int> minutes,
                     std::optional<int> repeats, std::optional<int> rest) {
    const int main = Checked(minutes, MinutesLimits(plan),
                             plan == TPlan::Intervals ? "Die Dauer eines Intervalls in Minuten"
                                                      : "Die Dauer des Hauptteils in Minuten");
    int count = 0, pause = 0;
    if (plan == TPlan::Intervals) {
        count = Checked(repeats, RepeatsLimits, "Die Zahl der Intervalle");
        pause = Checked(rest, RestLimits, "Die Trabpause in Minuten");
    } else if (repeats || rest) {
        throw EWorkoutError("Wiederholungen und Trabpausen gibt es nur bei den Intervallen.");
    }
    // Warm-up and cool-down run from the watch's lowest target up to Zone 1's top, and every plan
    // uses them. Zone 1 is also used for the GA 1 part and the trot pause, so both are checked for
    // every plan.
    CheckRange(LowestTargetBpm, z.Zone1High, "Die obere Grenze von Zone 1");
    CheckRange(z.Zone1Low, z.Zone1High, "Zone 1");
    const auto minutesStep = [](std::string name, TIntensity intensity, int m, int low, int high) {
        TWorkoutStep s;
        s.Name = std::move(name);
        s.Intensity = intensity;
        s.Seconds = std::uint32_t(m) * 60;
        s.LowBpm = low;
        s.HighBpm = high;
        return s;
    };
    TWorkout w;
    w.Plan = plan;
    w.Name = PlanTitle(plan);
    w.Steps.push_back(
        minutesStep("Einlaufen", TIntensity::WarmUp, WarmUpMinutes, LowestTargetBpm, z.Zone1High));
    switch (plan) {
    case TPlan::Ga1:
        w.Steps.push_back(minutesStep("GA 1", TIntensity::Active, main, z.Zone1Low, z.Zone1High));
        break;
    case TPlan::Ga12:
        // Zone 2 and Zone 3 are checked only by the plan that uses them, so a bad Zone 3 does not
        // block a GA 1-2 workout.
        CheckRange(z.Zone2Low, z.Zone2High, "Zone 2");
        w.Steps.push_back(minutesStep("GA 1-2", TIntensity::Active, main, z.Zone2Low, z.Zone2High));
        break;
    case TPlan::Intervals: {
        CheckRange(z.Zone3Low, z.Zone3High, "Zone 3");
        // The interval's index, which is 1 after the warm-up. The repeat step returns to it, so
        // interval and pause run `count` times in total. TotalSeconds relies on this meaning of
        // the count.
        const int first = int(w.Steps.size());
        w.Steps.push_back(
            minutesStep("Intervall GA 2", TIntensity::Active, main, z.Zone3Low, z.Zone3High));
        w.Steps.push_back(
            minutesStep("Trabpause", TIntensity::Recovery, pause, z.Zone1Low, z.Zone1High));
        TWorkoutStep repeat;
        repeat.Name = "Wiederholen";
        repeat.Repeat = true;
        repeat.RepeatFrom = first;
        repeat.RepeatCount = count;
        w.Steps.push_back(repeat);
        break;
    }
    }
    w.Steps.push_back(minutesStep("Auslaufen", TIntensity::CoolDown, CoolDownMinutes,
                                  LowestTargetBpm, z.Zone1High));
    return w;
}

std::string StepText(const TWorkout& w, std::size_t index) {
    // at() throws std::out_of_range for an index past the last step.
    const TWorkoutStep& s = w.Steps.at(index);
    if (s.Repeat)
        return std::to_string(s.RepeatCount) + " × ab Schritt " + std::to_string(s.RepeatFrom + 1) +
               " wiederholen";
    // Warm-up and cool-down have only an upper bound; the watch's floor is no target.
    const std::string range = s.LowBpm <= LowestTargetBpm
                                  ? "bis " + std::to_string(s.HighBpm) + " s/min"
                                  : zones::ZoneRangeText(s.LowBpm, s.HighBpm);
    // Whole minutes, truncated: 90 s shows as "1 min".
    return s.Name + ": " + std::to_string(s.Seconds / 60) + " min, " + range;
}

std::string NumberedStepText(const TWorkout& workout, std::size_t index) {
    return std::to_string(index + 1) + ". " + StepText(workout, index);
}

std::string WorkoutHeading(const TWorkout& workout) {
    // Adding 30 rounds to the nearest minute: 3029 s gives 50 min and 3030 s gives 51 min.
    return workout.Name + ", " + std::to_string((workout.TotalSeconds() + 30) / 60) + " min";
}

namespace {

using namespace fit;

// Writes messages with one definition per message kind, little-endian, field types from the
// profile table the decoder reads with.
class TFitWriter {
public:
    struct TField {
        std::uint8_t Num;
        std::uint8_t Size; // strings: bytes including the terminating zero
    };

    // Writes a definition record: header 0x40|local, a reserved byte, architecture 0
    // (little-endian), the global message number, the field count, then number, size and base type
    // for each field. The layout is kept in FDefs so that Data can later encode values for the
    // same local number.
    void Define(std::uint8_t local, std::uint16_t mesg, std::vector<TField> fields) {
        FData.push_back(char(0x40 | local));
        FData.push_back(char(0));
        FData.push_back(char(0)); // little-endian
        Put(mesg, 2);
        FData.push_back(char(fields.size()));
        for (const TField& f : fields) {
            FData.push_back(char(f.Num));
            FData.push_back(char(f.Size));
            FData.push_back(char(TypeOf(mesg, f.Num)));
        }
        FDefs[local] = {mesg, std::move(fields)};
    }

    // Values in the definition's field order; strings go through Text.
    void Data(std::uint8_t local, const std::vector<std::uint64_t>& values,
              const std::vector<std::string>& texts = {}) {
        // A data record's header is the bare local number. Numeric values and strings are consumed
        // in field order from their own vectors, and at() throws if a vector runs short.
        FData.push_back(char(local));
        const auto& [mesg, fields] = FDefs[local];
        std::size_t v = 0, t = 0;
        for (const TField& f : fields) {
            if (TypeOf(mesg, f.Num) == String) {
                std::string s = texts.at(t++);
                // Pads or cuts the string to exactly the field's size and forces the last byte to
                // zero, so every field ends in a terminator. Callers pass text already cut at a
                // character boundary by FitStringField.
                s.resize(f.Size, '\0');
                s.back() = '\0';
                FData.append(s.data(), qsizetype(s.size()));
            } else {
                Put(values.at(v++), f.Size);
            }
        }
    }

    // Builds the 14-byte header: its own size, the protocol byte, two little-endian bytes for
    // 2132, the data size, ".FIT", and a CRC over the first 12 bytes. After it come the records
    // and a CRC over header and records together.
    QByteArray Finish() {
        QByteArray file;
        file.append(char(14));
        file.append(char(0x20)); // protocol 2.0
        file.append(char(2132 & 0xFF));
        file.append(char(2132 >> 8));
        const auto size = std::uint32_t(FData.size());
        for (int i = 0; i < 4; ++i)
            file.append(char(size >> (8 * i)));
        file.append(".FIT");
        const std::uint16_t headerCrc =
            Crc(0, reinterpret_cast<const std::uint8_t*>(file.constData()), 12);
        file.append(char(headerCrc & 0xFF));
        file.append(char(headerCrc >> 8));
        file.append(FData);
        const std::uint16_t crc = Crc(0, reinterpret_cast<const std::uint8_t*>(file.constData()),
                                      std::size_t(file.size()));
        file.append(char(crc & 0xFF));
        file.append(char(crc >> 8));
        return file;
    }

private:
    // Takes the base type from the same profile table the decoder uses. It matches entries for
    // this message or for any message, and falls back to Byte for a field the table does not list.
    static std::uint8_t TypeOf(std::uint16_t mesg, std::uint8_t num) {
        std::size_t count = 0;
        const TFieldInfo* fields = Fields(count);
        for (std::size_t i = 0; i < count; ++i)
            if ((fields[i].Mesg == mesg || fields[i].Mesg == AnyMesg) && fields[i].Num == num)
                return fields[i].Type;
        return Byte;
    }
    // Writes little-endian and keeps only `size` bytes, so 0xFF in a one-byte field and 0xFFFFFFFF
    // in a four-byte field are written as they are.
    void Put(std::uint64_t v, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            FData.push_back(char(v >> (8 * i)));
    }

    QByteArray FData;
    // Indexed by local message number, so a local number must be below 16.
    std::pair<std::uint16_t, std::vector<TField>> FDefs[16];
};

// Text cut to fit a field of size bytes (with its terminating zero), at a whole UTF-8
// character.
std::string FitStringField(const std::string& text, std::size_t size) {
    // Text shorter than the field fits together with its terminator. Otherwise n starts at size−1
    // and moves back over continuation bytes (10xxxxxx). Example: size 24 with "ü" (C3 BC) at
    // bytes 22–23: n=23 lands on BC and moves back to 22, and substr keeps 22 bytes, dropping the
    // whole ü.
    if (text.size() < size)
        return text;
    std::size_t n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

} // namespace

std::optional<TTargetForm> ParseTargetForm(std::string_view text) {
    if (text == "bpm")
        return TTargetForm::Bpm;
    if (text == "percent")
        return TTargetForm::Percent;
    return std::nullopt;
}

// Rounds bpm·100/hfmax to the nearest whole per cent using integers. With hfmax 190 and 143 bpm:
// (28600+190)/380 = 75. The low bound is raised to at least 1. A high bound above HeartRateOffset
// would be read back as beats plus offset, so it throws instead.
std::pair<int, int> PercentRange(int low, int high, int hfmax) {
    if (hfmax < 80 || hfmax > HighestTargetBpm)
        throw EWorkoutError("Für Ziele in Prozent braucht es eine HFmax von 80 bis " +
                            std::to_string(HighestTargetBpm) + " s/min, nicht " +
                            std::to_string(hfmax) + ".");
    const auto percent = [&](int bpm) { return int((bpm * 200 + hfmax) / (2 * hfmax)); };
    const int l = std::max(percent(low), 1), h = percent(high);
    if (h > int(HeartRateOffset))
        throw EWorkoutError("Der Bereich " + zones::ZoneRangeText(low, high) +
                            " reicht über die HFmax von " + std::to_string(hfmax) +
                            " s/min hinaus und lässt sich nicht in Prozent angeben.");
    return {l, h};
}

// Writes three definitions: file id, workout, and workout step. It then writes one step message
// per TWorkoutStep, using its vector index as the message index, which is the numbering a repeat
// step's RepeatFrom refers to.
QByteArray EncodeWorkoutFit(const TWorkout& w, std::uint32_t created, TTargetForm form, int hfmax) {
    constexpr std::uint8_t NameSize = 32, StepNameSize = 24;
    TFitWriter out;
    out.Define(0, MesgFileId,
               {{field::FileType, 1},
                {field::Manufacturer, 2},
                {field::Product, 2},
                {field::SerialNumber, 4},
                {field::TimeCreated, 4}});
    // Manufacturer 255: "development", as programs that are not a device's maker write.
    out.Data(0, {FileWorkout, 255, 0, created == 0 ? 1u : created, created});
    out.Define(1, MesgWorkout,
               {{field::WktSport, 1}, {field::WktNumValidSteps, 2}, {field::WktName, NameSize}});
    // The step count includes the repeat step, since it is a step message of its own.
    out.Data(1, {1 /* running */, w.Steps.size()}, {FitStringField(w.Name, NameSize)});
    out.Define(2, MesgWorkoutStep,
               {{field::MessageIndex, 2},
                {field::StepName, StepNameSize},
                {field::DurationType, 1},
                {field::DurationValue, 4},
                {field::TargetType, 1},
                {field::TargetValue, 4},
                {field::CustomTargetLow, 4},
                {field::CustomTargetHigh, 4},
                {field::Intensity, 1}});
    for (std::size_t i = 0; i < w.Steps.size(); ++i) {
        const TWorkoutStep& s = w.Steps[i];
        if (s.Repeat) {
            // Repeat until the steps are complete: back to RepeatFrom, RepeatCount times.
            out.Data(2,
                     {i, DurationRepeatUntilStepsComplete, std::uint64_t(s.RepeatFrom), 0xFF,
                      std::uint64_t(s.RepeatCount), 0xFFFFFFFF, 0xFFFFFFFF, 0xFF},
                     {FitStringField(s.Name, StepNameSize)});
            continue;
        }
        // Time in milliseconds; a custom heart-rate range in beats per minute plus 100, or in
        // per cent of the maximum (at most 100, which is what tells the two apart).
        std::uint64_t low = std::uint64_t(s.LowBpm) + HeartRateOffset;
        std::uint64_t high = std::uint64_t(s.HighBpm) + HeartRateOffset;
        // Percent form replaces both bounds. PercentRange throws for an hfmax outside 80 to
        // HighestTargetBpm, or for a range reaching above hfmax.
        if (form == TTargetForm::Percent) {
            const auto [l, h] = PercentRange(s.LowBpm, s.HighBpm, hfmax);
            low = std::uint64_t(l);
            high = std::uint64_t(h);
        }
        out.Data(2,
                 {i, DurationTime, std::uint64_t(s.Seconds) * 1000, TargetHeartRate, 0, low, high,
                  std::uint64_t(s.Intensity)},
                 {FitStringField(s.Name, StepNameSize)});
    }
    return out.Finish();
}

} // namespace sessions
