// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/FitProfile.h"

#include <array>

namespace sessions::fit {

// Supplies the fixed tables used to read FIT data: for each base-type code its width in bytes,
// whether it is signed, whether it is floating point, and the raw value FIT treats as invalid (0
// for String and the z types); a table that maps message and field numbers to a slot with a scale;
// and the FIT CRC-16. SlotOf searches that field table, and Crc can be chained by passing the
// previous result back in as crc to continue over further bytes.
TBaseTypeInfo BaseTypeInfo(std::uint8_t t) {
    switch (t) {
    case Enum:
        return {1, false, false, 0xFF};
    case Sint8:
        return {1, true, false, 0x7F};
    case Uint8:
        return {1, false, false, 0xFF};
    case Sint16:
        return {2, true, false, 0x7FFF};
    case Uint16:
        return {2, false, false, 0xFFFF};
    case Sint32:
        return {4, true, false, 0x7FFFFFFF};
    case Uint32:
        return {4, false, false, 0xFFFFFFFF};
    case String:
        return {1, false, false, 0};
    case Float32:
        return {4, false, true, 0xFFFFFFFF};
    case Float64:
        return {8, false, true, 0xFFFFFFFFFFFFFFFF};
    case Uint8z:
        return {1, false, false, 0};
    case Uint16z:
        return {2, false, false, 0};
    case Uint32z:
        return {4, false, false, 0};
    case Byte:
        return {1, false, false, 0xFF};
    case Sint64:
        return {8, true, false, 0x7FFFFFFFFFFFFFFF};
    case Uint64:
        return {8, false, false, 0xFFFFFFFFFFFFFFFF};
    case Uint64z:
        return {8, false, false, 0};
    // Any unknown type code gets width 0 and an invalid value of 0.
    default:
        return {0, false, false, 0};
    }
}

namespace {

// Columns are message, field number, base type, scale and slot; the scale is FIT's divisor, so a
// raw record distance of 12345 with scale 100 reads 123.45. SlotOf returns the first match, so
// entry order decides ties, and the AnyMesg timestamp entry applies to every message.
constexpr TFieldInfo kFields[] = {
    {AnyMesg, field::Timestamp, Uint32, 1, SlotTimestamp},
    {MesgRecord, 3, Uint8, 1, SlotHeartRate},
    {MesgRecord, 5, Uint32, 100, SlotDistance},
    {MesgRecord, 6, Uint16, 1000, SlotSpeed},
    {MesgRecord, 73, Uint32, 1000, SlotEnhancedSpeed},
    {MesgEvent, 0, Enum, 1, SlotEvent},
    {MesgEvent, 1, Enum, 1, SlotEventType},
    {MesgSession, 5, Enum, 1, SlotSport},
    {MesgSession, 6, Enum, 1, SlotSubSport},
    {MesgSession, 2, Uint32, 1, SlotStartTime},
    {MesgLap, 2, Uint32, 1, SlotStartTime},
    {MesgLap, 8, Uint32, 1, SlotTotalTimerTime}, // ms
    {MesgLap, 71, Uint16, 1, SlotWktStepIndex},
    {MesgHr, 0, Uint16, 32768, SlotFractionalTimestamp},
    {MesgHr, 1, Uint8, 256, SlotTime256},
    {MesgHr, 6, Uint8, 1, SlotFilteredBpm},
    {MesgHr, 9, Uint32, 1024, SlotEventTimestamp},
    {MesgHr, 10, Byte, 1, SlotEventTimestamp12},
    {MesgFileId, field::FileType, Enum, 1, SlotFileType},
    {MesgFileId, field::Manufacturer, Uint16, 1, SlotNone},
    {MesgFileId, field::Product, Uint16, 1, SlotNone},
    {MesgFileId, field::SerialNumber, Uint32z, 1, SlotNone},
    {MesgFileId, field::TimeCreated, Uint32, 1, SlotNone},
    {MesgWorkout, field::WktSport, Enum, 1, SlotNone},
    {MesgWorkout, field::WktCapabilities, Uint32z, 1, SlotNone},
    {MesgWorkout, field::WktNumValidSteps, Uint16, 1, SlotNone},
    {MesgWorkout, field::WktName, String, 1, SlotNone},
    {MesgWorkoutStep, field::MessageIndex, Uint16, 1, SlotMessageIndex},
    {MesgWorkoutStep, field::StepName, String, 1, SlotNone},
    {MesgWorkoutStep, field::DurationType, Enum, 1, SlotDurationType},
    {MesgWorkoutStep, field::DurationValue, Uint32, 1, SlotDurationValue},
    {MesgWorkoutStep, field::TargetType, Enum, 1, SlotTargetType},
    {MesgWorkoutStep, field::TargetValue, Uint32, 1, SlotTargetValue},
    {MesgWorkoutStep, field::CustomTargetLow, Uint32, 1, SlotTargetLow},
    {MesgWorkoutStep, field::CustomTargetHigh, Uint32, 1, SlotTargetHigh},
    {MesgWorkoutStep, field::Intensity, Enum, 1, SlotIntensity},
};

// The CRC-16 of FIT (the ARC polynomial, reflected), sixteen table lookups per sixteen bytes:
// twice as fast as eight per eight, and the 8 KiB of tables stay in the first-level cache.
struct TCrcTables {
    // T[0][i] is the CRC step for byte i; T[s][i] is that step followed by s more zero bytes.
    std::array<std::array<std::uint16_t, 256>, 16> T{};
    constexpr TCrcTables() {
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t c = static_cast<std::uint16_t>(i);
            // Reflected bitwise form: eight right shifts, xoring 0xA001 whenever the bit shifted
            // out is 1.
            for (int k = 0; k < 8; ++k)
                c = static_cast<std::uint16_t>((c & 1) ? (c >> 1) ^ 0xA001 : c >> 1);
            T[0][i] = c;
        }
        // Each T[s] comes from T[s-1] by feeding one zero byte through T[0].
        for (unsigned i = 0; i < 256; ++i)
            for (std::size_t s = 1; s < 16; ++s)
                T[s][i] = static_cast<std::uint16_t>((T[s - 1][i] >> 8) ^ T[0][T[s - 1][i] & 0xFF]);
    }
};
// Built by the constexpr constructor, so the tables are computed at compile time.
constexpr TCrcTables kCrc;

} // namespace

// Writes the entry count into count and returns the start of the static table.
const TFieldInfo* Fields(std::size_t& count) {
    count = std::size(kFields);
    return kFields;
}

// Linear scan with no index; yields SlotNone when no entry matches.
std::uint8_t SlotOf(std::uint16_t mesg, std::uint8_t num) {
    for (const TFieldInfo& f : kFields)
        if ((f.Mesg == mesg || f.Mesg == AnyMesg) && f.Num == num)
            return f.Slot;
    return SlotNone;
}

std::uint16_t Crc(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
    const auto& T = kCrc.T;
    while (n >= 16) {
        // The running CRC mixes only into the first two bytes. Byte j of the block is then
        // followed by 15 - j more bytes, so it is looked up in T[15 - j].
        const unsigned lo = (crc ^ p[0]) & 0xFF, hi = ((crc >> 8) ^ p[1]) & 0xFF;
        crc = static_cast<std::uint16_t>(T[15][lo] ^ T[14][hi] ^ T[13][p[2]] ^ T[12][p[3]] ^
                                         T[11][p[4]] ^ T[10][p[5]] ^ T[9][p[6]] ^ T[8][p[7]] ^
                                         T[7][p[8]] ^ T[6][p[9]] ^ T[5][p[10]] ^ T[4][p[11]] ^
                                         T[3][p[12]] ^ T[2][p[13]] ^ T[1][p[14]] ^ T[0][p[15]]);
        p += 16;
        n -= 16;
    }
    // The remaining fewer than 16 bytes go one per step. For n = 20 that is one block plus four
    // steps; for n = 0 crc comes back unchanged.
    while (n-- > 0)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ T[0][(crc ^ *p++) & 0xFF]);
    return crc;
}

} // namespace sessions::fit
