// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/Season.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace diary {

using sessions::BandCount;
using sessions::MaxValidHeartRate;
using sessions::MinValidHeartRate;

int EdwardsWeight(int heartRate, int hfmax) {
    if (hfmax <= 0 || heartRate <= 0)
        return 0;
    // Tenths of HFmax, rounded down: 5 is 50 to under 60 %.
    const int tenths = int((std::int64_t(heartRate) * 10) / hfmax);
    return std::clamp(tenths - 4, 0, 5);
}

double EdwardsLoad(const TRateMs& rateMs, int hfmax) {
    // Summed in weighted milliseconds, whole numbers, then turned into minutes once.
    std::int64_t weighted = 0;
    for (int rate = MinValidHeartRate; rate <= MaxValidHeartRate; ++rate)
        weighted += rateMs[std::size_t(rate)] * EdwardsWeight(rate, hfmax);
    return double(weighted) / 60000.0;
}

namespace {

double TrimpPerMinute(int rate, int hfmax, int rest, int gender) {
    if (rate <= rest)
        return 0;
    const double x = double(rate - rest) / double(hfmax - rest);
    return gender == zones::GenderFemale ? x * 0.86 * std::exp(1.67 * x)
                                         : x * 0.64 * std::exp(1.92 * x);
}

} // namespace

std::optional<double> BanisterTrimp(const TRateMs& rateMs, int hfmax,
                                    std::optional<int> restingRate, int gender) {
    if (!restingRate || *restingRate >= hfmax)
        return std::nullopt;
    double sum = 0;
    for (int rate = MinValidHeartRate; rate <= MaxValidHeartRate; ++rate)
        if (rateMs[std::size_t(rate)] > 0)
            sum += double(rateMs[std::size_t(rate)]) *
                   TrimpPerMinute(rate, hfmax, *restingRate, gender);
    return sum / 60000.0;
}

QDate WeekStart(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

TDistribution DistributionOf(const TBandMs& bandMs) {
    TDistribution d;
    d.ZoneMs = {bandMs[sessions::BandZone1], bandMs[sessions::BandZone2],
                bandMs[sessions::BandZone3]};
    const auto [z1, z2, z3] = d.ZoneMs;
    if (z1 + z2 + z3 == 0)
        return d;
    const std::int64_t top = std::max({z1, z2, z3});
    if (int(z1 == top) + int(z2 == top) + int(z3 == top) == 1)
        d.Leading = z1 == top ? 1 : z2 == top ? 2 : 3;
    if (z1 > z3 && z3 > z2)
        d.Kind = TDistributionKind::Polarised;
    else if (z1 > z2 && z2 > z3)
        d.Kind = TDistributionKind::Pyramidal;
    else if (d.Leading == 2)
        d.Kind = TDistributionKind::Threshold;
    else
        d.Kind = TDistributionKind::Other;
    return d;
}

QString DistributionText(const TDistribution& d) {
    switch (d.Kind) {
    case TDistributionKind::None:
        return QStringLiteral("keine Zeit in den Zonen");
    case TDistributionKind::Polarised:
        return QStringLiteral("polarisiert (Zone 1 > Zone 3 > Zone 2)");
    case TDistributionKind::Pyramidal:
        return QStringLiteral("pyramidal (Zone 1 > Zone 2 > Zone 3)");
    case TDistributionKind::Threshold:
        return QStringLiteral("schwellenbetont (Zone 2 am größten)");
    case TDistributionKind::Other:
        break;
    }
    if (d.Leading == 0)
        return QStringLiteral("ohne führende Zone (gleich viel Zeit)");
    return QStringLiteral("Zone %1 am größten").arg(d.Leading);
}

namespace {

// What a setting makes of each whole rate, worked out once per setting, so that a season
// of a thousand sessions is a few hundred thousand additions.
struct TJudge {
    TDiarySetting Setting;
    zones::TZoneBounds Zones;
    std::array<std::uint8_t, MaxValidHeartRate + 1> Band{};
    std::array<std::uint8_t, MaxValidHeartRate + 1> Edwards{};
    std::array<double, MaxValidHeartRate + 1> Trimp{}; // per minute
    bool HasTrimp = false;
};

TJudge MakeJudge(const TDiarySetting& s, const TDiaryAthlete& athlete) {
    TJudge j;
    j.Setting = s;
    j.Zones = zones::ComputeZones(s.HFmax, s.Level, athlete.Gender, zones::SportRunning);
    j.HasTrimp = s.RestingHeartRate && *s.RestingHeartRate < s.HFmax;
    for (int rate = MinValidHeartRate; rate <= MaxValidHeartRate; ++rate) {
        j.Band[std::size_t(rate)] = std::uint8_t(sessions::BandOf(j.Zones, rate));
        j.Edwards[std::size_t(rate)] = std::uint8_t(EdwardsWeight(rate, s.HFmax));
        if (j.HasTrimp)
            j.Trimp[std::size_t(rate)] =
                TrimpPerMinute(rate, s.HFmax, *s.RestingHeartRate, athlete.Gender);
    }
    return j;
}

// The local day of sessions on this computer's clock. Each look-up in the time zone costs
// more than the rest of a session's figures; between two of the zone's transitions the
// offset is one, so it is looked up once per stretch and the days follow by arithmetic.
class TLocalDays {
public:
    QDate Of(const TStoredSession& s) {
        if (s.UtcOffsetSeconds)
            return s.Day();
        const qint64 t = s.Time.StartMs;
        if (t < FFrom || t >= FTo) {
            if (!FZone.hasTransitions())
                return s.Day();
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(t, Qt::UTC);
            FOffsetMs = qint64(FZone.offsetFromUtc(at)) * 1000;
            const QTimeZone::OffsetData before = FZone.previousTransition(at.addMSecs(1));
            const QTimeZone::OffsetData after = FZone.nextTransition(at);
            FFrom = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch()
                                           : std::numeric_limits<qint64>::min();
            FTo = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch()
                                        : std::numeric_limits<qint64>::max();
        }
        return QDateTime::fromMSecsSinceEpoch(t + FOffsetMs, Qt::UTC).date();
    }

private:
    QTimeZone FZone = QTimeZone::systemTimeZone();
    qint64 FFrom = 0, FTo = 0, FOffsetMs = 0;
};

// day is the session's Day(), found once: on this computer's clock it is a time zone look-up.
TSeasonSession Count(const TStoredSession& s, const TJudge& j, const QDate& day) {
    TSeasonSession r;
    r.Id = s.Id;
    r.Day = day;
    r.StartMs = s.Time.StartMs;
    r.Sport = s.Time.Sport;
    r.BandMs[sessions::BandNoHeartRate] = s.Time.BandMs[sessions::BandNoHeartRate];
    std::int64_t weighted = 0;
    double trimp = 0;
    for (int rate = MinValidHeartRate; rate <= MaxValidHeartRate; ++rate) {
        const std::int64_t ms = s.Time.RateMs[std::size_t(rate)];
        if (ms == 0)
            continue;
        r.BandMs[j.Band[std::size_t(rate)]] += ms;
        weighted += ms * j.Edwards[std::size_t(rate)];
        trimp += double(ms) * j.Trimp[std::size_t(rate)];
    }
    for (std::int64_t ms : r.BandMs)
        r.MovingMs += ms;
    r.Load = double(weighted) / 60000.0;
    if (j.HasTrimp)
        r.Trimp = trimp / 60000.0;
    return r;
}

void AddBands(TBandMs& to, const TBandMs& from) {
    for (std::size_t b = 0; b < BandCount; ++b)
        to[b] += from[b];
}

std::size_t SettingIndex(const std::vector<TDiarySetting>& settings, const QDate& day) {
    // As SettingOn: the oldest applies before its day too.
    std::size_t found = 0;
    for (std::size_t i = 0; i < settings.size(); ++i)
        if (settings[i].From <= day)
            found = i;
    return found;
}

// The range's settings, oldest first (without any, the defaults, as SettingOn gives them),
// each with the judge it counts by.
struct TSettingJudges {
    std::vector<TDiarySetting> Settings;
    std::vector<TJudge> Judges;
    const TJudge& On(const QDate& day) const { return Judges[SettingIndex(Settings, day)]; }
};

TSettingJudges JudgesOf(const TDiaryAthlete& athlete, const std::vector<TDiarySetting>& given) {
    TSettingJudges r;
    r.Settings = given;
    if (r.Settings.empty())
        r.Settings.push_back(TDiarySetting{});
    std::sort(r.Settings.begin(), r.Settings.end(),
              [](const TDiarySetting& a, const TDiarySetting& b) { return a.From < b.From; });
    r.Judges.reserve(r.Settings.size());
    for (const TDiarySetting& s : r.Settings)
        r.Judges.push_back(MakeJudge(s, athlete));
    return r;
}

// Every session up to the range's end, counted with the setting of its day, by start.
std::vector<TSeasonSession> CountSessions(const std::vector<TStoredSession>& stored,
                                          const TSettingJudges& judges, const QDate& last) {
    std::vector<TSeasonSession> counted;
    counted.reserve(stored.size());
    TLocalDays localDays;
    for (const TStoredSession& s : stored) {
        const QDate day = localDays.Of(s);
        if (day > last)
            continue;
        counted.push_back(Count(s, judges.On(day), day));
    }
    std::sort(counted.begin(), counted.end(), [](const TSeasonSession& a, const TSeasonSession& b) {
        return a.StartMs != b.StartMs ? a.StartMs < b.StartMs : a.Id < b.Id;
    });
    return counted;
}

// The days of the range with fitness and fatigue, counted day by day from the first session
// (each day keeps e^(-1/n) of the day before and takes the rest from its own load), and per
// day the rise of the 7-day load over the 42-day one.
std::vector<double> FitnessDaysOf(TSeason& season, const std::vector<TSeasonSession>& counted,
                                  const QDate& first, const QDate& last) {
    std::map<QDate, double> dailyLoad;
    QDate firstDay;
    for (const TSeasonSession& s : counted) {
        dailyLoad[s.Day] += s.Load;
        if (!firstDay.isValid() || s.Day < firstDay)
            firstDay = s.Day;
    }
    const double keepFitness = std::exp(-1.0 / FitnessDays);
    const double keepFatigue = std::exp(-1.0 / FatigueDays);
    double fitness = 0, fatigue = 0;
    QDate day = firstDay.isValid() && firstDay < first ? firstDay : first;
    season.Days.reserve(std::size_t(first.daysTo(last) + 1));
    std::vector<double> rises;
    // The rise is judged on plain means of the last 7 and 42 days: the weighted ones take
    // months to settle from the first session, and would warn an athlete who trains the
    // same every week.
    std::vector<double> loads;
    double sum7 = 0, sum42 = 0;
    for (; day <= last; day = day.addDays(1)) {
        const auto found = dailyLoad.find(day);
        const double load = found == dailyLoad.end() ? 0.0 : found->second;
        if (firstDay.isValid() && day >= firstDay) {
            fitness = fitness * keepFitness + load * (1 - keepFitness);
            fatigue = fatigue * keepFatigue + load * (1 - keepFatigue);
            loads.push_back(load);
            sum7 += load;
            sum42 += load;
            if (loads.size() > 7)
                sum7 -= loads[loads.size() - 8];
            if (loads.size() > 42)
                sum42 -= loads[loads.size() - 43];
        }
        if (day < first)
            continue;
        TSeasonDay d;
        d.Day = day;
        d.Fitness = fitness;
        d.Fatigue = fatigue;
        season.Days.push_back(d);
        const bool judged = loads.size() >= std::size_t(WarningAfterDays) && sum42 > 1e-9;
        rises.push_back(judged ? (sum7 / 7) / (sum42 / 42) - 1 : 0);
    }
    return rises;
}

// The range's sessions into their days and weeks; per day whether one of them lacks a TRIMP.
std::vector<bool> AddSessionsToDays(TSeason& season, const std::vector<TSeasonSession>& counted,
                                    const QDate& first) {
    std::vector<bool> trimpMissing(season.Days.size(), false);
    for (const TSeasonSession& s : counted) {
        if (s.Day < first)
            continue;
        const std::size_t index = std::size_t(first.daysTo(s.Day));
        TSeasonDay& d = season.Days[index];
        AddBands(d.BandMs, s.BandMs);
        d.MovingMs += s.MovingMs;
        d.Load += s.Load;
        ++d.Sessions;
        if (s.Trimp)
            d.Trimp = d.Trimp.value_or(0) + *s.Trimp;
        else
            trimpMissing[index] = true;
        season.Weeks[index / 7].Sessions.push_back(season.Sessions.size());
        season.Sessions.push_back(s);
    }
    return trimpMissing;
}

// A week's sums of its days, its monotony and strain, its warning and TRIMP.
void SumWeek(TSeason& season, std::size_t w, const std::vector<double>& rises,
             const std::vector<bool>& dayTrimpMissing, bool trimpSet, double warnRise) {
    TSeasonWeek& week = season.Weeks[w];
    double sum = 0, squares = 0, rise = 0;
    bool trimpMissing = false;
    double trimp = 0;
    for (std::size_t i = w * 7; i < w * 7 + 7; ++i) {
        TSeasonDay& d = season.Days[i];
        if (dayTrimpMissing[i])
            d.Trimp.reset();
        AddBands(week.BandMs, d.BandMs);
        week.MovingMs += d.MovingMs;
        week.Load += d.Load;
        sum += d.Load;
        squares += d.Load * d.Load;
        rise = std::max(rise, rises[i]);
        trimpMissing = trimpMissing || dayTrimpMissing[i];
        trimp += d.Trimp.value_or(0);
    }
    const TSeasonDay& sunday = season.Days[w * 7 + 6];
    week.Fitness = sunday.Fitness;
    week.Fatigue = sunday.Fatigue;
    const double mean = sum / 7;
    const double variance = std::max(0.0, squares / 7 - mean * mean);
    const double sd = std::sqrt(variance);
    // Loads that differ by rounding only are equal: no monotony of a billion.
    if (sd > 1e-9 * std::max(1.0, mean)) {
        week.Monotony = mean / sd;
        week.Strain = week.Load * *week.Monotony;
    }
    week.Rise = rise;
    week.Warning = rise > warnRise;
    if (!trimpMissing && (!week.Sessions.empty() || trimpSet))
        week.Trimp = trimp;
}

// The settings in force from the first day to the last.
void ZonesInRange(TSeason& season, const TSettingJudges& judges, const QDate& first,
                  const QDate& last) {
    const std::vector<TDiarySetting>& settings = judges.Settings;
    const std::size_t from = SettingIndex(settings, first);
    for (std::size_t i = from; i < settings.size() && (i == from || settings[i].From <= last);
         ++i) {
        TSeasonZones z;
        z.From = i == from ? first : settings[i].From;
        z.To = i + 1 < settings.size() && settings[i + 1].From <= last
                   ? settings[i + 1].From.addDays(-1)
                   : last;
        z.Setting = settings[i];
        z.Zones = judges.Judges[i].Zones;
        season.Zones.push_back(z);
    }
}

} // namespace

TSeason SeasonOf(const TDiaryAthlete& athlete, const std::vector<TDiarySetting>& givenSettings,
                 const std::vector<TStoredSession>& stored, const TSeasonOptions& options) {
    TSeason season;
    season.Athlete = athlete;
    season.WarnRise = options.WarnRise;
    const int weeks = std::clamp(options.Weeks, 1, 104);
    const QDate lastWeek =
        WeekStart(options.Until.isValid() ? options.Until : QDate::currentDate());
    const QDate first = lastWeek.addDays(-7 * qint64(weeks - 1));
    const QDate last = lastWeek.addDays(6);

    const TSettingJudges judges = JudgesOf(athlete, givenSettings);
    const std::vector<TSeasonSession> counted = CountSessions(stored, judges, last);
    const std::vector<double> rises = FitnessDaysOf(season, counted, first, last);
    for (std::size_t w = 0; w < std::size_t(weeks); ++w) {
        TSeasonWeek week;
        week.Start = first.addDays(qint64(w) * 7);
        season.Weeks.push_back(week);
    }
    const std::vector<bool> trimpMissing = AddSessionsToDays(season, counted, first);
    for (std::size_t w = 0; w < season.Weeks.size(); ++w) {
        SumWeek(season, w, rises, trimpMissing, judges.On(season.Weeks[w].Start).HasTrimp,
                options.WarnRise);
        const TSeasonWeek& week = season.Weeks[w];
        season.HasTrimp = season.HasTrimp || week.Trimp.has_value();
        AddBands(season.BandMs, week.BandMs);
        season.MovingMs += week.MovingMs;
        season.Load += week.Load;
    }
    season.Distribution = DistributionOf(season.BandMs);
    ZonesInRange(season, judges, first, last);
    return season;
}

std::vector<TSeasonMonth> MonthsOf(const TSeason& season) {
    std::vector<TSeasonMonth> months;
    for (const TSeasonDay& d : season.Days) {
        const QDate start(d.Day.year(), d.Day.month(), 1);
        if (months.empty() || months.back().Start != start) {
            months.push_back({});
            months.back().Start = start;
        }
        TSeasonMonth& m = months.back();
        AddBands(m.BandMs, d.BandMs);
        m.MovingMs += d.MovingMs;
        m.Load += d.Load;
    }
    return months;
}

} // namespace diary
