// SPDX-License-Identifier: GPL-3.0-or-later
// The session chart's geometry without drawing: zone bands at their heights (gaps left
// clear), whole axis labels that never overlap at any size, and the rows of the bars.
#include "SessionChart.h"

#include <QFontMetricsF>
#include <QTest>

using namespace chart;

namespace {

// Forty minutes climbing from 100 to 180 s/min, with a five-minute pause in the middle.
sessions::TZoneTime Session(const zones::TZoneBounds& z) {
    sessions::TZoneTimer timer(z);
    std::int64_t t = 0;
    for (int s = 0; s < 2400; ++s, t += 1000) {
        if (s == 1200)
            t += 300000;
        timer.Sample({t, 100 + s * 80 / 2400});
    }
    return timer.Result();
}

} // namespace

class TestSessionChart : public QObject {
    Q_OBJECT
private slots:
    void Bands_AtTheirZonesHeights_data() {
        QTest::addColumn<int>("hfmax");
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("level");
        QTest::newRow("men 190, level 3 (gaps)") << 190 << 0 << 3;
        QTest::newRow("women 190, level 3 (touching)") << 190 << 1 << 3;
        QTest::newRow("men 220, level 6") << 220 << 0 << 6;
        QTest::newRow("men 120, level 0") << 120 << 0 << 0;
        QTest::newRow("men 0 (below any heart rate)") << 0 << 0 << 3;
    }
    void Bands_AtTheirZonesHeights() {
        QFETCH(int, hfmax);
        QFETCH(int, gender);
        QFETCH(int, level);
        const zones::TZoneBounds z = zones::ComputeZones(hfmax, level, gender, 0);
        const sessions::TZoneTime t = Session(z);
        const TSessionChartGeometry g =
            LayoutSessionChart(t, z, QSizeF(800, 400), SessionChartFont(12));
        QCOMPARE(g.Bands.size(), std::size_t(3));
        for (int zone = 0; zone < 3; ++zone) {
            const QRectF r = g.Bands[std::size_t(zone)].Rect;
            const double low = std::clamp<double>(z.Low(zone), g.RateLow, g.RateHigh);
            const double high = std::clamp<double>(z.High(zone), g.RateLow, g.RateHigh);
            QCOMPARE(r.left(), g.Plot.left());
            QCOMPARE(r.right(), g.Plot.right());
            QVERIFY(std::abs(r.top() - g.Y(std::max(low, high))) < 1e-9);
            QVERIFY(std::abs(r.bottom() - g.Y(std::min(low, high))) < 1e-9);
            QVERIFY(r.top() >= g.Plot.top() - 1e-9 && r.bottom() <= g.Plot.bottom() + 1e-9);
        }
        // Zone 3 above zone 1; a band and the next one share at most their edge, so a gap
        // between zones stays clear.
        for (int zone = 0; zone < 2; ++zone)
            QVERIFY(g.Bands[std::size_t(zone)].Rect.top() >=
                    g.Bands[std::size_t(zone) + 1].Rect.bottom() - 1e-9);
        if (hfmax == 190 && gender == 0) {
            QVERIFY(g.Bands[0].Rect.top() - g.Bands[1].Rect.bottom() > 10); // 142 .. 146
            QCOMPARE(g.Y(132), g.Bands[0].Rect.bottom());
        }
        // The whole curve fits the rate axis.
        for (const sessions::TCurvePoint& p : t.Curve)
            if (p.HeartRate != sessions::NoHeartRate)
                QVERIFY(p.HeartRate >= g.RateLow && p.HeartRate <= g.RateHigh);
    }

    void Labels_WholeApartAndInside_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("minutes");
        QTest::newRow("240x140, 40 min") << QSizeF(240, 140) << 40;
        QTest::newRow("400x240, 40 min") << QSizeF(400, 240) << 40;
        QTest::newRow("640x320, 10 h") << QSizeF(640, 320) << 600;
        QTest::newRow("900x469 page, 40 min") << QSizeF(900, 469) << 40;
        QTest::newRow("1280x720, 3 min") << QSizeF(1280, 720) << 3;
        QTest::newRow("1920x1080, 10 h") << QSizeF(1920, 1080) << 600;
    }
    void Labels_WholeApartAndInside() {
        QFETCH(QSizeF, size);
        QFETCH(int, minutes);
        const zones::TZoneBounds z = zones::ComputeZones(190, 3, 0, 0);
        sessions::TZoneTimer timer(z);
        for (int s = 0; s <= minutes * 60; s += 5)
            timer.Sample({std::int64_t(s) * 1000, 120 + s % 50});
        const sessions::TZoneTime t = timer.Result();
        const QFont font = SessionChartFont(12);
        const TSessionChartGeometry g = LayoutSessionChart(t, z, size, font);
        const QRectF all(QPointF(0, 0), size);
        const QFontMetricsF metrics(font);
        for (const auto* labels : {&g.TimeLabels, &g.RateLabels}) {
            QVERIFY2(labels->size() >= 2, "an axis needs at least two labels");
            for (std::size_t i = 0; i < labels->size(); ++i) {
                const TAxisLabel& l = (*labels)[i];
                bool whole = false;
                QCOMPARE(l.Text.toLongLong(&whole), std::llround(l.Value));
                QVERIFY(whole);
                QVERIFY2(all.contains(l.Rect), qPrintable(l.Text));
                // The text's own width fits its rectangle: nothing is cut.
                QVERIFY(metrics.horizontalAdvance(l.Text) <= l.Rect.width() + 1e-6);
                for (std::size_t j = i + 1; j < labels->size(); ++j)
                    QVERIFY2(!l.Rect.intersects((*labels)[j].Rect),
                             qPrintable(l.Text + u'/' + (*labels)[j].Text));
                for (const QRectF& title : {g.TimeTitleRect, g.RateTitleRect})
                    QVERIFY2(!l.Rect.intersects(title), qPrintable(l.Text));
            }
        }
        QVERIFY(!g.TimeTitleRect.intersects(g.RateTitleRect));
        QVERIFY(all.contains(g.TimeTitleRect));
        // The time axis reaches the session's end.
        QVERIFY(g.Minutes >= minutes);
    }

    void AxisStep_SmallestThatFits() {
        QCOMPARE(AxisStep(40, 800, 30, true), 2.0);   // 20 px a minute: every other one
        QCOMPARE(AxisStep(600, 600, 40, true), 60.0); // 1 px a minute: hours
        QCOMPARE(AxisStep(100, 300, 20, false), 10.0);
        QCOMPARE(AxisStep(0, 300, 20, false), 1.0);
    }

    // A session counted once and again for other zones gives what counting afresh gives.
    void WithZones_EqualsCountingAfresh() {
        const zones::TZoneBounds a = zones::ComputeZones(190, 3, 0, 0);
        const zones::TZoneBounds b = zones::ComputeZones(175, 5, 1, 0);
        const sessions::TZoneTime recounted = sessions::WithZones(Session(a), b);
        const sessions::TZoneTime fresh = Session(b);
        QVERIFY(recounted.BandMs == fresh.BandMs);
        QVERIFY(recounted.ShareTenths == fresh.ShareTenths);
        QCOMPARE(recounted.MovingMs, fresh.MovingMs);
    }

    void BandRows_GapsOnlyWhereZonesLeaveOne() {
        const zones::TZoneBounds men = zones::ComputeZones(190, 3, 0, 0);
        const zones::TZoneBounds women = zones::ComputeZones(190, 3, 1, 0);
        QCOMPARE(BandRows(Session(men), men).size(), std::size_t(7));
        const std::vector<TBandRow> rows = BandRows(Session(women), women);
        QCOMPARE(rows.size(), std::size_t(5)); // touching zones: no gaps
        QCOMPARE(rows[1].Label, QStringLiteral("Zone 1 (146-155 s/min)"));
        QVERIFY(BandSummary(rows).startsWith(QStringLiteral("unter Zone 1: ")));
    }
};

QTEST_MAIN(TestSessionChart)
#include "test_session_chart.moc"
