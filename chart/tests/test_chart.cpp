// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's model, geometry, renderer, layer cache and widget.
// One file above 500 lines on purpose: one Qt test class, whose cases share its fixtures
// and run as one test program.
#include "chart/ChartGeometry.h"
#include "chart/ChartLayerCache.h"
#include "chart/ChartRenderer.h"
#include "chart/ChartSeries.h"
#include "chart/ChartWidget.h"
#include "chart/OneThreadPaint.h"
#include "zones/Zones.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

using namespace chart;

namespace {

// One bar as the tests fill it: its range in s/min, its height as a fraction of the floor's depth
// (Y), its label, and its colour in the BGR form that ColorFromBGR reads.
struct TZone {
    double Start, End, Y;
    const char* Label;
    std::uint32_t Colour;
};

// The three zones as the main window shows them for HFmax 190, level 3, men.
const TZone DefaultZones[3] = {
    {132, 142, 0.25, "Fettstoffwechseltraining GA 1", 0x0000FF00},
    {146, 156, 0.5, "Herzkreislauftraining GA 1-2", 0x0000FFFF},
    {159, 169, 0.75, "Intensives Ausdauertraining GA 2", 0x000000FF},
};

// Replaces the series' bars with at most three ranges; any further ranges are ignored. Range i
// takes the height, label and colour of DefaultZones[i]. The series keeps its bars sorted by
// start, so Bar(i) follows the starts, not the order of the ranges here.
void Fill(TGanttSeries& series, const std::vector<std::pair<double, double>>& ranges) {
    series.Clear();
    for (std::size_t i = 0; i < ranges.size() && i < 3; ++i)
        series.AddGanttColor(ranges[i].first, ranges[i].second, DefaultZones[i].Y,
                             QString::fromUtf8(DefaultZones[i].Label),
                             ColorFromBGR(DefaultZones[i].Colour));
}

// The ranges are the same ones DefaultZones lists, so these three bars match that table entry for
// entry.
void FillDefault(TGanttSeries& series) {
    Fill(series, {{132, 142}, {146, 156}, {159, 169}});
}

// A pool thread that has just drawn may not be back in the pool yet; on a loaded machine the
// pool can then have no free thread, and a drawing stays on the caller's thread.
void WaitForIdlePool() {
    // Blocks until every task in the global pool has finished. The next drawing then finds idle
    // threads, so a test's expectation of being handed to the pool holds on a busy machine too.
    QThreadPool::globalInstance()->waitForDone();
}

// Paints the widget's picture through PaintTo into a fresh RGB32 image of the given size. The
// magenta fill lets a test spot any pixel the painting missed.
QImage Render(TChartWidget& chart, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta); // anything left unpainted shows
    QPainter painter(&image);
    chart.PaintTo(painter, size);
    return image;
}

// Recomputes a layout from the widget's settings, its first series' bars, its pan and a measure
// for its font family. Tests use it to find where the picture put a bar, a label or a legend
// entry.
TChartLayout Layout(TChartWidget& chart, const QSize& size) {
    return ComputeLayout(chart.Settings(), size, chart.Series1()->Bars(), chart.Pan(),
                         FontMeasure(chart.Settings().FontFamily));
}

// Compares red, green and blue only, ignoring alpha, and allows each channel to differ by up to
// tolerance.
bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Page point on the front face of a bar, `inset` world pixels inside its left end and
// halfway between its centre line (where the mark is) and its top.
QPoint FrontFacePoint(const TChartLayout& layout, const TChartSettings& settings,
                      const TGanttBar& bar, double inset) {
    // Uses the smaller of start and end, so a bar whose end lies before its start still gets its
    // left end. The inset then moves the point inside the face, away from its edge.
    const double x = layout.ValueToX(std::min(bar.Start, bar.End)) + inset;
    return layout.View
        .Project(x, layout.ValueToY(bar.Y) + settings.BarHalfHeight / 2.0, layout.BarFrontZ)
        .toPoint();
}

// Counts pixels that are nearly black in a box around a point.
int DarkPixels(const QImage& image, const QPoint& centre, int halfWidth, int halfHeight) {
    // Scans a box of (2 * halfWidth + 1) by (2 * halfHeight + 1) pixels and skips pixels outside
    // the image. A pixel counts as dark when its grey value is below 60.
    int dark = 0;
    for (int y = centre.y() - halfHeight; y <= centre.y() + halfHeight; ++y)
        for (int x = centre.x() - halfWidth; x <= centre.x() + halfWidth; ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 60)
                ++dark;
    return dark;
}

} // namespace

// One Qt test class. Each private slot is a case, and a slot ending in _data supplies the rows for
// the slot of the same name.
class TestChart : public QObject {
    Q_OBJECT
private slots:
    // A failure here stops the run before any case, so the cases that measure text never run with
    // different metrics.
    void initTestCase() {
        // Arial comes through fontconfig's substitution; the tests need the real metrics.
        QVERIFY(QFontInfo(QFont("Arial")).family().contains("Liberation Sans") ||
                QFontInfo(QFont("Arial")).family() == "Arial");
    }

    // --- series -----------------------------------------------------------------------

    void ColorFromBGR_ReadsRedFromTheLowByte_data() {
        // The value is a BGR word, 0x00BBGGRR. The rows cover the three zone colours and the two
        // background colours used further down.
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("bright green") << 0x0000FF00u << QColor(0, 255, 0);
        QTest::newRow("yellow") << 0x0000FFFFu << QColor(255, 255, 0);
        QTest::newRow("red") << 0x000000FFu << QColor(255, 0, 0);
        QTest::newRow("background top") << 0x00934900u << QColor(0, 73, 147);
        QTest::newRow("background bottom") << 0x00804000u << QColor(0, 64, 128);
        // The top byte carries nothing: 0xFF123456 gives red 0x56, green 0x34 and blue 0x12.
        QTest::newRow("top byte ignored") << 0xFF123456u << QColor(0x56, 0x34, 0x12);
    }
    void ColorFromBGR_ReadsRedFromTheLowByte() {
        QFETCH(uint, value);
        QFETCH(QColor, colour);
        QCOMPARE(ColorFromBGR(value), colour);
    }

    // Each row lists the starts added in turn and the index each add returns, which is the new
    // bar's position after insertion. The order column gives the labels, which are the add
    // numbers, in final bar order.
    void AddGanttColor_KeepsBarsSortedByStart_data() {
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<QList<int>>("indexes"); // index returned by each add
        QTest::addColumn<QString>("order");      // labels (add number) in bar order
        QTest::newRow("ascending") << QList<double>{132, 146, 159} << QList<int>{0, 1, 2} << "012";
        QTest::newRow("descending") << QList<double>{159, 146, 132} << QList<int>{0, 0, 0} << "210";
        QTest::newRow("touching zones")
            << QList<double>{146, 155, 164} << QList<int>{0, 1, 2} << "012";
        QTest::newRow("all starts tie")
            << QList<double>{-5, -5, -5} << QList<int>{0, 1, 2} << "012";
        // Traced: 3 goes to index 0; 1 goes before it at 0; the second 3 goes after the first 3 at
        // 2; the second 1 goes after the first 1 at 1; 2 lands between the 1s and the 3s at 2. The
        // final order is "13402".
        QTest::newRow("tie goes after earlier equals")
            << QList<double>{3, 1, 3, 1, 2} << QList<int>{0, 0, 2, 1, 2} << "13402";
        QTest::newRow("negative") << QList<double>{0, -10, -2147483648.0} << QList<int>{0, 0, 0}
                                  << "210";
    }
    void AddGanttColor_KeepsBarsSortedByStart() {
        QFETCH(QList<double>, starts);
        QFETCH(QList<int>, indexes);
        QFETCH(QString, order);
        TGanttSeries series;
        QSignalSpy changed(&series, &TGanttSeries::Changed);
        // Every bar is one unit long, and each add must return the index the row expects.
        for (int i = 0; i < starts.size(); ++i)
            QCOMPARE(
                series.AddGanttColor(starts[i], starts[i] + 1, 0.5, QString::number(i), Qt::red),
                indexes[i]);
        // The spy must count one Changed signal per add, no more and no fewer.
        QCOMPARE(changed.count(), starts.size());
        QString labels;
        for (int i = 0; i < series.Count(); ++i)
            labels += series.Bar(i).Label;
        QCOMPARE(labels, order);
        // Beyond the label order, this confirms that starts never decrease along the series.
        for (int i = 1; i < series.Count(); ++i)
            QVERIFY(series.Bar(i - 1).Start <= series.Bar(i).Start);
    }

    // Clearing three bars must emit Changed once, not once per bar. Afterwards Bar(0) must throw
    // std::out_of_range rather than return anything.
    void Clear_RemovesEveryBarAndSignals() {
        TGanttSeries series;
        FillDefault(series);
        QSignalSpy changed(&series, &TGanttSeries::Changed);
        series.Clear();
        QCOMPARE(series.Count(), 0);
        QCOMPARE(changed.count(), 1);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, series.Bar(0));
    }

    // Four bars: the three defaults plus an extra one at 170 to 180. The handler below gives a
    // range only for indexes 0 to 2, so the extra bar checks that an untouched text passes
    // through.
    void MarkText_PassesIndexAndLabelThroughTheEvent() {
        TGanttSeries series;
        FillDefault(series);
        series.AddGanttColor(170, 180, 0.9, "extra", Qt::blue);
        // Without a handler the mark shows the label.
        QCOMPARE(series.MarkText(1), QString("Herzkreislauftraining GA 1-2"));
        // A handler like the main window's: known indexes get a range text, others stay.
        QList<int> asked;
        // The handler sees the series as sender and the bar's label as its incoming text, and it
        // records every index it is asked for.
        series.OnGetMarkText = [&](TGanttSeries* sender, int index, QString& text) {
            QCOMPARE(sender, &series);
            QCOMPARE(text, series.Bar(index).Label); // default text comes in
            asked << index;
            if (index >= 0 && index <= 2)
                text = QString("%1-%2 s/min")
                           .arg(sender->Bar(index).Start)
                           .arg(sender->Bar(index).End);
        };
        QCOMPARE(series.MarkText(0), QString("132-142 s/min"));
        QCOMPARE(series.MarkText(1), QString("146-156 s/min"));
        QCOMPARE(series.MarkText(2), QString("159-169 s/min"));
        QCOMPARE(series.MarkText(3), QString("extra"));
        // The handler is called for every index asked, including the one it leaves alone.
        QCOMPARE(asked, (QList<int>{0, 1, 2, 3}));
    }

    // --- geometry ---------------------------------------------------------------------

    void AutoRange_SpansSmallestToLargestValue_data() {
        // The values come in start, end pairs, one bar each. Whole says whether every value is a
        // whole number; only the fractions row has it false.
        QTest::addColumn<QList<double>>("values"); // start, end pairs
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("whole");
        QTest::newRow("default zones")
            << QList<double>{132, 142, 146, 156, 159, 169} << 132.0 << 169.0 << false << true;
        QTest::newRow("women touch")
            << QList<double>{146, 155, 155, 164, 164, 174} << 146.0 << 174.0 << false << true;
        QTest::newRow("HFmax 0: one point")
            << QList<double>{-5, -5, -5, -5, -5, -10} << -5.0 << -5.0 << true << true;
        // Both ends of a bar count, whichever is smaller: the pair 30, 5 brings the minimum down
        // to 5.
        QTest::newRow("end before start: both ends count")
            << QList<double>{10, 20, 30, 5} << 5.0 << 30.0 << false << true;
        QTest::newRow("HFmax 10: red bar from 4 down to 0")
            << QList<double>{2, 4, 3, 5, 4, 0} << 0.0 << 5.0 << false << true;
        QTest::newRow("int extremes") << QList<double>{-2147483648.0, 2147483647.0} << -2147483648.0
                                      << 2147483647.0 << false << true;
        QTest::newRow("fractions") << QList<double>{100, 100.5} << 100.0 << 100.5 << false << false;
        // A bar with a non-finite value is left out entirely: the pair NaN, 5 drops its 5 too, so
        // the range is only 1 to 2.
        QTest::newRow("not finite left out")
            << QList<double>{std::nan(""), 5, 1, 2} << 1.0 << 2.0 << false << true;
        // Without bars the range is 0 to 0 and counts as empty.
        QTest::newRow("no bars") << QList<double>{} << 0.0 << 0.0 << true << true;
    }
    void AutoRange_SpansSmallestToLargestValue() {
        QFETCH(QList<double>, values);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(bool, empty);
        QFETCH(bool, whole);
        std::vector<TGanttBar> bars;
        // Bars are built from consecutive pairs; an odd value at the end would be dropped.
        for (int i = 0; i + 1 < values.size(); i += 2)
            bars.push_back({values[i], values[i + 1], 0.5, {}, Qt::red});
        const TAxisRange range = AutoRange(bars);
        QCOMPARE(range.Min, min);
        QCOMPARE(range.Max, max);
        QCOMPARE(range.Empty(), empty);
        QCOMPARE(range.Whole, whole);
    }

    // The smallest and largest bar values fall exactly one Margin inside the view's left and right
    // edges. Y maps 0 to the floor's front and 1 to its full height. The visible axis therefore
    // reaches a little past 132 and 169.
    void ValueToX_LeavesPixelMarginsAndCentresAnEmptyRange() {
        TChartWidget chart;
        FillDefault(*chart.Series1());
        const TChartLayout layout = Layout(chart, {800, 600});
        const double w = layout.View.Width;
        QCOMPARE(layout.ValueToX(132), layout.Margin);
        QCOMPARE(layout.ValueToX(169), w - layout.Margin);
        QVERIFY(layout.Margin > 0 && layout.Margin < 30);
        QCOMPARE(layout.ValueToY(0), 0.0);
        QCOMPARE(layout.ValueToY(1), layout.View.Height);
        QVERIFY(layout.AxisMinVisible() < 132 && layout.AxisMaxVisible() > 169);

        // All three bars at -5, one of them ending at -10, give an empty range.
        Fill(*chart.Series1(), {{-5, -5}, {-5, -5}, {-5, -10}});
        const TChartLayout point = Layout(chart, {800, 600});
        QVERIFY(point.Range.Empty());
        // With an empty range, every value maps to the view's middle, even values outside the
        // range.
        for (const double v : {-10.0, -5.0, 0.0})
            QCOMPARE(point.ValueToX(v), point.View.Width / 2);
    }

    // The default view is perspective: a positive depth and a finite eye distance, with the box
    // drawn at 0.88 of the view.
    void Projection_ShowsLeftWallAndFloorInPerspective() {
        TChartSettings settings;
        const TProjection v = TProjection::Make(settings.View, 600, 400);
        QVERIFY(v.Depth > 0);
        QVERIFY(v.Distance > 0); // perspective, not parallel
        QCOMPARE(v.Scale, 0.88);
        // The far end of the box lies right of and above its near end.
        const QPointF nearCorner = v.Project(0, 0, 0), farCorner = v.Project(0, 0, v.Depth);
        QVERIFY(farCorner.x() > nearCorner.x());
        QVERIFY(farCorner.y() < nearCorner.y());
        // Perspective: the back wall looks smaller than the front.
        const double front = QLineF(v.Project(0, 0, 0), v.Project(600, 0, 0)).length();
        const double back = QLineF(v.Project(0, 0, v.Depth), v.Project(600, 0, v.Depth)).length();
        QVERIFY(back < front);
        // The viewer is above the floor and right of the left wall, so both show their inside.
        const TVec3 eye = v.Eye();
        QVERIFY(eye.Y > v.Height / 2);
        QVERIFY(eye.X > 0);
        QVERIFY(eye.Z < 0);

        // With the 3-D view turned off, the depth is 0 and the projection is flat. It centres the
        // world on the origin and turns y upwards.
        TChartView3D flat = settings.View;
        flat.Enabled = false;
        const TProjection f = TProjection::Make(flat, 600, 400);
        QCOMPARE(f.Depth, 0.0);
        // For a 600 by 400 world, x 0 to 600 maps to -300 to 300 and y 0 to 400 maps to 200 to
        // -200.
        QCOMPARE(f.Project(0, 0, 0), QPointF(-300, 200)); // y grows upwards in the world
        QCOMPARE(f.Project(600, 400, 0), QPointF(300, -200));
    }

    // The sizes include the main window's, a report picture, a wide screen and a tall, narrow one.
    void Layout_FitsEverythingIntoThePicture_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("main window") << QSize(471, 554);
        QTest::newRow("report picture") << QSize(800, 600);
        QTest::newRow("wide") << QSize(1920, 1080);
        QTest::newRow("narrow") << QSize(250, 500);
    }
    void Layout_FitsEverythingIntoThePicture() {
        QFETCH(QSize, size);
        TChartWidget chart;
        FillDefault(*chart.Series1());
        const TChartLayout layout = Layout(chart, size);
        const QRectF page(QPointF(0, 0), size);
        QVERIFY(page.contains(layout.Title));
        QVERIFY(page.contains(layout.Legend));
        QVERIFY(layout.Title.bottom() <= layout.Plot.top());
        QVERIFY(layout.Plot.bottom() <= layout.Legend.top());
        // The box at 88 % sits inside the plot with the offset of -14 pixels.
        const QRectF box = layout.View.BoxBounds();
        // Allows 15 pixels left of the plot for the box's offset of -14. The message gives the
        // box's edges when this fails.
        QVERIFY2(layout.Plot.adjusted(-15, 0, 0, 0).contains(box),
                 qPrintable(QString("%1 %2 %3 %4")
                                .arg(box.left())
                                .arg(box.top())
                                .arg(box.right())
                                .arg(box.bottom())));
        // Legend entries in bar order, reading left to right, then top to bottom.
        QCOMPARE(layout.LegendEntries.size(), std::size_t(3));
        // Each entry comes either on a lower row or on the same row entirely to the right of the
        // one before it.
        for (std::size_t i = 1; i < 3; ++i) {
            const QRectF a = layout.LegendEntries[i - 1].Symbol, b = layout.LegendEntries[i].Symbol;
            QVERIFY(b.top() > a.top() || (b.top() == a.top() && b.left() > a.right()));
        }
        for (const TLegendEntry& entry : layout.LegendEntries) {
            // A legend symbol is 35 pixels wide at every size, and both the symbol and its text
            // lie inside the legend.
            QCOMPARE(entry.Symbol.width(), 35.0);
            QVERIFY(layout.Legend.contains(entry.Symbol));
            QVERIFY(layout.Legend.contains(entry.Text));
        }
    }

    void Layout_HorizontalOffsetMovesTheBox() {
        TChartWidget chart;
        FillDefault(*chart.Series1());
        const TChartLayout shifted = Layout(chart, {800, 600});
        // Changes the widget's own settings, so the second layout differs from the first only in
        // this offset.
        chart.Settings().View.HorizOffset = 0;
        const TChartLayout centred = Layout(chart, {800, 600});
        // The default offset moves the box's origin 14 pixels to the left and leaves its height
        // unchanged.
        QCOMPARE(shifted.View.Origin.x() - centred.View.Origin.x(), -14.0);
        QCOMPARE(shifted.View.Origin.y(), centred.View.Origin.y());
    }

    // One bar spans low to high. Every label must match the row's pattern: whole numbers, or
    // decimals only where the range itself has them.
    void Ticks_ArePlainNumbersThatDoNotCrowd_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QString>("pattern");
        const QString whole = "^-?[0-9]+$";
        QTest::newRow("default zones") << 132.0 << 169.0 << whole;
        QTest::newRow("negative") << -40.0 << -5.0 << whole;
        QTest::newRow("across zero") << -3.0 << 4.0 << whole;
        QTest::newRow("two beats") << 2.0 << 4.0 << whole;
        QTest::newRow("int extremes") << -2147483648.0 << 2147483647.0 << whole;
        QTest::newRow("fractions keep their decimals")
            << 100.0 << 100.5 << "^-?[0-9]+(\\.[0-9]+)?$";
    }
    void Ticks_ArePlainNumbersThatDoNotCrowd() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QString, pattern);
        TChartWidget chart;
        chart.Series1()->AddGanttColor(low, high, 0.5, "x", Qt::red);
        const TChartLayout layout = Layout(chart, {800, 600});
        // The axis must show at least 2 and at most 30 ticks at 800 pixels.
        QVERIFY(layout.Ticks.size() >= 2);
        QVERIFY(layout.Ticks.size() <= 30);
        const QRegularExpression plain(pattern);
        const TTextMeasure measure = FontMeasure(chart.Settings().FontFamily);
        const double gap = AxisLabelGap(chart.Settings(), measure);
        double lastRight = -1e9;
        for (const TAxisTick& tick : layout.Ticks) {
            QVERIFY2(plain.match(tick.Label).hasMatch(), qPrintable(tick.Label));
            QVERIFY(tick.Label != "-0");
            // A label must parse back to its tick's value exactly, and "-0" must never appear.
            QCOMPARE(tick.Label.toDouble(), tick.Value);
            // The tolerance grows with the value: at the int extremes 1e-6 times about 2.1e9
            // allows about 2147 units, and at 0 it is 0.
            QVERIFY(tick.Value >= layout.AxisMinVisible() - 1e-6 * std::abs(tick.Value));
            QVERIFY(tick.Value <= layout.AxisMaxVisible() + 1e-6 * std::abs(tick.Value));
            // Neighbouring labels keep a gap on the page.
            const double x = layout.LabelX(tick.Value);
            const double half =
                measure(chart.Settings().AxisLabelPixels, false, tick.Label).width() / 2;
            // Measured in the axis label font, each label's left edge must lie at least the label
            // gap past the previous label's right edge.
            QVERIFY(x - half >= lastRight + gap - 1e-6);
            lastRight = x + half;
        }
    }

    // Every input of the program at the smallest and largest picture and a few between: the
    // labels are whole numbers, ascending, apart as measured in the chart's font; the empty
    // range shows its one value; every bar, also one that ends before it starts, lies inside
    // the box.
    void Axis_EveryInputAndSize_WholeLabelsApartBarsInside() {
        // Sweeps HFmax from -99 to 999, every level and both genders, for running, and keeps only
        // distinct sets of the six zone bounds.
        std::vector<zones::TZoneBounds> inputs;
        std::set<std::array<std::int32_t, 6>> seen;
        for (std::int32_t hfmax = -99; hfmax <= 999; ++hfmax)
            for (int level = zones::LevelMin; level <= zones::LevelMax; ++level)
                for (const int gender : {zones::GenderMale, zones::GenderFemale}) {
                    const zones::TZoneBounds b =
                        zones::ComputeZones(hfmax, level, gender, zones::SportRunning);
                    // insert(...).second is true only when these six bounds have not been seen, so
                    // each layout is computed once per distinct input.
                    if (seen.insert({b.Zone1Low, b.Zone1High, b.Zone2Low, b.Zone2High, b.Zone3Low,
                                     b.Zone3High})
                            .second)
                        inputs.push_back(b);
                }
        // Fewer than 1000 distinct inputs would mean the sweep covers too little of the program's
        // range.
        QVERIFY(inputs.size() > 1000);
        const TChartSettings settings;
        const TTextMeasure measure = FontMeasure(settings.FontFamily);
        const double gap = AxisLabelGap(settings, measure);
        // Accepts "0" or an optionally negative number without leading zeros, so "-0" and "07"
        // fail.
        const QRegularExpression whole("^-?[1-9][0-9]*$|^0$");
        // The sizes cover both extremes and both extreme aspect ratios, up to 3840 by 2160.
        for (const QSize size : {QSize(320, 240), QSize(471, 554), QSize(800, 600),
                                 QSize(3840, 2160), QSize(3840, 240), QSize(320, 2160)}) {
            for (const zones::TZoneBounds& b : inputs) {
                std::vector<TGanttBar> bars;
                for (int z = 0; z < 3; ++z)
                    bars.push_back({double(b.Low(z)), double(b.High(z)), DefaultZones[z].Y,
                                    QString::fromUtf8(DefaultZones[z].Label),
                                    ColorFromBGR(DefaultZones[z].Colour)});
                // An empty pan, so the layout is the fitted one.
                const TChartLayout layout = ComputeLayout(settings, size, bars, {}, measure);
                const QString where = QString("%1x%2, zones %3-%4 %5-%6 %7-%8")
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(b.Zone1Low)
                                          .arg(b.Zone1High)
                                          .arg(b.Zone2Low)
                                          .arg(b.Zone2High)
                                          .arg(b.Zone3Low)
                                          .arg(b.Zone3High);
                // An empty range shows exactly one tick: the range's value, printed by
                // QString::number.
                if (layout.Range.Empty()) {
                    QVERIFY2(layout.Ticks.size() == 1, qPrintable(where));
                    QCOMPARE(layout.Ticks[0].Value, layout.Range.Min);
                    QCOMPARE(layout.Ticks[0].Label, QString::number(layout.Range.Min));
                } else {
                    QVERIFY2(layout.Ticks.size() >= 2, qPrintable(where));
                }
                // The sentinels lie below any value or position the sweep can produce.
                double lastValue = -1e18, lastRight = -1e18;
                for (const TAxisTick& tick : layout.Ticks) {
                    QVERIFY2(whole.match(tick.Label).hasMatch(),
                             qPrintable(where + ": " + tick.Label));
                    QCOMPARE(tick.Label.toDouble(), tick.Value);
                    // Tick values must rise strictly; a repeated value would draw two labels in
                    // one place.
                    QVERIFY2(tick.Value > lastValue, qPrintable(where));
                    const double x = layout.LabelX(tick.Value);
                    const double half =
                        measure(settings.AxisLabelPixels, false, tick.Label).width() / 2;
                    QVERIFY2(x - half >= lastRight + gap - 1e-6,
                             qPrintable(where + ": " + tick.Label));
                    lastValue = tick.Value;
                    lastRight = x + half;
                }
                // Every bar, also one whose end comes before its start, must lie within 0 to the
                // view's width.
                for (const TGanttBar& bar : bars) {
                    const double x0 = layout.ValueToX(std::min(bar.Start, bar.End));
                    const double x1 = layout.ValueToX(std::max(bar.Start, bar.End));
                    QVERIFY2(x0 >= 0 && x1 <= layout.View.Width, qPrintable(where));
                }
            }
        }
    }

    // The result is the smallest 1, 2 or 5 times a power of ten not below minimum: 1.3 gives 2,
    // 2.5 gives 5, 7 gives 10 and 0.03 gives 0.05. A minimum of 0 gives 1.
    void NiceStep_RoundsUpToOneTwoOrFive_data() {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("step");
        QTest::newRow("exact one") << 1.0 << 1.0;
        QTest::newRow("to two") << 1.3 << 2.0;
        QTest::newRow("to five") << 2.5 << 5.0;
        QTest::newRow("to ten") << 7.0 << 10.0;
        QTest::newRow("small") << 0.03 << 0.05;
        QTest::newRow("large") << 3.0e8 << 5.0e8;
        QTest::newRow("nothing sensible") << 0.0 << 1.0;
    }
    void NiceStep_RoundsUpToOneTwoOrFive() {
        QFETCH(double, minimum);
        QFETCH(double, step);
        QCOMPARE(NiceStep(minimum), step);
    }

    // The expected text is the nearest multiple of the step, without grouping or exponent.
    // -2147483648 / 5e8 is about -4.29, so the label is -4 × 5e8, "-2000000000". -1e-12 rounds to
    // 0 and shows without a minus sign.
    void AxisLabel_IsAPlainNumber_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 140.0 << 5.0 << "140";
        QTest::newRow("no grouping") << 25000.0 << 5000.0 << "25000";
        QTest::newRow("negative") << -5.0 << 1.0 << "-5";
        QTest::newRow("no minus zero") << -1e-12 << 1.0 << "0";
        QTest::newRow("fraction") << 100.2 << 0.1 << "100.2";
        QTest::newRow("float noise") << 0.30000000000000004 << 0.1 << "0.3";
        QTest::newRow("int min, no exponent") << -2147483648.0 << 5e8 << "-2000000000";
    }
    void AxisLabel_IsAPlainNumber() {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(QString, text);
        QCOMPARE(AxisLabel(value, step), text);
    }

    // --- rendering --------------------------------------------------------------------

    void Render_BackgroundRunsBlueWhiteDarkBlue_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("main window") << QSize(471, 554);
        QTest::newRow("report picture") << QSize(800, 600);
    }
    // The background runs from blue at the top, through white at half height, to a darker blue at
    // the bottom. At a quarter of the height each channel is midway between blue and white: (0 +
    // 255) / 2 = 127, (73 + 255) / 2 = 164 and (147 + 255) / 2 = 201.
    void Render_BackgroundRunsBlueWhiteDarkBlue() {
        QFETCH(QSize, size);
        TChartWidget chart;
        FillDefault(*chart.Series1());
        const QImage image = Render(chart, size);
        QVERIFY(Near(image.pixelColor(1, 0), QColor(0, 73, 147), 3));
        QVERIFY(Near(image.pixelColor(size.width() - 2, size.height() - 1), QColor(0, 64, 128), 3));
        QVERIFY(Near(image.pixelColor(1, size.height() / 2), Qt::white, 3));
        // Halfway up the top half: halfway between blue and white.
        QVERIFY(Near(image.pixelColor(1, size.height() / 4), QColor(127, 164, 201), 6));
    }

    void Render_DrawsEachBarInItsColourAtItsPlace_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<double>>("values"); // start, end of the three bars
        QTest::newRow("default 471x554")
            << QSize(471, 554) << QList<double>{132, 142, 146, 156, 159, 169};
        QTest::newRow("default 800x600")
            << QSize(800, 600) << QList<double>{132, 142, 146, 156, 159, 169};
        QTest::newRow("women touch")
            << QSize(800, 600) << QList<double>{146, 155, 155, 164, 164, 174};
        QTest::newRow("negative") << QSize(800, 600) << QList<double>{-60, -40, -30, -20, -10, -2};
        QTest::newRow("end before start")
            << QSize(800, 600) << QList<double>{10, 20, 22, 30, 34, 26};
    }
    // For each bar: a pixel 2 pixels inside its front face is within 70 of its colour, bars with
    // higher indexes sit higher on the page, and the face's middle is lighter by more than 60 in
    // the channel sum.
    void Render_DrawsEachBarInItsColourAtItsPlace() {
        QFETCH(QSize, size);
        QFETCH(QList<double>, values);
        TChartWidget chart;
        Fill(*chart.Series1(),
             {{values[0], values[1]}, {values[2], values[3]}, {values[4], values[5]}});
        const QImage image = Render(chart, size);
        const TChartLayout layout = Layout(chart, size);
        // Starts at the largest int, so the first bar always passes the height check.
        int lastY = std::numeric_limits<int>::max();
        for (int i = 0; i < 3; ++i) {
            const TGanttBar& bar = chart.Series1()->Bar(i);
            const QPoint edge = FrontFacePoint(layout, chart.Settings(), bar, 2);
            const QColor c = image.pixelColor(edge);
            const QColor want = bar.Colour;
            QVERIFY2(Near(c, want, 70), qPrintable(QString("bar %1 at %2,%3 is %4")
                                                       .arg(i)
                                                       .arg(edge.x())
                                                       .arg(edge.y())
                                                       .arg(c.name())));
            // Zone 1 lowest, zone 3 highest on the page.
            QVERIFY(edge.y() < lastY);
            lastY = edge.y();
            // The middle of the front face is lighter than its edge (white centre).
            const double mid = (layout.ValueToX(bar.Start) + layout.ValueToX(bar.End)) / 2;
            // At the bar's middle, on the other side of its centre line from the edge point, where
            // the face shows its light centre.
            const QPoint centre =
                layout.View
                    .Project(mid, layout.ValueToY(bar.Y) - chart.Settings().BarHalfHeight / 2.0,
                             layout.BarFrontZ)
                    .toPoint();
            const QColor light = image.pixelColor(centre);
            QVERIFY(light.red() + light.green() + light.blue() >
                    c.red() + c.green() + c.blue() + 60);
        }
    }

    void Render_EmptyRangePutsBarsInTheMiddle() {
        TChartWidget chart;
        Fill(*chart.Series1(), {{-5, -5}, {-5, -5}, {-5, -10}});
        // Counts mark texts asked during one render: three calls means once per bar.
        int calls = 0;
        chart.Series1()->OnGetMarkText = [&](TGanttSeries*, int, QString& text) {
            ++calls;
            text = "-5--5 s/min";
        };
        const QImage image = Render(chart, {800, 600});
        QCOMPARE(calls, 3);
        const TChartLayout layout = Layout(chart, {800, 600});
        for (int i = 0; i < 3; ++i) {
            const TGanttBar& bar = chart.Series1()->Bar(i);
            // A bar without length: a thin slab at the middle of the floor's width, seen from
            // the side, still in its colour.
            const QPointF side =
                layout.View.Project(layout.View.Width / 2 + 1, layout.ValueToY(bar.Y) + 10,
                                    (layout.BarFrontZ + layout.BarBackZ) / 2);
            // Searches 3 pixels to either side for a pixel whose hue is within 20 of the bar's
            // colour and whose saturation is above 150. hue() is -1 for grey, so the hue() >= 0
            // check keeps grey pixels out.
            bool found = false;
            for (int dx = -3; dx <= 3 && !found; ++dx) {
                const QColor c = image.pixelColor(side.toPoint() + QPoint(dx, 0));
                found = c.hue() >= 0 && std::abs(c.hue() - QColor(bar.Colour).hue()) < 20 &&
                        c.saturation() > 150;
            }
            QVERIFY2(found, qPrintable(QString("bar %1").arg(i)));
        }
    }

    // At the middle of bar 1, a range text draws more than 30 dark pixels in a box of 81 by 17.
    // After the handler clears every text, the same box has none: an empty text draws nothing
    // there.
    void Render_EmptyMarkTextDrawsNoMark() {
        TChartWidget chart;
        FillDefault(*chart.Series1());
        const TChartLayout layout = Layout(chart, {800, 600});
        const TGanttBar& bar = chart.Series1()->Bar(1);
        const QPoint centre =
            layout.View
                .Project((layout.ValueToX(bar.Start) + layout.ValueToX(bar.End)) / 2,
                         layout.ValueToY(bar.Y), layout.BarFrontZ)
                .toPoint();
        chart.Series1()->OnGetMarkText = [](TGanttSeries*, int index, QString& text) {
            // Other bars keep their incoming text, so only bar 1's mark is changed here.
            text = index == 1 ? QString("146-156 s/min") : text;
        };
        QVERIFY(DarkPixels(Render(chart, {800, 600}), centre, 40, 8) > 30);
        chart.Series1()->OnGetMarkText = [](TGanttSeries*, int, QString& text) { text.clear(); };
        QCOMPARE(DarkPixels(Render(chart, {800, 600}), centre, 40, 8), 0);
    }

    // A range wider than the front of its bar goes on two lines inside it instead of running
    // to its edges: at the window's size the text of zone 1 keeps clear of the bar's front.
    void Render_RangeStaysOnANarrowBar() {
        TChartWidget chart;
        FillDefault(*chart.Series1());
        // Only zone 1 gets a text; the others are empty, so no other mark's ink falls into the
        // band searched below.
        chart.Series1()->OnGetMarkText = [](TGanttSeries*, int index, QString& text) {
            text = index == 0 ? QString("132-142 s/min") : QString();
        };
        const QSize size(471, 554);
        const TChartLayout layout = Layout(chart, size);
        const TGanttBar& bar = chart.Series1()->Bar(0);
        const double y = layout.ValueToY(bar.Y);
        const QPoint left =
            layout.View.Project(layout.ValueToX(bar.Start), y, layout.BarFrontZ).toPoint();
        const QPoint right =
            layout.View.Project(layout.ValueToX(bar.End), y, layout.BarFrontZ).toPoint();
        const QImage image = Render(chart, size);
        // The text's ink around the bar's middle.
        int first = INT_MAX, last = INT_MIN, ink = 0;
        // Searches 24 rows above and below the bar's centre line, from 30 pixels left of its left
        // end to 30 pixels right of its right end, so text running past either end would be
        // caught.
        for (int row = left.y() - 24; row <= left.y() + 24; ++row)
            for (int x = left.x() - 30; x <= right.x() + 30; ++x)
                if (image.rect().contains(x, row) && qGray(image.pixel(x, row)) < 60) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    ++ink;
                }
        QVERIFY(ink > 30);
        // All the ink must stay at least 3 pixels inside both ends of the bar's front face.
        QVERIFY2(first >= left.x() + 3 && last <= right.x() - 3,
                 qPrintable(QString("ink %1..%2, bar %3..%4")
                                .arg(first)
                                .arg(last)
                                .arg(left.x())
                                .arg(right.x())));
    }

    // At both sizes, each legend symbol's centre shows its bar's exact colour, and each entry's
    // text box holds more than 20 nearly white pixels.
    void Render_LegendShowsTheBarsInOrder() {
        TChartWidget chart;
        FillDefault(*chart.Series1());
        for (const QSize size : {QSize(471, 554), QSize(800, 600)}) {
            const QImage image = Render(chart, size);
            const TChartLayout layout = Layout(chart, size);
            for (int i = 0; i < 3; ++i) {
                const QPoint symbol =
                    layout.LegendEntries[std::size_t(i)].Symbol.center().toPoint();
                QCOMPARE(image.pixelColor(symbol), chart.Series1()->Bar(i).Colour);
                // White label text right of the symbol.
                const QRect text = layout.LegendEntries[std::size_t(i)].Text.toAlignedRect();
                int white = 0;
                for (int y = text.top(); y <= text.bottom(); ++y)
                    for (int x = text.left(); x <= text.right(); ++x)
                        white += image.rect().contains(x, y) &&
                                 Near(image.pixelColor(x, y), Qt::white, 10);
                QVERIFY(white > 20);
            }
        }
    }

    // Degenerate inputs: no bars, the int extremes, NaN and infinity among the values, and
    // pictures of 3 by 2 and 1 by 1 pixels.
    void Render_NeverFails_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QSize>("size");
        QTest::newRow("no bars") << QList<double>{} << QSize(471, 554);
        QTest::newRow("int extremes")
            << QList<double>{-2147483648.0, 2147483647.0, 0, -2147483648.0} << QSize(800, 600);
        QTest::newRow("not finite")
            << QList<double>{std::nan(""), 1, 2, std::numeric_limits<double>::infinity()}
            << QSize(800, 600);
        QTest::newRow("tiny picture") << QList<double>{132, 142} << QSize(3, 2);
        QTest::newRow("one pixel") << QList<double>{132, 142} << QSize(1, 1);
    }
    void Render_NeverFails() {
        QFETCH(QList<double>, values);
        QFETCH(QSize, size);
        TChartWidget chart;
        // Adds bars straight to the series, without Fill, so the values need not be three pairs.
        for (int i = 0; i + 1 < values.size(); i += 2)
            chart.Series1()->AddGanttColor(values[i], values[i + 1], 0.5, "x", Qt::red);
        const QImage image = Render(chart, size);
        // Painted all over: no pixel left in the fill colour.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                QVERIFY(image.pixelColor(x, y) != QColor(Qt::magenta));
    }

    // A 942 by 1108 image at device pixel ratio 2 is painted at its logical size of 471 by 554.
    // Pixel (941, 1107), the last one of the device, must show the bottom background colour.
    void Render_HiDpiCoversTheWholeDevice() {
        TChartWidget chart;
        FillDefault(*chart.Series1());
        QImage image(QSize(471, 554) * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::magenta);
        {
            QPainter painter(&image);
            chart.PaintTo(painter, {471, 554});
        }
        QVERIFY(Near(image.pixelColor(941, 1107), QColor(0, 64, 128), 3));
        // The legend symbol is drawn at device resolution: twice as many pixels wide.
        const TChartLayout layout = Layout(chart, {471, 554});
        const QRectF symbol = layout.LegendEntries[0].Symbol;
        const int y = int(symbol.center().y() * 2);
        int run = 0;
        for (int x = int(symbol.left() * 2) - 4; x < int(symbol.right() * 2) + 4; ++x)
            run += image.pixelColor(x, y) == chart.Series1()->Bar(0).Colour;
        // The 35-pixel symbol is 70 device pixels at ratio 2. The run is counted 4 pixels beyond
        // either side, and 68 allows for end pixels that are not the exact colour.
        QVERIFY(run >= 68 && run <= 70);
    }

    // --- widget -----------------------------------------------------------------------

    void Widget_RightDragPansAndRefillResets() {
        // The widget takes no focus.
        TChartWidget chart;
        chart.resize(471, 554);
        FillDefault(*chart.Series1());
        QCOMPARE(chart.focusPolicy(), Qt::NoFocus);
        // Builds a mouse event with local and global positions and delivers it at once through
        // sendEvent, so the pan can be checked straight after.
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                        Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, chart.mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(&chart, &event);
        };
        // The left button does nothing.
        send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(chart.Pan(), QPointF());
        // The right button pans both axes with the mouse.
        send(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseMove, {147.1, 155.4}, Qt::NoButton, Qt::RightButton);
        send(QEvent::MouseButtonRelease, {147.1, 155.4}, Qt::RightButton, Qt::NoButton);
        // The pan is the drag as a fraction of the widget's size: 47.1 / 471 = 0.1 across and 55.4
        // / 554 = 0.1 down.
        QCOMPARE(chart.Pan(), QPointF(47.1 / 471, 55.4 / 554));
        const TChartLayout layout = Layout(chart, chart.size());
        QVERIFY(layout.ValueToX(132) > layout.Margin);          // moved right
        QVERIFY(layout.ValueToY(0.5) < layout.View.Height / 2); // moved down
        // A refill fits the axis to the new bars again.
        FillDefault(*chart.Series1());
        QCOMPARE(chart.Pan(), QPointF());
    }

    // A Ctrl+wheel notch of 120 must neither change the grabbed picture nor set a pan.
    void Widget_WheelDoesNotZoom() {
        TChartWidget chart;
        chart.resize(471, 554);
        FillDefault(*chart.Series1());
        const QImage before = chart.grab().toImage();
        QWheelEvent wheel({200, 200}, chart.mapToGlobal(QPointF(200, 200)), {}, {0, 120},
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &wheel);
        QCOMPARE(chart.grab().toImage(), before);
        QCOMPARE(chart.Pan(), QPointF());
    }

    // The screen's cached back layer gives the very pixels of drawing everything, through
    // changes of the bars and the pan (the box stays: kept), of the size and the colours
    // (drawn afresh), at 1x and 2x.
    void LayerCache_PixelIdenticalToWholeDrawing_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }
    void LayerCache_PixelIdenticalToWholeDrawing() {
        QFETCH(qreal, ratio);
        TChartModel model;
        TChartSettings& settings = model.Settings;
        TGanttSeries& series = model.Series;
        TChartLayerCache cache;
        // Paints the same model once in full through PaintChart and once through the cache, into
        // two images of the same size and ratio. The different fills make any pixel one of them
        // leaves unpainted a mismatch.
        const auto compare = [&](const QSize& size, const QPointF& pan) {
            model.Pan = pan;
            QImage whole((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            whole.setDevicePixelRatio(ratio);
            // The copy shares its pixels until fill detaches it, so the two images are painted
            // apart.
            QImage cached = whole;
            whole.fill(Qt::magenta);
            cached.fill(Qt::cyan);
            {
                QPainter p(&whole);
                PaintChart(p, size, model);
            }
            {
                QPainter p(&cached);
                cache.Paint(p, size, ratio, model);
            }
            return whole == cached;
        };
        FillDefault(series);
        // The first paint draws the back layer once and draws grid and axis in front, not from
        // that layer.
        QVERIFY(compare({800, 600}, {}));
        QCOMPARE(cache.Redraws(), 1);
        QCOMPARE(cache.GridRedraws(), 0);
        // The axis stood still: from now on grid and axis come from the back layer too.
        QVERIFY(compare({800, 600}, {}));
        QVERIFY(compare({800, 600}, {}));
        QCOMPARE(cache.GridRedraws(), 1);
        // Bars and marks stood still as well: the whole picture is kept and copied.
        QCOMPARE(cache.FrameRedraws(), 1);
        QVERIFY(compare({800, 600}, {}));
        QCOMPARE(cache.FrameRedraws(), 1);
        Fill(series, {{133, 143}, {147, 157}, {161, 171}}); // one trackbar step
        // The box is kept: Redraws stays at 1 while grid and axis are drawn in front again.
        QVERIFY(compare({800, 600}, {}));
        QCOMPARE(cache.Redraws(), 1);
        QCOMPARE(cache.GridRedraws(), 1); // the moved axis is drawn in front
        QVERIFY(compare({800, 600}, {}));
        QCOMPARE(cache.GridRedraws(), 2);
        settings.AxisLabelColour = Qt::yellow; // same axis, other look: every layer anew
        QVERIFY(compare({800, 600}, {}));
        QCOMPARE(cache.Redraws(), 2);
        QVERIFY(compare({800, 600}, {}));
        QCOMPARE(cache.GridRedraws(), 3);
        // A pan alone leaves the back layer as it is.
        QVERIFY(compare({800, 600}, {0.1, -0.05}));
        QCOMPARE(cache.Redraws(), 2);
        // A new size draws the back layer afresh.
        QVERIFY(compare({1920, 1080}, {}));
        QCOMPARE(cache.Redraws(), 3);
        settings.BackWall = Qt::darkRed;
        QVERIFY(compare({1920, 1080}, {}));
        QCOMPARE(cache.Redraws(), 4);
        QVERIFY(compare({1920, 1080}, {})); // grid and axis on the new back layer
        QCOMPARE(cache.Redraws(), 4);
        // The marks are asked at every paint: another text is drawn at once, over grid and
        // axis drawn anew, and then kept in the whole picture again.
        const int grids = cache.GridRedraws();
        const int frames = cache.FrameRedraws();
        series.OnGetMarkText = [](TGanttSeries*, int index, QString& text) {
            text = QStringLiteral("neu %1").arg(index);
        };
        QVERIFY(compare({1920, 1080}, {}));
        QVERIFY(compare({1920, 1080}, {}));
        QVERIFY(compare({1920, 1080}, {}));
        QCOMPARE(cache.GridRedraws(), grids + 1);
        QCOMPARE(cache.FrameRedraws(), frames + 1);
        QCOMPARE(cache.Redraws(), 4);
    }

    // Large raster drawings go to a pool thread, where Qt keeps every fill on that thread; the
    // pixels are the same as drawn here with Qt's split fills. Small, vector and nested
    // drawings stay on the caller's thread, and an exception comes back to the caller.
    void OneThread_SamePixelsWhereverItRuns_data() {
        // FillSplitRows is the height from which a drawing goes to the pool; one row less stays on
        // the caller's thread.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("toPool");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << true;
        QTest::newRow("800x96") << QSize(800, FillSplitRows) << true;
        QTest::newRow("800x95") << QSize(800, FillSplitRows - 1) << false;
    }
    void OneThread_SamePixelsWhereverItRuns() {
        QFETCH(QSize, size);
        QFETCH(bool, toPool);
        TChartWidget chart;
        FillDefault(*chart.Series1());
        // The reference is drawn here with PaintChart; the handed image goes through
        // PaintOnOneThread with PaintTo, and the two must match pixel for pixel.
        QImage direct(size, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&direct);
            PaintChart(p, size, chart.Model());
        }
        QImage handed(size, QImage::Format_ARGB32_Premultiplied);
        // Records the thread the drawing ran on, to check it against PaintOnOneThread's answer.
        QThread* ranOn = nullptr;
        WaitForIdlePool();
        {
            QPainter p(&handed);
            // PaintOnOneThread returns whether it handed the drawing to the pool, and this must
            // match the row.
            QCOMPARE(PaintOnOneThread(p,
                                      [&] {
                                          ranOn = QThread::currentThread();
                                          chart.PaintTo(p, size);
                                      }),
                     toPool);
        }
        QCOMPARE(ranOn != QThread::currentThread(), toPool);
        QVERIFY(direct == handed);
    }
    void OneThread_StaysWhereItMustAndPassesFailures() {
        QImage image(800, 600, QImage::Format_RGB32);
        QPainter painter(&image);
        // A pool thread that draws does not wait for the pool again.
        bool nestedHanded = true;
        WaitForIdlePool();
        // The outer call goes to the pool; the inner call, made on that pool thread, reports false
        // and runs right there.
        QVERIFY(
            PaintOnOneThread(painter, [&] { nestedHanded = PaintOnOneThread(painter, [] {}); }));
        QVERIFY(!nestedHanded);
        // An exception thrown inside the drawing must reach this caller as the same type.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 PaintOnOneThread(painter, [] { throw std::runtime_error("x"); }));
        painter.end();
        QPicture picture;
        QPainter recorder(&picture);
        // A painter recording into a QPicture is not a raster device, so its drawing stays on the
        // caller's thread.
        QVERIFY(!PaintOnOneThread(recorder, [] {}));
    }
};

// QTEST_MAIN supplies main, which runs every private slot of TestChart as a test case.
QTEST_MAIN(TestChart)
#include "test_chart.moc"
