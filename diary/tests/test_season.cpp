// SPDX-License-Identifier: GPL-3.0-or-later
// The season's figures against values worked out by hand: load scores from histograms, days
// and weeks in local time (a daylight-saving change included), settings changing within a
// week, fitness and fatigue, monotony and strain, the rise warning, and the distribution.
#include "diary/Season.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>

using namespace diary;
using sessions::BandZone1;
using sessions::BandZone2;

namespace {

constexpr std::int64_t Minute = 60000;

TStoredSession At(const QDateTime& start, std::initializer_list<std::pair<int, int>> minutesAt,
                  std::optional<int> offset = std::nullopt) {
    static qint64 next = 1;
    TStoredSession s;
    s.Id = next++;
    s.Time.StartMs = start.toMSecsSinceEpoch();
    s.UtcOffsetSeconds = offset;
    for (const auto& [rate, minutes] : minutesAt)
        s.Time.RateMs[std::size_t(rate)] += minutes * Minute;
    return s;
}

// A session at noon of a local day.
TStoredSession OnDay(const QDate& day, std::initializer_list<std::pair<int, int>> minutesAt) {
    return At(QDateTime(day, QTime(12, 0)), minutesAt);
}

TDiarySetting Setting(const QDate& from, int hfmax, std::optional<int> rest = std::nullopt) {
    TDiarySetting s;
    s.From = from;
    s.HFmax = hfmax;
    s.Level = 3;
    s.RestingHeartRate = rest;
    return s;
}

TSeasonOptions Range(const QDate& until, int weeks) {
    TSeasonOptions o;
    o.Until = until;
    o.Weeks = weeks;
    return o;
}

bool Near(double a, double b) {
    return std::abs(a - b) < 1e-6 * std::max(1.0, std::abs(b));
}

} // namespace

class TTestSeason : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Days and weeks are the user's; this one changes to summer time on 29 March 2026.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void EdwardsWeight_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("weight");
        QTest::newRow("below half of HFmax") << 99 << 0;
        QTest::newRow("exactly 50 %") << 100 << 1;
        QTest::newRow("just under 60 %") << 119 << 1;
        QTest::newRow("exactly 60 %") << 120 << 2;
        QTest::newRow("just under 90 %") << 179 << 4;
        QTest::newRow("exactly 90 %") << 180 << 5;
        QTest::newRow("above HFmax") << 215 << 5;
    }
    void EdwardsWeight() {
        QFETCH(int, rate);
        QFETCH(int, weight);
        QCOMPARE(diary::EdwardsWeight(rate, 200), weight);
    }

    void Loads_FromHistogram_SummedExactly() {
        TRateMs h{};
        h[150] = 10 * Minute; // 75 %: weight 3
        h[100] = 20 * Minute; // 50 %: weight 1
        h[90] = 5 * Minute;   // 45 %: nothing
        h[45] = 7 * Minute;   // below rest: no TRIMP
        QCOMPARE(EdwardsLoad(h, 200), 50.0);
        // Half a second at weight 3 is 0.025 of a minute-point: no rounding to seconds.
        TRateMs half{};
        half[150] = 500;
        QCOMPARE(EdwardsLoad(half, 200), 0.025);

        TRateMs trimp{};
        trimp[125] = 30 * Minute; // x = (125 - 50) / (200 - 50) = 0.5
        trimp[45] = 10 * Minute;
        QVERIFY(Near(*BanisterTrimp(trimp, 200, 50, zones::GenderMale),
                     30 * 0.5 * 0.64 * std::exp(1.92 * 0.5)));
        QVERIFY(Near(*BanisterTrimp(trimp, 200, 50, zones::GenderMale), 25.0722861));
        QVERIFY(Near(*BanisterTrimp(trimp, 200, 50, zones::GenderFemale), 29.7321012));
        QVERIFY(!BanisterTrimp(trimp, 200, std::nullopt, zones::GenderMale));
        QVERIFY(!BanisterTrimp(trimp, 200, 200, zones::GenderMale));
    }

    void Week_AcrossChangeOfHFmax_EachDayWithItsSetting() {
        // HFmax 200 until Tuesday, 180 from Wednesday 4 March: 145 is zone 1 (139-149) and
        // 72.5 % (weight 3) on Monday, zone 2 (138-148) and 80.6 % (weight 4) on Thursday.
        const std::vector<TDiarySetting> settings{Setting(QDate(2026, 3, 1), 200),
                                                  Setting(QDate(2026, 3, 4), 180)};
        const std::vector<TStoredSession> stored{OnDay(QDate(2026, 3, 2), {{145, 60}}),
                                                 OnDay(QDate(2026, 3, 5), {{145, 60}})};
        const TSeason s = SeasonOf({}, settings, stored, Range(QDate(2026, 3, 8), 1));
        QCOMPARE(s.Weeks.size(), std::size_t(1));
        const TSeasonWeek& w = s.Weeks[0];
        QCOMPARE(w.Start, QDate(2026, 3, 2));
        QCOMPARE(w.BandMs[BandZone1], 60 * Minute);
        QCOMPARE(w.BandMs[BandZone2], 60 * Minute);
        QCOMPARE(s.Days[0].Load, 180.0);
        QCOMPARE(s.Days[3].Load, 240.0);
        QCOMPARE(w.Load, 420.0);
        QCOMPARE(w.Sessions.size(), std::size_t(2));
        // Both settings are named with the days they held.
        QCOMPARE(s.Zones.size(), std::size_t(2));
        QCOMPARE(s.Zones[0].From, QDate(2026, 3, 2));
        QCOMPARE(s.Zones[0].To, QDate(2026, 3, 3));
        QCOMPARE(s.Zones[1].From, QDate(2026, 3, 4));
        QCOMPARE(s.Zones[1].To, QDate(2026, 3, 8));
        QCOMPARE(s.Zones[1].Zones.Zone2Low, 138);

        // A changed HFmax re-judges the same sessions.
        const TSeason again =
            SeasonOf({}, {Setting(QDate(2026, 3, 1), 200)}, stored, Range(QDate(2026, 3, 8), 1));
        QCOMPARE(again.Weeks[0].BandMs[BandZone1], 120 * Minute);
        QCOMPARE(again.Weeks[0].Load, 360.0);
    }

    void Weeks_AcrossDaylightSaving_LocalMondayToSunday() {
        // Summer time begins on Sunday 29 March 2026 at 2:00. 23:30 that Sunday belongs to
        // its week; 0:30 on Monday (22:30 UTC on Sunday) to the next one, on this clock and
        // by a file's own offset of +2 h alike.
        const std::vector<TStoredSession> stored{
            At(QDateTime(QDate(2026, 3, 29), QTime(23, 30)), {{130, 30}}),
            At(QDateTime(QDate(2026, 3, 30), QTime(0, 30)), {{130, 40}}),
            At(QDateTime(QDate(2026, 3, 29), QTime(22, 30), Qt::UTC), {{130, 50}}, 7200),
        };
        const TSeason s =
            SeasonOf({}, {Setting(QDate(2026, 1, 1), 200)}, stored, Range(QDate(2026, 4, 5), 2));
        QCOMPARE(s.Weeks[0].Start, QDate(2026, 3, 23));
        QCOMPARE(s.Weeks[1].Start, QDate(2026, 3, 30));
        QCOMPARE(s.Weeks[0].MovingMs, 30 * Minute);
        QCOMPARE(s.Weeks[1].MovingMs, 90 * Minute);
        QCOMPARE(s.Days.size(), std::size_t(14));
        QCOMPARE(s.Days[6].Day, QDate(2026, 3, 29));
        QCOMPARE(s.Days[6].MovingMs, 30 * Minute);
        QCOMPARE(s.Days[7].MovingMs, 90 * Minute);
    }

    // Days found once per stretch between the clock's changes are the days each session
    // gives itself: every 5 h 17 min over two years, through four changes each way, including
    // the hours right before and after them.
    void Days_ThroughEveryClockChange_AsEachSessionGivesIt() {
        std::vector<TStoredSession> stored;
        const QDateTime first(QDate(2025, 1, 6), QTime(0, 0));
        for (qint64 t = first.toMSecsSinceEpoch(); stored.size() < 3300; t += 317 * Minute)
            stored.push_back(At(QDateTime::fromMSecsSinceEpoch(t), {{130, 10}}));
        for (const QDateTime& edge : {QDateTime(QDate(2025, 3, 30), QTime(0, 59), Qt::UTC),
                                      QDateTime(QDate(2025, 3, 30), QTime(1, 0), Qt::UTC),
                                      QDateTime(QDate(2025, 10, 26), QTime(0, 59), Qt::UTC),
                                      QDateTime(QDate(2025, 10, 26), QTime(1, 0), Qt::UTC)})
            stored.push_back(At(edge, {{130, 10}}));
        std::sort(stored.begin(), stored.end(),
                  [](const auto& a, const auto& b) { return a.Time.StartMs < b.Time.StartMs; });
        const TSeason s =
            SeasonOf({}, {Setting(QDate(2025, 1, 1), 200)}, stored, Range(QDate(2027, 1, 3), 104));
        QCOMPARE(s.Sessions.size(), stored.size());
        std::map<qint64, QDate> days;
        for (const TStoredSession& t : stored)
            days[t.Id] = t.Day();
        for (const TSeasonSession& t : s.Sessions)
            QCOMPARE(t.Day, days[t.Id]);
    }

    void Session_Of30Hours_CountsToTheDayItStarted() {
        // Saturday 20:00 to Monday 2:00 at 130 (65 %, weight 2): all of it on Saturday.
        const std::vector<TStoredSession> stored{
            At(QDateTime(QDate(2026, 3, 7), QTime(20, 0)), {{130, 30 * 60}})};
        const TSeason s =
            SeasonOf({}, {Setting(QDate(2026, 1, 1), 200)}, stored, Range(QDate(2026, 3, 9), 2));
        QCOMPARE(s.Days[5].Day, QDate(2026, 3, 7));
        QCOMPARE(s.Days[5].Load, 3600.0);
        QCOMPARE(s.Days[6].MovingMs, 0);
        QCOMPARE(s.Weeks[0].Load, 3600.0);
        QCOMPARE(s.Weeks[1].Load, 0.0);
        QCOMPARE(s.Weeks[1].MovingMs, 0);
    }

    void Trimp_OnlyWhereEveryDayHasARestingRate() {
        const std::vector<TStoredSession> stored{OnDay(QDate(2026, 3, 2), {{125, 30}}),
                                                 OnDay(QDate(2026, 3, 9), {{125, 30}})};
        // No resting rate at all: no TRIMP anywhere.
        const TSeason none =
            SeasonOf({}, {Setting(QDate(2026, 1, 1), 200)}, stored, Range(QDate(2026, 3, 9), 2));
        QVERIFY(!none.HasTrimp);
        QVERIFY(!none.Weeks[0].Trimp && !none.Weeks[1].Trimp);
        QCOMPARE(none.Weeks[0].Load, 60.0); // Edwards needs none: 62.5 %, weight 2

        // A resting rate from the second week on: only that week has one.
        const TSeason later =
            SeasonOf({}, {Setting(QDate(2026, 1, 1), 200), Setting(QDate(2026, 3, 9), 200, 50)},
                     stored, Range(QDate(2026, 3, 9), 2));
        QVERIFY(later.HasTrimp);
        QVERIFY(!later.Weeks[0].Trimp);
        QVERIFY(Near(*later.Weeks[1].Trimp, 25.0722861));
    }

    void FitnessAndFatigue_FromFirstSession_DecayOverEmptyWeek() {
        // Load 100 on Monday 2 March, nothing after: on Sunday fitness is
        // 100 (1 - e^(-1/42)) e^(-6/42) and fatigue 100 (1 - e^(-1/7)) e^(-6/7).
        TStoredSession hundred = OnDay(QDate(2026, 3, 2), {});
        hundred.Time.RateMs[160] = 25 * Minute; // 80 %: weight 4, load 100
        const TSeason s = SeasonOf({}, {Setting(QDate(2026, 1, 1), 200)}, {hundred},
                                   Range(QDate(2026, 3, 15), 3));
        // The range starts before the first session: those days are empty and zero.
        QCOMPARE(s.Weeks[0].Start, QDate(2026, 2, 23));
        QCOMPARE(s.Weeks[0].Fitness, 0.0);
        QVERIFY(!s.Weeks[0].Monotony);
        QCOMPARE(s.Weeks[1].Load, 100.0);
        QVERIFY(Near(s.Days[7].Fitness, 2.3528313));
        QVERIFY(Near(s.Days[7].Fatigue, 13.3122100));
        QVERIFY(Near(s.Weeks[1].Fitness, 2.0396175));
        QVERIFY(Near(s.Weeks[1].Fatigue, 5.6493405));
        QVERIFY(Near(s.Weeks[1].Form(), 2.0396175 - 5.6493405));
        // The empty week: no time, no load, no monotony, and a week more of decay.
        const TSeasonWeek& empty = s.Weeks[2];
        QCOMPARE(empty.MovingMs, 0);
        QCOMPARE(empty.Load, 0.0);
        QVERIFY(!empty.Monotony && !empty.Strain);
        QVERIFY(Near(empty.Fitness, 2.0396175 * std::exp(-7.0 / 42)));
        QVERIFY(Near(empty.Fatigue, 5.6493405 * std::exp(-1.0)));
        // Three weeks of days, and the one month they touch first, then the next.
        const std::vector<TSeasonMonth> months = MonthsOf(s);
        QCOMPARE(months.size(), std::size_t(2));
        QCOMPARE(months[0].Start, QDate(2026, 2, 1));
        QCOMPARE(months[0].Load, 0.0);
        QCOMPARE(months[1].Load, 100.0);
        QCOMPARE(months[1].BandMs[sessions::BandZone2], 25 * Minute);
    }

    void Monotony_AndStrain_OfAWeek() {
        // 60, 60, 60 and four days of rest: mean 180/7, standard deviation of the seven
        // days 29.69; monotony 0.866, strain 180 x 0.866.
        std::vector<TStoredSession> stored;
        for (int d = 0; d < 3; ++d)
            stored.push_back(OnDay(QDate(2026, 3, 2).addDays(d), {{130, 30}})); // 30 x 2
        const TSeason s =
            SeasonOf({}, {Setting(QDate(2026, 1, 1), 200)}, stored, Range(QDate(2026, 3, 2), 1));
        QCOMPARE(s.Weeks[0].Load, 180.0);
        QVERIFY(Near(*s.Weeks[0].Monotony, 0.8660254));
        QVERIFY(Near(*s.Weeks[0].Strain, 155.8845727));

        // The same load every day: no spread, no monotony figure rather than infinity.
        std::vector<TStoredSession> daily;
        for (int d = 0; d < 7; ++d)
            daily.push_back(OnDay(QDate(2026, 3, 2).addDays(d), {{130, 30}}));
        const TSeason flat =
            SeasonOf({}, {Setting(QDate(2026, 1, 1), 200)}, daily, Range(QDate(2026, 3, 2), 1));
        QVERIFY(!flat.Weeks[0].Monotony);
    }

    void Warning_WhenSevenDayLoadRisesOverTheFortyTwoDay() {
        // Eight weeks of 50 a day, then a week of 150 a day.
        std::vector<TStoredSession> stored;
        const QDate first(2026, 1, 5);
        for (int d = 0; d < 63; ++d)
            stored.push_back(OnDay(first.addDays(d), {{130, d < 56 ? 25 : 75}}));
        const TSeason s =
            SeasonOf({}, {Setting(QDate(2026, 1, 1), 200)}, stored, Range(first.addDays(62), 9));
        QCOMPARE(s.Weeks.size(), std::size_t(9));
        // Steady weeks never warn, the first ones (with a 7-day load far above the building
        // 42-day one) neither.
        QVERIFY(s.Weeks[0].Fatigue > 2 * s.Weeks[0].Fitness);
        for (int w = 0; w < 8; ++w) {
            QVERIFY2(!s.Weeks[std::size_t(w)].Warning, qPrintable(QString::number(w)));
            QVERIFY(std::abs(s.Weeks[std::size_t(w)].Rise) < 1e-9);
        }
        // On Sunday of the hard week: 150 a day over (35 x 50 + 7 x 150) / 42 = 66.7.
        QVERIFY(s.Weeks[8].Warning);
        QVERIFY(Near(s.Weeks[8].Rise, 1.25));
        // A stated share above the rise: no warning.
        TSeasonOptions lenient = Range(first.addDays(62), 9);
        lenient.WarnRise = s.Weeks[8].Rise + 0.01;
        QVERIFY(!SeasonOf({}, {Setting(QDate(2026, 1, 1), 200)}, stored, lenient).Weeks[8].Warning);
    }

    void Distribution_data() {
        QTest::addColumn<int>("z1");
        QTest::addColumn<int>("z2");
        QTest::addColumn<int>("z3");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("leading");
        QTest::newRow("polarised") << 80 << 5 << 15 << int(TDistributionKind::Polarised) << 1;
        QTest::newRow("pyramidal") << 70 << 20 << 10 << int(TDistributionKind::Pyramidal) << 1;
        QTest::newRow("threshold") << 30 << 50 << 20 << int(TDistributionKind::Threshold) << 2;
        QTest::newRow("zone 3 leads") << 20 << 30 << 50 << int(TDistributionKind::Other) << 3;
        QTest::newRow("1 and 3 equal") << 40 << 20 << 40 << int(TDistributionKind::Other) << 0;
        QTest::newRow("2 equal 3") << 60 << 20 << 20 << int(TDistributionKind::Other) << 1;
        QTest::newRow("empty") << 0 << 0 << 0 << int(TDistributionKind::None) << 0;
    }
    void Distribution() {
        QFETCH(int, z1);
        QFETCH(int, z2);
        QFETCH(int, z3);
        QFETCH(int, kind);
        QFETCH(int, leading);
        TBandMs b{};
        b[sessions::BandZone1] = z1 * Minute;
        b[sessions::BandZone2] = z2 * Minute;
        b[sessions::BandZone3] = z3 * Minute;
        b[sessions::BandBelow] = 500 * Minute; // other bands do not count
        const TDistribution d = DistributionOf(b);
        QCOMPARE(int(d.Kind), kind);
        QCOMPARE(d.Leading, leading);
        QVERIFY(!DistributionText(d).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TTestSeason)
#include "test_season.moc"
