// SPDX-License-Identifier: GPL-3.0-or-later
#include "zones/Zones.h"

#include <QTest>
#include <cfenv>
#include <cmath>
#include <limits>

using namespace zones;

Q_DECLARE_METATYPE(zones::TZoneBounds)

namespace {
// Builds bounds in field order, zone 1 low first.
TZoneBounds B(int a, int b, int c, int d, int e, int f) {
    return TZoneBounds{a, b, c, d, e, f};
}

// True when long double really computes with a 64-bit significand here (valgrind, for one,
// emulates it with double precision).
bool HaveExtendedPrecision() {
    // Checks both the declared significand width and, at run time, that 1 + epsilon differs from
    // 1. volatile keeps the sum from being folded at compile time.
    if (std::numeric_limits<long double>::digits != 64)
        return false;
    volatile long double one = 1.0L;
    volatile long double tiny = std::numeric_limits<long double>::epsilon();
    return one + tiny != one;
}

// Comparing this text shows all six bounds in a failure message.
QString Show(const TZoneBounds& z) {
    return QStringLiteral("%1-%2, %3-%4, %5-%6")
        .arg(z.Zone1Low)
        .arg(z.Zone1High)
        .arg(z.Zone2Low)
        .arg(z.Zone2High)
        .arg(z.Zone3Low)
        .arg(z.Zone3High);
}

// The way the original desktop program evaluated a centre: left to right in x87 extended
// precision with the decimal constants held as extended values, the level factor as a
// double, the product stored as a double and then rounded half to even.
double ExtendedCentre(int hfmax, int level, int gender, int zone) {
    // Reference centre computed left to right in long double. The level factor is a double, the
    // last factor of 1.0 is the running factor, and the product is narrowed to double before the
    // caller rounds it.
    static const long double k[] = {1.0L, 1.1L, 1.2L};
    static const long double w[] = {1.1L, 1.06L, 1.03L};
    const double f = 1.0 + level / 100.0;
    long double c = static_cast<long double>(hfmax) * 0.7L;
    c = c * static_cast<long double>(f);
    c = c * k[zone];
    c = c * (gender == GenderFemale ? w[zone] : 1.0L);
    c = c * 1.0L;
    return static_cast<double>(c);
}
} // namespace

class TestZones : public QObject {
    Q_OBJECT
private slots:
    void ComputeZones_Examples_data() {
        QTest::addColumn<int>("hfmax");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("gender");
        QTest::addColumn<TZoneBounds>("expected");
        // For 190 at level 3, men: centres 137, 151 and 164, each ±5.
        QTest::newRow("190 L3 men") << 190 << 3 << 0 << B(132, 142, 146, 156, 159, 169);
        // The capped highs make women's zones touch: zone 1 ends at 155 where zone 2 starts.
        QTest::newRow("190 L3 women touch") << 190 << 3 << 1 << B(146, 155, 155, 164, 164, 174);
        QTest::newRow("190 L0 men") << 190 << 0 << 0 << B(128, 138, 141, 151, 155, 165);
        QTest::newRow("190 L6 men") << 190 << 6 << 0 << B(136, 146, 150, 160, 164, 174);
        QTest::newRow("190 L0 women") << 190 << 0 << 1 << B(141, 150, 150, 159, 159, 169);
        QTest::newRow("190 L6 women") << 190 << 6 << 1 << B(150, 159, 159, 169, 169, 179);
        QTest::newRow("180 L3 men") << 180 << 3 << 0 << B(125, 135, 138, 148, 151, 161);
        QTest::newRow("190 L4 men") << 190 << 4 << 0 << B(133, 143, 147, 157, 161, 171);
        // 195 × 0.7 = 136.5 rounds to the even 136, giving zone 1 as 131...141.
        QTest::newRow("195 L0 men half down") << 195 << 0 << 0 << B(131, 141, 145, 155, 159, 169);
        // 45 × 0.7 = 31.5 becomes 32. Zone 1 is cut at zone 2's low of 30 and zone 3 at 45 − 10 =
        // 35.
        QTest::newRow("45 L0 men half up") << 45 << 0 << 0 << B(27, 30, 30, 33, 33, 35);
        QTest::newRow("250 L0 men") << 250 << 0 << 0 << B(170, 180, 187, 197, 205, 215);
        QTest::newRow("250 L0 women") << 250 << 0 << 1 << B(187, 197, 199, 209, 211, 221);
        QTest::newRow("250 L5 men") << 250 << 5 << 0 << B(179, 189, 197, 207, 215, 225);
        QTest::newRow("250 L6 men") << 250 << 6 << 0 << B(181, 191, 199, 209, 218, 228);
        // Zone 3's top is cut to 100 − 10 = 90.
        QTest::newRow("100 L3 men top cut") << 100 << 3 << 0 << B(67, 74, 74, 82, 82, 90);
        QTest::newRow("170 L6 women top cut") << 170 << 6 << 1 << B(134, 142, 142, 151, 151, 160);
        // Zone 3's high (10 − 10 = 0) falls below its low of 4, and the bounds stay inverted.
        QTest::newRow("10 L3 men zone 3 inverted") << 10 << 3 << 0 << B(2, 3, 3, 4, 4, 0);
        QTest::newRow("0 L3 men") << 0 << 3 << 0 << B(-5, -5, -5, -5, -5, -10);
        QTest::newRow("0 L6 women") << 0 << 6 << 1 << B(-5, -5, -5, -5, -5, -10);
        QTest::newRow("999 L0 men") << 999 << 0 << 0 << B(694, 704, 764, 774, 834, 844);
        QTest::newRow("999 L6 women") << 999 << 6 << 1 << B(810, 820, 859, 869, 911, 921);
        // All centres are negative. Zone 3's low, −88, caps every bound below it, and its high is
        // −99 − 10 = −109.
        QTest::newRow("-99 L0 men") << -99 << 0 << 0 << B(-88, -88, -88, -88, -88, -109);
    }
    void ComputeZones_Examples() {
        QFETCH(int, hfmax);
        QFETCH(int, level);
        QFETCH(int, gender);
        QFETCH(TZoneBounds, expected);
        QCOMPARE(Show(ComputeZones(hfmax, level, gender, SportRunning)), Show(expected));
    }

    void ZoneCentre_HalvesGoToEven_data() {
        QTest::addColumn<int>("hfmax");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("zone");
        QTest::addColumn<int>("centre");
        // Each row's exact centre ends in .5. 195 × 0.7 = 136.5 goes to 136, while 15 × 0.7 = 10.5
        // goes to 10 where rounding away from zero would give 11.
        QTest::newRow("136.5") << 195 << 0 << 0 << 0 << 136;
        QTest::newRow("31.5") << 45 << 0 << 0 << 0 << 32;
        // Negative halves also go to the even neighbour: −31.5 to −32 and −10.5 to −10.
        QTest::newRow("-31.5") << -45 << 0 << 0 << 0 << -32;
        QTest::newRow("-10.5") << -15 << 0 << 0 << 0 << -10;
        QTest::newRow("10.5 (away from zero gives 11)") << 15 << 0 << 0 << 0 << 10;
        QTest::newRow("150.5 (215 L0)") << 215 << 0 << 0 << 0 << 150;
        QTest::newRow("192.5 men zone 2") << 250 << 0 << 0 << 1 << 192;
        // 250 × 0.7 × 1.1 = 192.5 for both, since women's zone 1 and men's zone 2 share the factor
        // 1.1.
        QTest::newRow("192.5 women zone 1") << 250 << 0 << 1 << 0 << 192;
        QTest::newRow("220.5") << 250 << 5 << 0 << 2 << 220;
        QTest::newRow("185.5") << 250 << 6 << 0 << 0 << 186;
        QTest::newRow("59.5 (85 L0)") << 85 << 0 << 0 << 0 << 60;
        QTest::newRow("115.5 (165 L0)") << 165 << 0 << 0 << 0 << 116;
    }
    void ZoneCentre_HalvesGoToEven() {
        QFETCH(int, hfmax);
        QFETCH(int, level);
        QFETCH(int, gender);
        QFETCH(int, zone);
        QFETCH(int, centre);
        QCOMPARE(ZoneCentre(hfmax, level, gender, SportRunning, zone), centre);
    }

    // Over the whole admitted domain the exact centres agree with the extended-precision
    // evaluation of the original program, and the zones keep their invariants.
    void WholeDomain_AgreesWithExtendedPrecisionAndKeepsInvariants() {
        const bool haveExtended = HaveExtendedPrecision();
        // nearbyint follows the current rounding mode. Only round-to-nearest sends halves to even
        // as ZoneCentre does.
        QVERIFY(std::fegetround() == FE_TONEAREST);
        // Covers 1099 maxima × 7 levels × 2 genders = 15386 input sets.
        for (int hf = -99; hf <= 999; ++hf)
            for (int level = LevelMin; level <= LevelMax; ++level)
                for (int gender = 0; gender <= 1; ++gender) {
                    std::int32_t c[3];
                    for (int zone = 0; zone < 3; ++zone) {
                        c[zone] = ZoneCentre(hf, level, gender, SportRunning, zone);
                        // The exact-arithmetic comparison runs only with a true 64-bit
                        // significand. The invariants below are checked either way.
                        if (haveExtended) {
                            const double ref =
                                std::nearbyint(ExtendedCentre(hf, level, gender, zone));
                            if (ref != c[zone])
                                QFAIL(qPrintable(
                                    QStringLiteral("hf %1 level %2 gender %3 zone %4: %5 vs %6")
                                        .arg(hf)
                                        .arg(level)
                                        .arg(gender)
                                        .arg(zone)
                                        .arg(c[zone])
                                        .arg(ref)));
                        }
                    }
                    // A woman's zone 1 centre equals a man's zone 2 centre, since 1.0 × 1.1 = 1.1
                    // × 1.0.
                    if (gender == GenderFemale)
                        QCOMPARE(c[0], ZoneCentre(hf, level, GenderMale, SportRunning, 1));
                    const TZoneBounds z = ComputeZones(hf, level, gender, SportRunning);
                    // Zone 3's low is never capped, so it is always its centre − 5. Every high is
                    // capped by the zone above or by HFmax − 10, and the lows rise from zone 1 to
                    // zone 3.
                    QVERIFY(z.Zone3Low == c[2] - 5);
                    QVERIFY(z.Zone3High <= hf - 10 && z.Zone3High <= c[2] + 5);
                    QVERIFY(z.Zone2High <= z.Zone3Low && z.Zone1High <= z.Zone2Low);
                    QVERIFY(z.Zone1Low <= z.Zone1High && z.Zone2Low <= z.Zone2High);
                    QVERIFY(z.Zone1Low <= z.Zone2Low && z.Zone2Low <= z.Zone3Low);
                }
        // The skip comes after the loop so the invariants still run; the test is reported as
        // skipped.
        if (!haveExtended)
            QSKIP("no 64-bit-significand long double here; invariants checked only");
    }

    void ComputeZones_ExtremeHFmax_Saturates() {
        // At the smallest int32, HFmax − 10 lies below the range and saturates to the minimum.
        const TZoneBounds lo = ComputeZones(std::numeric_limits<std::int32_t>::min(), 0, 0, 0);
        QCOMPARE(lo.Zone3High, std::numeric_limits<std::int32_t>::min());
        QVERIFY(lo.Zone3Low < 0);
        // At the largest int32 with the biggest factors, all bounds stay positive and unwrapped.
        const TZoneBounds hi = ComputeZones(std::numeric_limits<std::int32_t>::max(), 6, 1, 0);
        QVERIFY(hi.Zone3High > 0 && hi.Zone1Low > 0);
    }

    void ComputeZones_InputsOutsideLists_Throw() {
        // Level 7, level −1, gender 2 and sport 1 each lie outside their lists.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ComputeZones(190, 7, 0, 0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ComputeZones(190, -1, 0, 0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ComputeZones(190, 3, 2, 0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ComputeZones(190, 3, 0, 1));
    }

    void ZoneRangeText_Forms() {
        QCOMPARE(ZoneRangeText(132, 142), std::string("132-142 s/min"));
        QCOMPARE(ZoneRangeText(-5, -10), std::string("-5--10 s/min"));
        QCOMPARE(ZoneRangeText(0, 7), std::string("0-7 s/min"));
        QCOMPARE(ZoneRangeText(std::numeric_limits<std::int32_t>::min(), 1),
                 std::string("-2147483648-1 s/min"));
    }

    void EstimateHFmax_Examples_data() {
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("hfmax");
        QTest::newRow("0") << 0 << 220;
        QTest::newRow("5") << 5 << 215;
        QTest::newRow("18 first rule") << 18 << 202;
        QTest::newRow("19 second rule") << 19 << 195;
        QTest::newRow("25 half to even") << 25 << 190;
        QTest::newRow("30 default") << 30 << 187;
        QTest::newRow("35") << 35 << 184;
        QTest::newRow("45") << 45 << 176;
        QTest::newRow("55") << 55 << 170;
        QTest::newRow("65") << 65 << 162;
        QTest::newRow("75") << 75 << 156;
        QTest::newRow("85") << 85 << 148;
        QTest::newRow("95") << 95 << 142;
        QTest::newRow("99") << 99 << 139;
        QTest::newRow("negative age") << -5 << 225;
        // 2080 − 7 × 2147483647 = −15032383449. Divided by 10 that is −1503238344.9, which rounds
        // to −1503238345. The tiny age takes the first rule: 220 + 2147483648 exceeds int32 and
        // saturates to the maximum.
        QTest::newRow("huge age saturates") << std::numeric_limits<int>::max() << -1503238345;
        QTest::newRow("tiny age saturates")
            << std::numeric_limits<int>::min() << std::numeric_limits<int>::max();
    }
    void EstimateHFmax_Examples() {
        QFETCH(int, age);
        QFETCH(int, hfmax);
        QCOMPARE(EstimateHFmax(age), hfmax);
    }

    void EstimateHFmax_AgreesWithExtendedPrecision() {
        if (!HaveExtendedPrecision())
            QSKIP("no 64-bit-significand long double here");
        // Checks every age from 19 to 999 against the long-double formula rounded to nearest.
        for (int a = 19; a <= 999; ++a)
            QCOMPARE(EstimateHFmax(a),
                     static_cast<int>(std::nearbyint(208.0L - 0.7L * static_cast<long double>(a))));
    }
};

QTEST_APPLESS_MAIN(TestZones)
#include "test_zones.moc"
