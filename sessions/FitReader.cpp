// SPDX-License-Identifier: GPL-3.0-or-later
// One file for one reader, longer than most on purpose: TFitReader walks a file once, from
// header to checksum, and its steps (definitions, data messages, records, events, laps, the
// workout's steps, a strap's beats merged into the records) share its state at every
// message; split apart, each part would need all of it.
#include "sessions/FitReader.h"

#include "sessions/FitProfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace sessions {

namespace {

using namespace fit;

// Where a field the program reads sits in a data message, found once per definition.
struct TPlanField {
    std::uint16_t Offset;
    std::uint8_t Size;  // the base type's size
    std::uint8_t Count; // values in the field: more than one for an array
    std::uint8_t BaseType;
};

// A definition lists up to 255 fields and may name one field several times; each slot keeps
// its last place, as the maker's decoder lets the later value win. So the plan holds at most
// one entry per slot, whatever the definition says.
struct TDefinition {
    bool Defined = false;
    bool BigEndian = false;
    std::uint16_t Mesg = 0;
    std::uint32_t Size = 0; // bytes of a data message after its header
    std::uint8_t SlotsUsed = 0;
    std::array<std::uint8_t, SlotCount> Slots{}; // the planned slots, in first-seen order
    std::array<TPlanField, SlotCount> Plan{};    // by slot; Count 0 where not planned
};

std::uint64_t Raw(const std::uint8_t* p, unsigned size, bool bigEndian) {
    std::uint64_t v = 0;
    if (bigEndian) {
        for (unsigned i = 0; i < size; ++i)
            v = (v << 8) | p[i];
    } else {
        for (unsigned i = size; i-- > 0;)
            v = (v << 8) | p[i];
    }
    return v;
}

double Value(const std::uint8_t* p, unsigned size, std::uint8_t baseType, bool bigEndian);

// The value of one field (its first value for an array), or NaN when it holds its base
// type's invalid value.
double Value(const std::uint8_t* p, const TPlanField& f, bool bigEndian) {
    return Value(p, f.Size, f.BaseType, bigEndian);
}

double Value(const std::uint8_t* p, unsigned size, std::uint8_t baseType, bool bigEndian) {
    const std::uint64_t raw = Raw(p, size, bigEndian);
    const TBaseTypeInfo info = BaseTypeInfo(baseType);
    if (raw == info.Invalid)
        return std::nan("");
    if (info.Float) {
        if (size == 4) {
            std::uint32_t bits = static_cast<std::uint32_t>(raw);
            float x;
            std::memcpy(&x, &bits, 4);
            return std::isfinite(x) ? double(x) : std::nan("");
        }
        double x;
        std::memcpy(&x, &raw, 8);
        return std::isfinite(x) ? x : std::nan("");
    }
    if (info.Signed) {
        const unsigned shift = 64 - 8 * size;
        return double(static_cast<std::int64_t>(raw << shift) >> shift);
    }
    return double(raw);
}

// A timestamp field of any numeric type, as FIT seconds; NaN unless it is a whole number of
// seconds the format can hold (a uint32), so that no cast can overflow.
double FitSeconds(double v) {
    if (!(v >= 0 && v < 4294967296.0) || v != std::floor(v))
        return std::nan("");
    return v;
}

// Every field the reader takes is an unsigned integer of at most 32 bits in the profile; a
// field defined with another base type (signed, 64-bit, floating) may hold anything, and a
// value outside that range is no value, so that no conversion of it can overflow.
double UnsignedOrNone(double v) {
    return v >= 0 && v < 4294967296.0 ? v : std::nan("");
}

// A value from UnsignedOrNone as an int, large ones held at 65535: a heart rate, sport or
// step index that large means nothing either way.
int SmallInt(double v) {
    return static_cast<int>(std::min(v, 65535.0));
}

// The file broke off before its end: everything read so far is whole.
struct TCut {
    std::string Message;
};

// One beat time of a strap's own recording, FIT seconds with fraction.
struct TBeat {
    double Time;
    int Rate;
};

// Beats a file may carry at most: a day of beats, each with the carried-forward fill, many
// times over; more is a file built to exhaust memory.
constexpr std::size_t MaxBeats = std::size_t{1} << 24;

class TFitReader {
public:
    TFitReader(TInput& in, const std::string& name, TSessionSink& sink)
        : FIn(in), FName(name), FSink(sink) {}

    // Samples are held until the whole file is read: a strap's heart rate may come after
    // them, and a file cut short must still hand on the part before the cut.
    void Run() {
        try {
            ReadFile();
            // Chained files: another whole FIT file may follow the first one's CRC.
            while (!FIn.AtEnd()) {
                if (!FIn.Need(12) || !LooksLikeFit(FIn.Data(), FIn.Available()))
                    Fail("nach dem Ende der FIT-Daten folgen " + std::to_string(FIn.Available()) +
                         (FIn.Available() >= 12 ? " oder mehr" : "") +
                         " Bytes, die keine FIT-Datei sind");
                ReadFile();
            }
        } catch (const TCut& cut) {
            if (FSamples.empty())
                throw ESessionError(
                    FileMessage(FName, "ist keine gültige FIT-Datei (" + cut.Message + ")"));
            Flush();
            FSink.Truncated();
            return;
        }
        Flush();
    }

private:
    [[noreturn]] void Fail(const std::string& reason) {
        throw ESessionError(FileMessage(FName, "ist keine gültige FIT-Datei (" + reason + ")"));
    }
    [[noreturn]] void Truncated() {
        throw TCut{"sie endet nach " + std::to_string(FIn.Consumed() + FIn.Available()) +
                   " Bytes mitten in den Daten" +
                   (FDataSize > 0
                        ? ", ihr Dateikopf kündigt " + std::to_string(FDataSize) + " Bytes Daten an"
                        : std::string())};
    }

    // Consumes n available bytes into the running CRC.
    void Take(std::size_t n) {
        FCrc = Crc(FCrc, FIn.Data(), n);
        FIn.Skip(n);
    }

    void ReadFile() {
        if (!FIn.Need(1))
            Truncated();
        const unsigned headerSize = FIn.Data()[0];
        if (headerSize != 12 && headerSize != 14)
            Fail("Dateikopf mit " + std::to_string(headerSize) + " statt 12 oder 14 Bytes");
        if (!FIn.Need(headerSize))
            Truncated();
        const std::uint8_t* h = FIn.Data();
        if (std::memcmp(h + 8, ".FIT", 4) != 0)
            Fail("die Kennung \".FIT\" im Dateikopf fehlt");
        const std::uint32_t dataSize = static_cast<std::uint32_t>(Raw(h + 4, 4, false));
        FDataSize = dataSize;
        if (headerSize == 14) {
            const std::uint16_t stored = static_cast<std::uint16_t>(Raw(h + 12, 2, false));
            if (stored != 0 && stored != Crc(0, h, 12))
                Fail("Prüfsumme des Dateikopfs falsch");
        }
        FCrc = 0;
        Take(headerSize);
        for (auto& d : FDefs)
            d.Defined = false;
        FLastTimestamp = -1;

        std::uint64_t left = dataSize;
        while (left > 0) {
            const std::uint64_t used = ReadMessage(left);
            left -= used;
        }
        if (!FIn.Need(2))
            throw TCut{FIn.Available() == 0 ? "die Prüfsumme am Ende fehlt"
                                            : "sie endet mitten in der Prüfsumme"};
        const std::uint16_t stored = static_cast<std::uint16_t>(Raw(FIn.Data(), 2, false));
        // A whole file whose checksum is wrong changed somewhere: its values are in doubt.
        if (stored != FCrc)
            Fail("Prüfsumme falsch");
        FIn.Skip(2);
    }

    // Reads one message of at most left bytes; returns its size.
    std::uint64_t ReadMessage(std::uint64_t left) {
        if (!FIn.Need(1))
            Truncated();
        const std::uint8_t header = FIn.Data()[0];
        if (header & 0x80) {
            // Compressed timestamp: local type in bits 5-6, seconds in bits 0-4 as an offset
            // from the last full timestamp.
            const unsigned local = (header >> 5) & 0x03;
            const unsigned offset = header & 0x1F;
            if (FLastTimestamp < 0)
                Fail("ein Zeitstempel relativ zu einem vorherigen, doch es gab keinen");
            std::int64_t t = (FLastTimestamp & ~std::int64_t{0x1F}) + offset;
            if (offset < (FLastTimestamp & 0x1F))
                t += 0x20;
            FLastTimestamp = t;
            return ReadData(local, left, t);
        }
        if (header & 0x40)
            return ReadDefinition(header, left);
        return ReadData(header & 0x0F, left, -1);
    }

    std::uint64_t ReadDefinition(std::uint8_t header, std::uint64_t left) {
        const bool developer = header & 0x20;
        if (!FIn.Need(6))
            Truncated();
        const std::uint8_t* p = FIn.Data();
        const std::uint8_t arch = p[2];
        if (arch > 1)
            Fail("unbekannte Byte-Reihenfolge " + std::to_string(arch) + " in einer Definition");
        const bool big = arch == 1;
        const std::size_t fields = p[5];
        std::size_t size = 6 + 3 * fields;
        if (!FIn.Need(size + (developer ? 1 : 0)))
            Truncated();
        std::size_t devFields = 0;
        if (developer) {
            devFields = FIn.Data()[size];
            size += 1 + 3 * devFields;
            if (!FIn.Need(size))
                Truncated();
        }
        if (size > left)
            Fail("eine Definition reicht über das angegebene Ende der Daten hinaus");
        p = FIn.Data();
        TDefinition& d = FDefs[header & 0x0F];
        d = TDefinition{};
        d.Defined = true;
        d.BigEndian = big;
        d.Mesg = static_cast<std::uint16_t>(Raw(p + 3, 2, big));
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < fields; ++i) {
            const std::uint8_t num = p[6 + 3 * i], fsize = p[7 + 3 * i], type = p[8 + 3 * i];
            const std::uint8_t slot = SlotOf(d.Mesg, num);
            const TBaseTypeInfo info = BaseTypeInfo(type);
            // A field whose size does not fit its type is read as bytes, that is not at all.
            if (slot < SlotCount && info.Size > 0 && fsize >= info.Size && fsize % info.Size == 0) {
                if (d.Plan[slot].Count == 0)
                    d.Slots[d.SlotsUsed++] = slot;
                d.Plan[slot] = {static_cast<std::uint16_t>(offset), info.Size,
                                static_cast<std::uint8_t>(fsize / info.Size), type};
            }
            offset += fsize;
        }
        // Developer fields are skipped by their declared sizes.
        for (std::size_t i = 0; i < devFields; ++i)
            offset += p[6 + 3 * fields + 1 + 3 * i + 1];
        d.Size = offset;
        Take(size);
        return size;
    }

    std::uint64_t ReadData(unsigned local, std::uint64_t left, std::int64_t compressedTime) {
        const TDefinition& d = FDefs[local];
        if (!d.Defined)
            Fail("eine Datennachricht kommt vor ihrer Definition (lokaler Typ " +
                 std::to_string(local) + ")");
        const std::size_t size = 1 + std::size_t{d.Size};
        if (size > left)
            Fail("eine Nachricht reicht über das angegebene Ende der Daten hinaus");
        if (!FIn.Need(size))
            Truncated();
        const std::uint8_t* p = FIn.Data() + 1;
        std::array<double, SlotCount> v;
        v.fill(std::nan(""));
        for (std::uint8_t i = 0; i < d.SlotsUsed; ++i) {
            const std::uint8_t slot = d.Slots[i];
            v[slot] = UnsignedOrNone(Value(p + d.Plan[slot].Offset, d.Plan[slot], d.BigEndian));
        }
        v[SlotTimestamp] = FitSeconds(v[SlotTimestamp]);
        v[SlotStartTime] = FitSeconds(v[SlotStartTime]);
        if (!std::isnan(v[SlotTimestamp]))
            FLastTimestamp = static_cast<std::int64_t>(v[SlotTimestamp]);
        else if (compressedTime >= 0)
            v[SlotTimestamp] = double(compressedTime);
        if (d.Mesg == MesgHr)
            ReadBeats(p, d, v);
        else
            Dispatch(d.Mesg, v);
        Take(size);
        return size;
    }

    static std::int64_t TimeMs(double fitSeconds) {
        return (static_cast<std::int64_t>(fitSeconds) + EpochOffsetSeconds) * 1000;
    }

    void Dispatch(std::uint16_t mesg, const std::array<double, SlotCount>& v) {
        switch (mesg) {
        case MesgRecord: {
            if (std::isnan(v[SlotTimestamp]))
                return; // a record without time cannot be placed
            TSample s;
            s.TimeMs = TimeMs(v[SlotTimestamp]);
            if (!std::isnan(v[SlotHeartRate]))
                s.HeartRate = SmallInt(v[SlotHeartRate]);
            s.DistanceM = v[SlotDistance] / 100;
            s.SpeedMps =
                (std::isnan(v[SlotEnhancedSpeed]) ? v[SlotSpeed] : v[SlotEnhancedSpeed]) / 1000;
            FSamples.push_back(s);
            return;
        }
        case MesgEvent: {
            if (v[SlotEvent] != EventTimer || std::isnan(v[SlotTimestamp]))
                return;
            const double type = v[SlotEventType];
            if (type == EventTypeStart)
                FTimers.push_back({FSamples.size(), TimeMs(v[SlotTimestamp]), true});
            else if (type == EventTypeStop || type == EventTypeStopAll ||
                     type == EventTypeStopDisable || type == EventTypeStopDisableAll)
                FTimers.push_back({FSamples.size(), TimeMs(v[SlotTimestamp]), false});
            return;
        }
        case MesgSession: {
            if (std::isnan(v[SlotSport]))
                return;
            TLeg leg;
            leg.Sport = SmallInt(v[SlotSport]);
            leg.SubSport = std::isnan(v[SlotSubSport]) ? -1 : SmallInt(v[SlotSubSport]);
            const double start =
                !std::isnan(v[SlotStartTime]) ? v[SlotStartTime] : v[SlotTimestamp];
            leg.StartMs = std::isnan(start) ? 0 : TimeMs(start);
            FLegs.push_back(leg);
            return;
        }
        case MesgLap: {
            if (std::isnan(v[SlotTimestamp]))
                return;
            TLap lap;
            lap.EndMs = TimeMs(v[SlotTimestamp]);
            lap.StartMs = std::isnan(v[SlotStartTime]) ? -1 : TimeMs(v[SlotStartTime]);
            if (!std::isnan(v[SlotTotalTimerTime]))
                lap.TimerMs = static_cast<std::int64_t>(v[SlotTotalTimerTime]);
            if (!std::isnan(v[SlotWktStepIndex]))
                lap.StepIndex = SmallInt(v[SlotWktStepIndex]);
            FLaps.push_back(lap);
            return;
        }
        case MesgWorkoutStep: {
            const auto whole = [&](std::uint8_t slot) {
                return std::isnan(v[slot]) ? std::int64_t{-1} : static_cast<std::int64_t>(v[slot]);
            };
            TFitStep step;
            step.Index = static_cast<int>(whole(SlotMessageIndex));
            step.DurationType = static_cast<int>(whole(SlotDurationType));
            step.DurationValue = whole(SlotDurationValue);
            step.TargetType = static_cast<int>(whole(SlotTargetType));
            step.TargetValue = whole(SlotTargetValue);
            step.TargetLow = whole(SlotTargetLow);
            step.TargetHigh = whole(SlotTargetHigh);
            step.Intensity = static_cast<int>(whole(SlotIntensity));
            // A workout has at most a few hundred steps; more is no workout.
            if (FSteps.size() < 10000)
                FSteps.push_back(step);
            return;
        }
        default:
            return;
        }
    }

    // The beats of an hr message, expanded as the maker's decoder does: a message with a
    // timestamp anchors the beat clock (its one event time to that second and fraction);
    // the others carry beat times, whole or as 12-bit differences, each with its rate.
    void ReadBeats(const std::uint8_t* p, const TDefinition& d,
                   const std::array<double, SlotCount>& v) {
        std::vector<double>& times = FBeatTimes;
        times.clear();
        const TPlanField& whole = d.Plan[SlotEventTimestamp];
        for (unsigned i = 0; i < whole.Count; ++i) {
            const double t = UnsignedOrNone(
                Value(p + whole.Offset + i * whole.Size, whole.Size, whole.BaseType, d.BigEndian));
            if (!std::isnan(t)) {
                times.push_back(t / 1024);
                // A whole beat time restarts the 12-bit differences that follow.
                FAccumulated = FLast12 = static_cast<std::uint64_t>(t);
            }
        }
        const TPlanField& packed = d.Plan[SlotEventTimestamp12];
        if (packed.Count > 0) {
            const std::uint8_t* b = p + packed.Offset;
            bool allInvalid = true;
            for (unsigned i = 0; i < packed.Count; ++i)
                allInvalid = allInvalid && b[i] == 0xFF;
            for (unsigned bit = 0; !allInvalid && bit + 12 <= 8u * packed.Count && bit < 120;
                 bit += 12) {
                std::uint64_t value = 0;
                for (unsigned k = 0; k < 12; ++k)
                    value |= std::uint64_t((b[(bit + k) / 8] >> ((bit + k) % 8)) & 1) << k;
                FAccumulated += (value - FLast12) & 0xFFF;
                FLast12 = value;
                times.push_back(double(FAccumulated) / 1024);
            }
        }
        if (!std::isnan(v[SlotTimestamp])) {
            if (times.size() != 1)
                return; // an anchor names exactly one beat time
            FAnchor = v[SlotTimestamp];
            if (!std::isnan(v[SlotFractionalTimestamp]))
                FAnchor += v[SlotFractionalTimestamp] / 32768;
            else if (!std::isnan(v[SlotTime256]))
                FAnchor += v[SlotTime256] / 256;
            FAnchorEvent = times[0];
        }
        if (std::isnan(FAnchor))
            return; // beats before any anchor cannot be placed
        const TPlanField& rates = d.Plan[SlotFilteredBpm];
        const std::size_t n = std::min<std::size_t>(times.size(), rates.Count);
        for (std::size_t i = 0; i < n; ++i) {
            double event = times[i];
            if (event < FAnchorEvent) {
                if (FAnchorEvent - event <= double(0x400000))
                    continue; // earlier than the anchor without a roll-over: out of place
                event += double(0x400000);
            }
            const double rate = UnsignedOrNone(
                Value(p + rates.Offset + i * rates.Size, rates.Size, rates.BaseType, d.BigEndian));
            AddBeat({FAnchor + (event - FAnchorEvent), std::isnan(rate) ? 0 : SmallInt(rate)});
        }
    }

    void AddBeat(const TBeat& beat) {
        if (FBeats.size() >= MaxBeats)
            Fail("sie enthält mehr als " + std::to_string(MaxBeats) + " einzelne Herzschläge");
        // The previous rate is carried across a gap in steps of 250 ms, for 5 s at most.
        if (!FBeats.empty()) {
            const TBeat previous = FBeats.back();
            double gapMs = std::abs(beat.Time - previous.Time) * 1000;
            for (int step = 1; gapMs > 250 && step <= 20; ++step) {
                FBeats.push_back({previous.Time + 0.25 * step, previous.Rate});
                gapMs -= 250;
            }
        }
        FBeats.push_back(beat);
    }

    // Each record takes the mean of the beats since the record before it, rounded half up,
    // where there are any: the maker's merge of a strap's heart rate into the records.
    void MergeBeats() {
        std::size_t at = 0;
        double from = 0;
        bool started = false;
        for (TSample& s : FSamples) {
            const double to = double(s.TimeMs / 1000 - EpochOffsetSeconds);
            if (!started) {
                from = to;
                started = true;
            }
            if (from == to) {
                from -= 1;
                at = at >= 1 ? at - 1 : 0;
            }
            double sum = 0;
            int count = 0;
            for (; at < FBeats.size(); ++at) {
                const TBeat& b = FBeats[at];
                if (b.Time > from && b.Time <= to) {
                    sum += b.Rate;
                    ++count;
                } else if (b.Time > to) {
                    if (count > 0)
                        s.HeartRate = static_cast<int>(std::floor(sum / count + 0.5));
                    from = to;
                    break;
                }
            }
        }
    }

    void Flush() {
        if (!FBeats.empty())
            MergeBeats();
        if (FLegs.size() == 1) {
            FSink.Sport(FLegs[0].Sport);
            if (FLegs[0].SubSport >= 0)
                FSink.SubSport(FLegs[0].SubSport);
        } else if (FLegs.size() > 1) {
            std::stable_sort(FLegs.begin(), FLegs.end(),
                             [](const TLeg& a, const TLeg& b) { return a.StartMs < b.StartMs; });
            // Legs of one sport (chained recordings, laps kept as sessions) are one training;
            // legs of several sports are a race told part by part.
            bool same = true;
            for (const TLeg& l : FLegs)
                same = same && l.Sport == FLegs[0].Sport && l.SubSport == FLegs[0].SubSport;
            if (same) {
                FSink.Sport(FLegs[0].Sport);
                if (FLegs[0].SubSport >= 0)
                    FSink.SubSport(FLegs[0].SubSport);
            } else {
                FSink.Sport(SportMultisport);
                FSink.Legs(FLegs);
            }
        }
        // A lap without its start begins where the one before it ended (the first: with the
        // recording).
        for (std::size_t i = 0; i < FLaps.size(); ++i)
            if (FLaps[i].StartMs < 0)
                FLaps[i].StartMs = i > 0              ? FLaps[i - 1].EndMs
                                   : FSamples.empty() ? FLaps[i].EndMs
                                                      : FSamples.front().TimeMs;
        if (!FLaps.empty())
            FSink.Laps(FLaps);
        if (!FSteps.empty())
            FSink.WorkoutSteps(FSteps);
        std::size_t timer = 0;
        for (std::size_t i = 0; i < FSamples.size(); ++i) {
            for (; timer < FTimers.size() && FTimers[timer].Before <= i; ++timer)
                FSink.Timer(FTimers[timer].TimeMs, FTimers[timer].Running);
            FSink.Sample(FSamples[i]);
        }
        for (; timer < FTimers.size(); ++timer)
            FSink.Timer(FTimers[timer].TimeMs, FTimers[timer].Running);
    }

    struct TTimerMark {
        std::size_t Before; // the number of samples read before it
        std::int64_t TimeMs;
        bool Running;
    };

    TInput& FIn;
    const std::string& FName;
    TSessionSink& FSink;
    std::array<TDefinition, 16> FDefs{};
    std::uint16_t FCrc = 0;
    std::int64_t FLastTimestamp = -1;
    std::uint32_t FDataSize = 0;
    std::vector<TSample> FSamples;
    std::vector<TTimerMark> FTimers;
    std::vector<TLeg> FLegs;
    std::vector<TLap> FLaps;
    std::vector<TFitStep> FSteps;
    // The strap's beats, and the state their expansion carries from message to message.
    std::vector<TBeat> FBeats;
    std::vector<double> FBeatTimes;
    double FAnchor = std::nan("");
    double FAnchorEvent = 0;
    std::uint64_t FAccumulated = 0, FLast12 = 0;
};

} // namespace

bool LooksLikeFit(const std::uint8_t* bytes, std::size_t n) {
    return n >= 12 && std::memcmp(bytes + 8, ".FIT", 4) == 0;
}

void ReadFit(TInput& in, const std::string& name, TSessionSink& sink) {
    TFitReader(in, name, sink).Run();
}

} // namespace sessions
