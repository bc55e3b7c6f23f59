// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part of the FIT profile this program reads and writes: base types, message and field
// numbers, and the file CRC. The session decoder and the workout encoder share these tables.

#include <cstddef>
#include <cstdint>

namespace sessions::fit {

// Base types as definition messages carry them (bit 7: more than one byte, byte order
// applies).
enum TBaseType : std::uint8_t {
    Enum = 0x00,
    Sint8 = 0x01,
    Uint8 = 0x02,
    Sint16 = 0x83,
    Uint16 = 0x84,
    Sint32 = 0x85,
    Uint32 = 0x86,
    String = 0x07,
    Float32 = 0x88,
    Float64 = 0x89,
    Uint8z = 0x0A,
    Uint16z = 0x8B,
    Uint32z = 0x8C,
    Byte = 0x0D,
    Sint64 = 0x8E,
    Uint64 = 0x8F,
    Uint64z = 0x90,
};

struct TBaseTypeInfo {
    std::uint8_t Size; // bytes per value; 0 for a type this program does not know
    bool Signed;
    bool Float;
    std::uint64_t Invalid; // the raw value that means "no value"
};

// The facts about a base type; Size 0 for an unknown one.
TBaseTypeInfo BaseTypeInfo(std::uint8_t baseType);

// Global message numbers.
enum TMesg : std::uint16_t {
    MesgFileId = 0,
    MesgSession = 18,
    MesgLap = 19,
    MesgRecord = 20,
    MesgEvent = 21,
    MesgWorkout = 26,
    MesgWorkoutStep = 27,
    MesgHr = 132, // heart rate a strap stored on its own, handed over after the activity
};

constexpr std::uint16_t AnyMesg = 0xFFFF;

// The fields this program reads or writes. Slot is where the decoder puts a field's value.
enum TSlot : std::uint8_t {
    SlotTimestamp,
    SlotHeartRate,
    SlotDistance,
    SlotSpeed,
    SlotEnhancedSpeed,
    SlotEvent,
    SlotEventType,
    SlotSport,
    SlotSubSport,
    SlotStartTime,
    SlotFileType,
    SlotFractionalTimestamp, // hr: fraction of the timestamp's second, 1/32768 s
    SlotTime256,             // hr: the same in 1/256 s
    SlotFilteredBpm,         // hr: array of beats per minute
    SlotEventTimestamp,      // hr: array of beat times, 1/1024 s
    SlotEventTimestamp12,    // hr: the same packed as 12-bit differences
    SlotTotalTimerTime,      // lap
    SlotWktStepIndex,        // lap: the workout step a watch followed
    SlotMessageIndex,        // workout_step
    SlotDurationType,
    SlotDurationValue,
    SlotTargetType,
    SlotTargetValue,
    SlotTargetLow,
    SlotTargetHigh,
    SlotIntensity,
    SlotCount,
    SlotNone = 0xFF
};

struct TFieldInfo {
    std::uint16_t Mesg; // AnyMesg for the timestamp every message may carry
    std::uint8_t Num;
    std::uint8_t Type; // the profile's base type
    double Scale;      // value = raw / Scale
    std::uint8_t Slot; // SlotNone: written, not read
};

// Field numbers of the messages the encoder writes.
namespace field {
constexpr std::uint8_t Timestamp = 253;
constexpr std::uint8_t MessageIndex = 254;
// file_id
constexpr std::uint8_t FileType = 0, Manufacturer = 1, Product = 2, SerialNumber = 3,
                       TimeCreated = 4;
// workout
constexpr std::uint8_t WktSport = 4, WktCapabilities = 5, WktNumValidSteps = 6, WktName = 8;
// workout_step
constexpr std::uint8_t StepName = 0, DurationType = 1, DurationValue = 2, TargetType = 3,
                       TargetValue = 4, CustomTargetLow = 5, CustomTargetHigh = 6, Intensity = 7;
} // namespace field

// Every field in the table, in no particular order.
const TFieldInfo* Fields(std::size_t& count);
// The slot a field goes to, or SlotNone.
std::uint8_t SlotOf(std::uint16_t mesg, std::uint8_t fieldNum);

// Values of enumerations.
constexpr std::uint8_t FileActivity = 4, FileWorkout = 5;
constexpr std::uint8_t EventTimer = 0;
constexpr std::uint8_t EventTypeStart = 0, EventTypeStop = 1, EventTypeStopAll = 4,
                       EventTypeStopDisable = 8, EventTypeStopDisableAll = 9;
constexpr std::uint8_t DurationTime = 0, DurationRepeatUntilStepsComplete = 6;
constexpr std::uint8_t TargetHeartRate = 1, TargetOpen = 2;
// lap
constexpr std::uint8_t LapStartTime = 2, LapTotalTimerTime = 8, LapWktStepIndex = 71;
constexpr std::uint8_t IntensityActive = 0, IntensityRest = 1, IntensityWarmup = 2,
                       IntensityCooldown = 3, IntensityRecovery = 4;
// A custom heart-rate target above this is beats per minute plus this; at most this, a
// per cent of the athlete's maximum.
constexpr std::uint32_t HeartRateOffset = 100;

// Seconds between 1970-01-01 and the FIT epoch 1989-12-31 00:00 UTC.
constexpr std::int64_t EpochOffsetSeconds = 631065600;

// The CRC-16 FIT files carry, continued over n more bytes.
std::uint16_t Crc(std::uint16_t crc, const std::uint8_t* bytes, std::size_t n);

} // namespace sessions::fit
