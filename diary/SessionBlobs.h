// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stored session's histogram, curve and legs as the diary keeps them: compact bytes, read
// back exactly; damaged bytes throw EDiaryError.

#include "sessions/Session.h"
#include "sessions/ZoneTime.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

namespace diary {

// The histogram and the curve as stored: compact bytes, read back exactly.
QByteArray EncodeHistogram(const sessions::TZoneTime& t);
void DecodeHistogram(const QByteArray& bytes, sessions::TZoneTime& t);
QByteArray EncodeHistogram(const std::array<std::int64_t, sessions::MaxValidHeartRate + 1>& rateMs);
void DecodeHistogram(const QByteArray& bytes,
                     std::array<std::int64_t, sessions::MaxValidHeartRate + 1>& rateMs);
// Format 1 kept the mean rate alone; format 2, written now, keeps lowest, highest and weight.
constexpr int CurveFormat = 2;
QByteArray EncodeCurve(const std::vector<sessions::TCurvePoint>& curve);
std::vector<sessions::TCurvePoint> DecodeCurve(const QByteArray& bytes, int format = CurveFormat);
QByteArray EncodeLegs(const std::vector<sessions::TLegTime>& legs);
std::vector<sessions::TLegTime> DecodeLegs(const QByteArray& bytes);
// The mean of a histogram's rates, weighted by their time, as the analysis sums it; 0 for an
// empty one.
double MeanRate(const std::array<std::int64_t, sessions::MaxValidHeartRate + 1>& rateMs);

} // namespace diary
