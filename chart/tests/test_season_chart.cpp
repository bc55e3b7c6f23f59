// SPDX-License-Identifier: GPL-3.0-or-later
// The season chart painted into an image: bars stacked in proportion, each band in its
// colour and still apart in grey, an empty week left white, daily loads, the selected week
// framed, and the pointer's week found from the layout.
#include "chart/SeasonChart.h"
#include "chart/SessionChart.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <set>

using namespace chart;
using namespace sessions;

namespace {

constexpr std::int64_t Hour = 3600000;

TSeasonChartModel Model() {
    TSeasonChartModel m;
    for (int w = 0; w < 6; ++w) {
        TSeasonChartWeek week;
        week.Label = QStringLiteral("KW %1").arg(10 + w);
        m.Weeks.push_back(week);
        for (int d = 0; d < 7; ++d)
            m.Days.push_back({});
    }
    m.Weeks[1].BandMs[BandZone1] = 2 * Hour;
    m.Weeks[1].BandMs[BandZone2] = 1 * Hour;
    m.Weeks[2].BandMs[BandNoHeartRate] = 1 * Hour;
    m.Weeks[2].BandMs[BandBelow] = 1 * Hour;
    m.Weeks[3].BandMs[BandZone3] = 3 * Hour;
    m.Weeks[3].Warning = true;
    m.Weeks[4].BandMs[BandGap12] = 2 * Hour;
    m.Weeks[4].BandMs[BandAbove] = 1 * Hour;
    m.Weeks[4].BandMs[BandGap23] = 1 * Hour;
    m.Days[9].Load = 120; // Wednesday of the second week
    for (std::size_t d = 7; d < m.Days.size(); ++d) {
        m.Days[d].Fitness = 20 + double(d);
        m.Days[d].Fatigue = 40;
    }
    return m;
}

QImage Paint(const TSeasonChartModel& m, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    PaintSeasonChart(p, QSizeF(size), m, SeasonChartFont());
    return image;
}

QRect Inner(const QRectF& r) {
    return r.toAlignedRect().adjusted(2, 2, -2, -2);
}

// Grey values of a region: their mean and the share of pixels darker than the region's
// lightest by a third, which is what a hatching adds.
std::pair<double, double> GreySignature(const QImage& image, const QRect& r) {
    double sum = 0;
    int lightest = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            sum += g;
            dark += g < lightest * 2 / 3 ? 1 : 0;
            ++n;
        }
    return {sum / n, double(dark) / n};
}

} // namespace

class TTestSeasonChart : public QObject {
    Q_OBJECT
private slots:
    void Layout_BarsInProportion_AndWeekUnderPointer() {
        const TSeasonChartModel m = Model();
        const TSeasonChartGeometry g = LayoutSeasonChart(m, QSizeF(900, 520), SeasonChartFont());
        QCOMPARE(g.Slots.size(), std::size_t(6));
        QVERIFY(g.Bars[0].empty());
        QCOMPARE(g.Bars[1].size(), std::size_t(2));
        const TSeasonSegment& z1 = g.Bars[1][0];
        const TSeasonSegment& z2 = g.Bars[1][1];
        QCOMPARE(z1.Band, BandZone1);
        QCOMPARE(z2.Band, BandZone2);
        QVERIFY(qAbs(z1.Rect.height() - 2 * z2.Rect.height()) < 0.01);
        QVERIFY(qAbs(z1.Rect.bottom() - g.HoursY(0)) < 0.01);
        QVERIFY(qAbs(z2.Rect.bottom() - z1.Rect.top()) < 0.01);
        // The tallest week (3 h) fits under the axis' top.
        QVERIFY(g.HoursMax >= 3);
        QVERIFY(g.Bars[3][0].Rect.top() >= g.WeekPlot.top() - 0.01);
        // The load plot lies below the bars, and everything within the size.
        QVERIFY(g.LoadPlot.top() > g.WeekPlot.bottom());
        QVERIFY(QRectF(0, 0, 900, 520).contains(g.LoadPlot));
        for (const TSeasonLabel& l : g.WeekLabels)
            QVERIFY(QRectF(0, 0, 900, 520).contains(l.Rect));
        for (std::size_t i = 0; i < g.Slots.size(); ++i)
            QCOMPARE(g.WeekAt(g.Slots[i].center()), int(i));
        QCOMPARE(g.WeekAt(QPointF(1, 1)), -1);
        // Many weeks in little room: labels thin out rather than overlap.
        TSeasonChartModel many;
        for (int w = 0; w < 104; ++w)
            many.Weeks.push_back({QStringLiteral("KW %1").arg(w % 52 + 1), {}, false});
        const TSeasonChartGeometry tight =
            LayoutSeasonChart(many, QSizeF(600, 300), SeasonChartFont());
        QVERIFY(tight.WeekLabels.size() < 104 && !tight.WeekLabels.empty());
        for (std::size_t i = 1; i < tight.WeekLabels.size(); ++i)
            QVERIFY(tight.WeekLabels[i].Rect.left() > tight.WeekLabels[i - 1].Rect.right());
    }

    void Paint_ColoursHatchingAndMarks() {
        TSeasonChartModel m = Model();
        m.Selected = 5;
        const QSize size(900, 520);
        const QImage image = Paint(m, size);
        const TSeasonChartGeometry g = LayoutSeasonChart(m, QSizeF(size), SeasonChartFont());
        // Zone 1 is its plain colour; the empty week stays white.
        const QRect z1 = Inner(g.Bars[1][0].Rect);
        QCOMPARE(QColor(image.pixel(z1.center())), BandColour(BandZone1));
        const QRectF emptySlot = g.Slots[0];
        const QRect emptyBar(int(emptySlot.center().x()) - 3, int(g.HoursY(2)), 6,
                             int(g.HoursY(0) - g.HoursY(2)) - 2);
        for (int y = emptyBar.top(); y < emptyBar.bottom(); ++y) {
            // White, but for the light grid lines.
            const QColor c(image.pixel(emptyBar.center().x(), y));
            QVERIFY2(c == QColor(Qt::white) || c == QColor(0xE0, 0xE0, 0xE0), qPrintable(c.name()));
        }
        // Every band tells itself apart from every other in grey alone (the gaps from each
        // other by their place).
        std::vector<std::pair<TBand, std::pair<double, double>>> signatures;
        for (const auto& bar : g.Bars)
            for (const TSeasonSegment& s : bar)
                signatures.push_back({s.Band, GreySignature(image, Inner(s.Rect))});
        QCOMPARE(signatures.size(), std::size_t(8));
        const auto gap = [](TBand b) { return b == BandGap12 || b == BandGap23; };
        for (std::size_t i = 0; i < signatures.size(); ++i)
            for (std::size_t j = i + 1; j < signatures.size(); ++j) {
                if (gap(signatures[i].first) && gap(signatures[j].first))
                    continue; // the two gaps are one kind of time
                const auto [a, b] = std::pair{signatures[i].second, signatures[j].second};
                QVERIFY2(
                    qAbs(a.first - b.first) > 4 || qAbs(a.second - b.second) > 0.05,
                    qPrintable(QStringLiteral("%1 und %2")
                                   .arg(QString::fromStdString(BandLabel(signatures[i].first)),
                                        QString::fromStdString(BandLabel(signatures[j].first)))));
            }
        // The day's load is a bar in the load plot; the selected week is framed; the
        // warned week has its mark above the bar.
        const double x = g.DayX(9);
        QCOMPARE(QColor(image.pixel(int(x), int(g.LoadY(60)))), QColor(0x9A, 0xA4, 0xB0));
        const QRectF sel = g.Slots[5];
        QVERIFY(QColor(image.pixel(int(sel.center().x()), qRound(sel.top() + 1))) !=
                QColor(Qt::white));
        const QPointF warn(g.Slots[3].center().x(), g.WeekPlot.top() - 5);
        QVERIFY(qGray(image.pixel(warn.toPoint())) < 80);
        QVERIFY(qGray(image.pixel(
                    QPointF(g.Slots[2].center().x(), g.WeekPlot.top() - 5).toPoint())) > 200);
    }

    void Paint_EmptyModel_NoCrash() {
        const QImage image = Paint({}, QSize(300, 200));
        QCOMPARE(QColor(image.pixel(150, 150)), QColor(Qt::white));
        Paint(Model(), QSize(40, 30)); // a tiny chart lays out without failing
    }
};

QTEST_MAIN(TTestSeasonChart)
#include "test_season_chart.moc"
