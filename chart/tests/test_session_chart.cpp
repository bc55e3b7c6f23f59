// SPDX-License-Identifier: GPL-3.0-or-later
// The session chart's geometry without drawing: zone bands at their heights (gaps left
// clear), whole axis labels that never overlap at any size, and the rows of the bars.
#include "chart/SessionChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QTest>
#include <algorithm>
#include <map>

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

// Ten hours at 1 Hz wavering by ten beats within a minute, over a slow climb: many points
// to every pixel column, and steep steps between them.
sessions::TZoneTime Wavering(const zones::TZoneBounds& z) {
    sessions::TZoneTimer timer(z);
    for (int s = 0; s < 36000; ++s)
        timer.Sample({std::int64_t(s) * 1000,
                      110 + s / 600 + int(10 * std::sin(s / 9.0)) + (s / 1800 % 2) * 15});
    return timer.Result();
}

// The chart painted straight into pixels, and as recorded vector drawing replayed into the
// same pixels (which strokes the curve as segments).
std::pair<QImage, QImage> PixelsAndVectors(const sessions::TZoneTime& t,
                                           const zones::TZoneBounds& z, QSize size, double ratio) {
    const auto image = [&] {
        QImage i(size * ratio, QImage::Format_RGB32);
        i.setDevicePixelRatio(ratio);
        i.fill(Qt::white);
        return i;
    };
    QImage pixels = image(), vectors = image();
    {
        QPainter painter(&pixels);
        PaintSessionChart(painter, QSizeF(size), t, z, SessionChartFont(12));
    }
    QPicture picture;
    {
        QPainter painter(&picture);
        PaintSessionChart(painter, QSizeF(size), t, z, SessionChartFont(12));
    }
    QPainter painter(&vectors);
    picture.play(&painter);
    return {pixels, vectors};
}

// Ten hours at 140 s/min, with a 5-second spike to 196 at 5:07:00 and a 5-second drop to
// 88 at 7:13:00 (off the grid lines): both far shorter than a point of the reduced curve.
sessions::TZoneTime SpikeAndDrop(const zones::TZoneBounds& z) {
    sessions::TZoneTimer timer(z);
    for (int s = 0; s <= 36000; ++s) {
        const int rate = s >= 18420 && s < 18425 ? 196 : s >= 25980 && s < 25985 ? 88 : 140;
        timer.Sample({std::int64_t(s) * 1000, rate});
    }
    return timer.Result();
}

} // namespace

class TestSessionChart : public QObject {
    Q_OBJECT
private slots:
    // A stretch without heart rate is shaded and named across the plot; a pause beside it
    // stays as the zones are.
    void NoHeartRate_ShadedApartFromAPause() {
        const zones::TZoneBounds z = zones::ComputeZones(190, 3, 0, 0);
        sessions::TZoneTimer timer(z);
        std::int64_t t = 0;
        const auto run = [&](int seconds, int rate) {
            for (int i = 0; i < seconds; ++i, t += 1000)
                timer.Sample({t, rate});
        };
        run(1200, 130);
        run(600, 0); // 20:00 to 30:00 without heart rate
        run(1200, 150);
        t += 600000; // 50:00 to 60:00 paused
        run(1200, 140);
        const sessions::TZoneTime time = timer.Result();
        const auto stretches = NoRateStretches(time, time.MovingMs + time.PausedMs);
        QCOMPARE(stretches.size(), std::size_t(1));
        QVERIFY(std::abs(stretches[0].first - 1200000) <= 16000);
        QVERIFY(std::abs(stretches[0].second - 1800000) <= 16000);

        const QSize size(800, 400);
        const TSessionChartGeometry g =
            LayoutSessionChart(time, z, QSizeF(size), SessionChartFont(12));
        QCOMPARE(g.NoRateSpans.size(), std::size_t(1));
        QVERIFY(!g.NoRateSpans[0].LabelRect.isEmpty());
        QImage image(size, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            PaintSessionChart(painter, QSizeF(size), time, z, SessionChartFont(12));
        }
        // A column of each, between grid lines: the stretch is the band's grey and its hatch
        // from top to foot (the grid lines crossing it aside), the pause shows its zones' tints
        // and none of either.
        const auto greyShare = [&](double minutes) {
            const int x = int(std::round(g.X(minutes)));
            int grey = 0, rows = 0;
            for (int y = int(g.Plot.top()) + 2; y < int(g.Plot.bottom()) - 2; ++y, ++rows) {
                const QColor c = image.pixelColor(x, y);
                grey += c == BandColour(sessions::BandNoHeartRate) || c == QColor(0x90, 0x90, 0x90);
            }
            return double(grey) / rows;
        };
        QVERIFY2(greyShare(27.5) > 0.9, qPrintable(QString::number(greyShare(27.5))));
        QCOMPARE(greyShare(57.5), 0.0);
    }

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
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("title");
        const QString s = QStringLiteral("Zeit (s)"), min = QStringLiteral("Zeit (min)"),
                      hmm = QStringLiteral("Zeit (h:mm)");
        QTest::newRow("240x140, 40 min") << QSizeF(240, 140) << 2400 << min;
        QTest::newRow("400x240, 40 min") << QSizeF(400, 240) << 2400 << min;
        QTest::newRow("640x320, 10 h") << QSizeF(640, 320) << 36000 << hmm;
        QTest::newRow("900x469 page, 40 min") << QSizeF(900, 469) << 2400 << min;
        QTest::newRow("1280x720, 3 min") << QSizeF(1280, 720) << 180 << min;
        QTest::newRow("1920x1080, 10 h") << QSizeF(1920, 1080) << 36000 << hmm;
        QTest::newRow("640x320, 57 s") << QSizeF(640, 320) << 57 << s;
        QTest::newRow("240x140, 57 s") << QSizeF(240, 140) << 57 << s;
        QTest::newRow("900x469 page, 90 min") << QSizeF(900, 469) << 5400 << min;
        QTest::newRow("900x469 page, 7 h") << QSizeF(900, 469) << 25200 << hmm;
        QTest::newRow("900x469 page, 24 h") << QSizeF(900, 469) << 86400 << hmm;
        QTest::newRow("240x140, 24 h") << QSizeF(240, 140) << 86400 << hmm;
    }
    void Labels_WholeApartAndInside() {
        QFETCH(QSizeF, size);
        QFETCH(int, seconds);
        QFETCH(QString, title);
        const zones::TZoneBounds z = zones::ComputeZones(190, 3, 0, 0);
        sessions::TZoneTimer timer(z);
        const int every = seconds < 600 ? 1 : 5;
        for (int s = 0; s <= seconds; s += every)
            timer.Sample({std::int64_t(s) * 1000, 120 + s % 50});
        const sessions::TZoneTime t = timer.Result();
        const QFont font = SessionChartFont(12);
        const TSessionChartGeometry g = LayoutSessionChart(t, z, size, font);
        const QRectF all(QPointF(0, 0), size);
        const QFontMetricsF metrics(font);
        // The title names the unit the labels count in.
        QCOMPARE(g.TimeTitle, title);
        QCOMPARE(TimeAxisTitle(g.TimeUnit), title);
        for (const auto* labels : {&g.TimeLabels, &g.RateLabels}) {
            QVERIFY2(labels->size() >= 2, "an axis needs at least two labels");
            for (std::size_t i = 0; i < labels->size(); ++i) {
                const TAxisLabel& l = (*labels)[i];
                if (labels == &g.RateLabels) {
                    bool whole = false;
                    QCOMPARE(l.Text.toLongLong(&whole), std::llround(l.Value));
                    QVERIFY(whole);
                } else {
                    // Whole seconds or whole minutes, written in the axis's unit.
                    const double units = g.TimeUnit == TTimeUnit::Seconds ? l.Value * 60 : l.Value;
                    QVERIFY2(std::abs(units - std::round(units)) < 1e-6, qPrintable(l.Text));
                    QCOMPARE(l.Text, TimeAxisText(l.Value, g.TimeUnit));
                }
                QVERIFY2(all.contains(l.Rect), qPrintable(l.Text));
                // The text's own width fits its rectangle: nothing is cut.
                QVERIFY(metrics.horizontalAdvance(l.Text) <= l.Rect.width() + 1e-6);
                for (std::size_t j = i + 1; j < labels->size(); ++j)
                    QVERIFY2(!l.Rect.intersects((*labels)[j].Rect),
                             qPrintable(l.Text + u'/' + (*labels)[j].Text));
                for (const QRectF& axisTitle : {g.TimeTitleRect, g.RateTitleRect})
                    QVERIFY2(!l.Rect.intersects(axisTitle), qPrintable(l.Text));
            }
        }
        // Time steps a reader expects: in h:mm a quarter, half or whole hours, never 0:50.
        if (g.TimeUnit == TTimeUnit::HoursMinutes)
            QVERIFY2(std::fmod(60, g.TimeStep) == 0 || std::fmod(g.TimeStep, 60) == 0,
                     qPrintable(QString::number(g.TimeStep)));
        // A wide chart of a short session has more than its two ends labelled.
        if (size.width() >= 600)
            QVERIFY2(g.TimeLabels.size() >= 4, qPrintable(QString::number(g.TimeLabels.size())));
        QVERIFY(!g.TimeTitleRect.intersects(g.RateTitleRect));
        QVERIFY(all.contains(g.TimeTitleRect));
        // The time axis reaches the session's end.
        QVERIFY(g.Minutes * 60 >= seconds - 1e-6);
    }

    // On a grey printer: the chart painted, turned to grey, each zone band measured where the
    // curve is not; white, zone 2, zone 1 and zone 3 step down at least 30 grey values as Qt
    // weighs grey and at least 25 as PDF readers do. The table's swatches stay 25 apart from
    // the rows beside them, either way.
    void Grey_BandsStepApart() {
        const zones::TZoneBounds z = zones::ComputeZones(190, 3, 0, 0);
        sessions::TZoneTimer timer(z);
        for (int s = 0; s < 600; ++s)
            timer.Sample({std::int64_t(s) * 1000, 60}); // below the plot's zones, out of the way
        const sessions::TZoneTime t = timer.Result();
        const QSize size(700, 400);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        {
            QPainter painter(&image);
            PaintSessionChart(painter, QSizeF(size), t, z, SessionChartFont(12));
        }
        const TSessionChartGeometry g =
            LayoutSessionChart(t, z, QSizeF(size), SessionChartFont(12));
        // Grey as a PDF reader turns colour into it for a grey page.
        const auto printerGrey = [](QRgb c) {
            return qRound(0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c));
        };
        // The most common colour in a band's middle (grid lines are thin, the curve is away).
        const auto common = [&](const QRectF& r) {
            std::map<QRgb, int> counts;
            const QRect inner = r.toAlignedRect().adjusted(4, 3, -4, -3);
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    ++counts[image.pixel(x, y)];
            return std::max_element(counts.begin(), counts.end(),
                                    [](auto a, auto b) { return a.second < b.second; })
                ->first;
        };
        std::map<sessions::TBand, QRgb> colours;
        for (const TSessionBandRect& b : g.Bands) {
            QVERIFY(b.Rect.height() > 10);
            colours[b.Band] = common(b.Rect);
        }
        const QRgb white = image.pixel(size.width() - 2, 2);
        QCOMPARE(qGray(white), 255);
        const std::vector<QRgb> steps = {white, colours[sessions::BandZone2],
                                         colours[sessions::BandZone1],
                                         colours[sessions::BandZone3]};
        for (std::size_t i = 1; i < steps.size(); ++i) {
            QVERIFY2(
                qGray(steps[i - 1]) - qGray(steps[i]) >= 30,
                qPrintable(
                    QStringLiteral("%1 then %2").arg(qGray(steps[i - 1])).arg(qGray(steps[i]))));
            QVERIFY2(printerGrey(steps[i - 1]) - printerGrey(steps[i]) >= 25,
                     qPrintable(QStringLiteral("%1 then %2")
                                    .arg(printerGrey(steps[i - 1]))
                                    .arg(printerGrey(steps[i]))));
        }
        // The swatches, in the table's order.
        const std::vector<sessions::TBand> rows = {sessions::BandBelow, sessions::BandZone1,
                                                   sessions::BandGap12, sessions::BandZone2,
                                                   sessions::BandGap23, sessions::BandZone3,
                                                   sessions::BandAbove, sessions::BandNoHeartRate};
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const QRgb a = BandColour(rows[i - 1]).rgb(), b = BandColour(rows[i]).rgb();
            QVERIFY2(std::abs(qGray(a) - qGray(b)) >= 25 &&
                         std::abs(printerGrey(a) - printerGrey(b)) >= 25,
                     qPrintable(QStringLiteral("%1/%2 beside %3/%4")
                                    .arg(qGray(a))
                                    .arg(printerGrey(a))
                                    .arg(qGray(b))
                                    .arg(printerGrey(b))));
        }
        // The two plain greys of the season chart, gaps and no heart rate, apart as well.
        const QRgb gap = BandColour(sessions::BandGap12).rgb();
        const QRgb none = BandColour(sessions::BandNoHeartRate).rgb();
        QVERIFY(std::abs(printerGrey(gap) - printerGrey(none)) >= 25);
        QCOMPARE(BandColour(sessions::BandGap23), BandColour(sessions::BandGap12));
    }

    void TimeAxis_TextsAndSteps() {
        QCOMPARE(TimeAxisText(0, TTimeUnit::HoursMinutes), QStringLiteral("0:00"));
        QCOMPARE(TimeAxisText(90, TTimeUnit::HoursMinutes), QStringLiteral("1:30"));
        QCOMPARE(TimeAxisText(1320, TTimeUnit::HoursMinutes), QStringLiteral("22:00"));
        QCOMPARE(TimeAxisText(0.75, TTimeUnit::Seconds), QStringLiteral("45"));
        QCOMPARE(TimeAxisText(40, TTimeUnit::Minutes), QStringLiteral("40"));
        QCOMPARE(TimeUnitFor(0.95), TTimeUnit::Seconds);
        QCOMPARE(TimeUnitFor(40), TTimeUnit::Minutes);
        QCOMPARE(TimeUnitFor(420), TTimeUnit::HoursMinutes);
        // 7 h on 800 px: 29 px a quarter hour, 57 a half, so labels 60 px apart go every hour.
        QCOMPARE(TimeAxisStep(420, 800, 60, TTimeUnit::HoursMinutes), 60.0);
        QCOMPARE(TimeAxisStep(420, 800, 30, TTimeUnit::HoursMinutes), 30.0);
        QCOMPARE(TimeAxisStep(1440, 800, 60, TTimeUnit::HoursMinutes), 120.0);
        QCOMPARE(TimeAxisStep(1440, 800, 70, TTimeUnit::HoursMinutes), 180.0);
        // 57 s on 600 px: ten seconds apart (a sixth of a minute).
        QCOMPARE(TimeAxisStep(57.0 / 60, 600, 60, TTimeUnit::Seconds), 10.0 / 60);
        QCOMPARE(TimeAxisStep(40, 800, 30, TTimeUnit::Minutes), 2.0);
    }

    // On a pixel device the curve is filled column by column; it must leave the ink a
    // stroked line leaves: in every column of the plot the same rows darkened (within what
    // the stroke's caps and edges add) and about as much darkness.
    void Curve_OnPixels_SameInkAsStrokedLine_data() {
        QTest::addColumn<bool>("wavering");
        QTest::addColumn<double>("ratio");
        QTest::newRow("climb with pause, 1x") << false << 1.0;
        QTest::newRow("climb with pause, 2x") << false << 2.0;
        QTest::newRow("10 h wavering, 1x") << true << 1.0;
        QTest::newRow("10 h wavering, 1.5x") << true << 1.5;
    }
    void Curve_OnPixels_SameInkAsStrokedLine() {
        QFETCH(bool, wavering);
        QFETCH(double, ratio);
        // Zones below any heart rate: no tinted bands, the curve over white and grid lines.
        const zones::TZoneBounds z = zones::ComputeZones(0, 3, 0, 0);
        const sessions::TZoneTime t = wavering ? Wavering(z) : Session(z);
        const QSize size(700, 300);
        const auto [pixels, vectors] = PixelsAndVectors(t, z, size, ratio);
        const TSessionChartGeometry g =
            LayoutSessionChart(t, z, QSizeF(size), SessionChartFont(12));
        // Device pixels inside the plot, away from its frame and the grid lines.
        const QRect plot = QRectF(g.Plot.topLeft() * ratio, g.Plot.bottomRight() * ratio)
                               .toAlignedRect()
                               .adjusted(3, 3, -3, -3);
        std::vector<bool> gridRow(std::size_t(pixels.height()), false);
        for (const TAxisLabel& l : g.RateLabels)
            for (int d = -1; d <= 2; ++d) {
                const int y = int(std::round(g.Y(l.Value)) * ratio) + d;
                if (y >= 0 && y < pixels.height())
                    gridRow[std::size_t(y)] = true;
            }
        std::vector<bool> gridColumn(std::size_t(pixels.width()), false);
        for (const TAxisLabel& l : g.TimeLabels)
            for (int d = -1; d <= 2; ++d) {
                const int x = int(std::round(g.X(l.Value)) * ratio) + d;
                if (x >= 0 && x < pixels.width())
                    gridColumn[std::size_t(x)] = true;
            }
        // Per column the first and last darkened row (none: -1), and all darkness.
        const auto ink = [](QRgb c) { return 255 - qGray(c); };
        struct TSpan {
            int Top = -1, Bottom = -1;
        };
        const auto spans = [&](const QImage& image, double& total) {
            std::vector<TSpan> result(std::size_t(image.width()));
            for (int x = plot.left(); x <= plot.right(); ++x) {
                TSpan& s = result[std::size_t(x)];
                for (int y = plot.top(); y <= plot.bottom(); ++y) {
                    // The grid's grey stays below the threshold; its lines count for no ink.
                    const int i = ink(image.pixel(x, y));
                    if (!gridRow[std::size_t(y)] && !gridColumn[std::size_t(x)])
                        total += i;
                    if (i > 60) {
                        s.Top = s.Top < 0 ? y : s.Top;
                        s.Bottom = y;
                    }
                }
            }
            return result;
        };
        double inkPixels = 0, inkVectors = 0;
        const std::vector<TSpan> p = spans(pixels, inkPixels), v = spans(vectors, inkVectors);
        // A stroke of a steep piece darkens the columns beside it too, its caps and
        // antialiased edges reach a pixel further: each column's darkened rows lie within the
        // other drawing's rows of the columns that near, give or take as much.
        const int reach = 1 + int(std::ceil(ratio));
        const auto near = [&](const std::vector<TSpan>& other, int x) {
            TSpan u;
            for (int n = std::max(0, x - reach); n <= std::min(int(other.size()) - 1, x + reach);
                 ++n) {
                const TSpan& o = other[std::size_t(n)];
                if (o.Top < 0)
                    continue;
                u.Top = u.Top < 0 ? o.Top : std::min(u.Top, o.Top);
                u.Bottom = std::max(u.Bottom, o.Bottom);
            }
            return u;
        };
        int columns = 0;
        for (int x = plot.left(); x <= plot.right(); ++x)
            for (const auto& [mine, other] : {std::pair{&p, &v}, std::pair{&v, &p}}) {
                const TSpan s = (*mine)[std::size_t(x)];
                if (s.Top < 0)
                    continue;
                ++columns;
                const TSpan u = near(*other, x);
                QVERIFY2(u.Top >= 0 && s.Top >= u.Top - reach && s.Bottom <= u.Bottom + reach,
                         qPrintable(QStringLiteral("column %1: %2-%3 beside %4-%5")
                                        .arg(x)
                                        .arg(s.Top)
                                        .arg(s.Bottom)
                                        .arg(u.Top)
                                        .arg(u.Bottom)));
            }
        QVERIFY(columns > plot.width());
        qInfo("ink of the columns against the strokes: %.3f", inkPixels / inkVectors);
        // Short strokes overlap where they meet and darken the line beyond its pen's width
        // (most where it runs flat); the columns lay the width down once.
        QVERIFY2(inkPixels / inkVectors > 0.6 && inkPixels / inkVectors < 1.15,
                 qPrintable(QString::number(inkPixels / inkVectors)));
    }

    // The curve's range band reaches a short spike's and a short drop's true height, in
    // pixels and as vectors (paper), narrow or wide.
    void SpikeAndDrop_ShowAtTheirHeight_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("800 px") << 800;
        QTest::newRow("3000 px") << 3000;
    }
    void SpikeAndDrop_ShowAtTheirHeight() {
        QFETCH(int, width);
        const zones::TZoneBounds z = zones::ComputeZones(0, 3, 0, 0);
        const sessions::TZoneTime t = SpikeAndDrop(z);
        const QSize size(width, 400);
        const TSessionChartGeometry g =
            LayoutSessionChart(t, z, QSizeF(size), SessionChartFont(12));
        QVERIFY(g.RateHigh >= 196 && g.RateLow <= 88);
        const auto [pixels, vectors] = PixelsAndVectors(t, z, size, 1.0);
        for (const QImage* image : {&pixels, &vectors}) {
            for (const auto& [minute, rate] : {std::pair{307.0, 196}, std::pair{433.0, 88}}) {
                const int x = int(std::floor(g.X(minute)));
                // The darkest pixel row reached near the moment, towards the extreme.
                // Grid lines are left out: they cross the whole plot.
                const auto grid = [&](int y) {
                    for (const TAxisLabel& l : g.RateLabels)
                        if (std::abs(y - std::round(g.Y(l.Value))) <= 1)
                            return true;
                    return false;
                };
                int reached = -1;
                for (int dx = -2; dx <= 2; ++dx)
                    for (int y = int(g.Plot.top()) + 1; y < int(g.Plot.bottom()); ++y)
                        if (!grid(y) && 255 - qGray(image->pixel(x + dx, y)) > 30) {
                            const bool further =
                                reached < 0 || (rate > 140 ? y < reached : y > reached);
                            if (further)
                                reached = y;
                        }
                QVERIFY2(std::abs(reached - g.Y(rate)) <= 2,
                         qPrintable(QStringLiteral("%1 s/min at %2 min: ink reaches y %3, the "
                                                   "rate is at %4")
                                        .arg(rate)
                                        .arg(minute)
                                        .arg(reached)
                                        .arg(g.Y(rate))));
            }
        }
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
