// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The season in figures: time in each band per day, week and month, the training load of
// every session, fitness, fatigue and form, monotony and strain, and how a block's time is
// distributed over the three zones. Everything is a sum over the stored histograms with the
// settings of each session's day, so a changed HFmax re-judges every week by arithmetic.
//
// A session counts wholly to the day it started (its local day, as TStoredSession::Day()
// gives it): the histogram keeps how long each rate held, not when, so a session over
// midnight cannot be split by day without the original file, and a training belongs to one
// day in the athlete's mind as well.

#include "diary/Diary.h"
#include "sessions/ZoneTime.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace diary {

using TBandMs = std::array<std::int64_t, sessions::BandCount>;
using TRateMs = std::array<std::int64_t, sessions::MaxValidHeartRate + 1>;

// Edwards' weight of a heart rate: 1 for 50 to under 60 % of HFmax, 2 from 60 %, ... 5 from
// 90 % (above HFmax too); 0 below 50 %. Exact in whole numbers.
int EdwardsWeight(int heartRate, int hfmax);
// Edwards' score of a histogram: minutes at each rate times its weight.
double EdwardsLoad(const TRateMs& rateMs, int hfmax);
// Banister's TRIMP of a histogram: minutes times the heart-rate reserve x = (hr - rest) /
// (HFmax - rest) times 0.64·e^(1.92x) for men, 0.86·e^(1.67x) for women; rates at or
// below rest count nothing. Nothing without a resting rate below HFmax.
std::optional<double> BanisterTrimp(const TRateMs& rateMs, int hfmax,
                                    std::optional<int> restingRate, int gender);

// The Monday of the week (Monday to Sunday) a day belongs to.
QDate WeekStart(const QDate& day);

// How a block's time in the three zones is distributed.
enum class TDistributionKind {
    None,      // no time in any zone
    Polarised, // zone 1 > zone 3 > zone 2
    Pyramidal, // zone 1 > zone 2 > zone 3
    Threshold, // zone 2 the largest
    Other,     // zone 3 the largest, or zones of equal time
};
struct TDistribution {
    std::array<std::int64_t, 3> ZoneMs{}; // zone 1, 2, 3
    int Leading = 0;                      // 1 to 3; 0 without time or with a tie at the top
    TDistributionKind Kind = TDistributionKind::None;
};
TDistribution DistributionOf(const TBandMs& bandMs);
// "polarisiert (Zone 1 > Zone 3 > Zone 2)", "pyramidal (...)", "schwellenbetont (Zone 2
// am größten)", "Zone 3 am größten", "keine Zeit in den Zonen".
QString DistributionText(const TDistribution& d);

// A session as the season counts it.
struct TSeasonSession {
    qint64 Id = 0;
    QDate Day;
    std::int64_t StartMs = 0;
    int Sport = -1;
    TBandMs BandMs{};
    std::int64_t MovingMs = 0;
    double Load = 0;             // Edwards
    std::optional<double> Trimp; // where the day's setting has a resting rate
};

struct TSeasonDay {
    QDate Day;
    TBandMs BandMs{};
    std::int64_t MovingMs = 0;
    int Sessions = 0;
    double Load = 0;
    std::optional<double> Trimp; // when every session of the day had one
    // The exponentially weighted daily load at the end of the day.
    double Fitness = 0; // over 42 days
    double Fatigue = 0; // over 7 days
    double Form() const { return Fitness - Fatigue; }
};

struct TSeasonWeek {
    QDate Start; // Monday
    TBandMs BandMs{};
    std::int64_t MovingMs = 0;
    double Load = 0;
    // When every session of the week had a resting rate on its day; for a week without
    // sessions, when the setting of its Monday has one.
    std::optional<double> Trimp;
    // At the end of Sunday.
    double Fitness = 0, Fatigue = 0;
    double Form() const { return Fitness - Fatigue; }
    // The mean daily load over its standard deviation (of all seven days), and the week's
    // load times it; none when the days' loads do not differ (an empty week, too).
    std::optional<double> Monotony;
    std::optional<double> Strain;
    // The largest rise of the mean daily load of the last 7 days over that of the last 42 on
    // a day of the week (0.62: 62 % above), and whether it passed the warning's share;
    // judged once the first session is 42 days back.
    double Rise = 0;
    bool Warning = false;
    std::vector<std::size_t> Sessions; // indexes into TSeason::Sessions
};

// A setting in force during the season, with its zones.
struct TSeasonZones {
    QDate From; // the first day of the season it applies to
    QDate To;   // its last
    TDiarySetting Setting;
    zones::TZoneBounds Zones;
};

struct TSeasonOptions {
    QDate Until;    // a day of the last week
    int Weeks = 12; // 1 to 104
    // The warning when the 7-day load is more than this share above the 42-day one.
    double WarnRise = 0.5;
};

struct TSeason {
    TDiaryAthlete Athlete;
    std::vector<TSeasonSession> Sessions; // of the weeks shown, by start
    std::vector<TSeasonDay> Days;         // every day of the weeks shown
    std::vector<TSeasonWeek> Weeks;       // oldest first
    std::vector<TSeasonZones> Zones;      // the settings of the weeks shown, oldest first
    TBandMs BandMs{};                     // the whole range
    std::int64_t MovingMs = 0;
    double Load = 0;
    bool HasTrimp = false; // some week has a TRIMP
    double WarnRise = 0.5; // as the options gave it
    TDistribution Distribution;
};

// Days of history the 42-day mean needs before a rise over it is judged.
constexpr int WarningAfterDays = 42;
constexpr int FitnessDays = 42;
constexpr int FatigueDays = 7;

// The season of one athlete: sessions are all of theirs up to the end of the range (those
// before it make fitness and fatigue; the first one starts them), in any order.
TSeason SeasonOf(const TDiaryAthlete& athlete, const std::vector<TDiarySetting>& settings,
                 const std::vector<TStoredSession>& sessions, const TSeasonOptions& options);

// Totals of the season's days by calendar month (only the days within the range).
struct TSeasonMonth {
    QDate Start; // the first of the month
    TBandMs BandMs{};
    std::int64_t MovingMs = 0;
    double Load = 0;
};
std::vector<TSeasonMonth> MonthsOf(const TSeason& season);

} // namespace diary
