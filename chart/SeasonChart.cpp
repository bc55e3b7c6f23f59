// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/SeasonChart.h"

#include "chart/SessionChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace chart {

using namespace sessions;

const std::array<TBand, BandCount>& SeasonStackOrder() {
    // Easy at the bottom, hard on top, the time without heart rate above all as the quiet
    // cap of the bar.
    static const std::array<TBand, BandCount> order{BandBelow, BandZone1,      BandGap12,
                                                    BandZone2, BandGap23,      BandZone3,
                                                    BandAbove, BandNoHeartRate};
    return order;
}

Qt::BrushStyle SeasonBandHatch(TBand band) {
    // Each band apart from its neighbours in grey too: zone 1 and the quiet bands (gaps,
    // no heart rate) plain in light and middle greys, the rest by lines of their own.
    switch (band) {
    case BandZone2:
        return Qt::BDiagPattern;
    case BandZone3:
        return Qt::DiagCrossPattern;
    case BandAbove:
        return Qt::Dense4Pattern;
    case BandBelow:
        return Qt::HorPattern;
    default:
        return Qt::NoBrush;
    }
}

QFont SeasonChartFont(int pixels) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    return font;
}

double TSeasonChartGeometry::HoursY(double hours) const {
    return WeekPlot.bottom() - hours / HoursMax * WeekPlot.height();
}

double TSeasonChartGeometry::LoadY(double load) const {
    return LoadPlot.bottom() - (load - LoadLow) / (LoadHigh - LoadLow) * LoadPlot.height();
}

double TSeasonChartGeometry::DayX(std::size_t day) const {
    if (Slots.empty())
        return LoadPlot.left();
    const double slot = Slots.front().width();
    return LoadPlot.left() + (double(day) + 0.5) * slot / 7;
}

int TSeasonChartGeometry::WeekAt(const QPointF& p) const {
    for (std::size_t i = 0; i < Slots.size(); ++i)
        if (Slots[i].contains(p))
            return int(i);
    return -1;
}

namespace {

double NiceStep(double span, double lengthPx, double minPx) {
    // 1, 2, 5 times a power of ten, also below one for small loads.
    if (!(span > 0) || !(lengthPx > 0))
        return 1;
    const double perUnit = lengthPx / span;
    for (double decade = 0.1;; decade *= 10)
        for (const double m : {1.0, 2.0, 5.0})
            if (m * decade * perUnit >= minPx || m * decade >= span * 1e6)
                return m * decade;
}

QString Number(double v) {
    return std::abs(v - std::round(v)) < 1e-9 ? QString::number(std::llround(v))
                                              : QString::number(v, 'f', 1).replace(u'.', u',');
}

} // namespace

TSeasonChartGeometry LayoutSeasonChart(const TSeasonChartModel& model, const QSizeF& size,
                                       const QFont& font) {
    TSeasonChartGeometry g;
    g.Size = size;
    const QFontMetricsF fm(font);
    const double line = fm.height();
    const double pad = std::max(4.0, line * 0.4);

    // The legend: swatch and name of each band, wrapping onto a second row when needed.
    double x = pad, y = pad;
    const double swatch = line * 0.9;
    const auto legendItem = [&](const QString& text, std::optional<TBand> band) {
        const double w = swatch + pad / 2 + fm.horizontalAdvance(text) + 2 * pad;
        if (x + w > size.width() - pad && x > pad) {
            x = pad;
            y += line + pad / 2;
        }
        if (band)
            g.LegendSwatches.push_back({*band, QRectF(x, y + (line - swatch) / 2, swatch, swatch)});
        g.LegendTexts.push_back(
            {text, QRectF(x + (band ? swatch + pad / 2 : 0), y, fm.horizontalAdvance(text), line)});
        x += w;
    };
    for (TBand band : SeasonStackOrder())
        legendItem(QString::fromStdString(BandLabel(band)), band);
    g.Legend = QRectF(pad, pad, size.width() - 2 * pad, y + line - pad);

    // Axes: hours of the weeks above, load below.
    double hours = 0;
    for (const TSeasonChartWeek& w : model.Weeks) {
        std::int64_t ms = 0;
        for (std::int64_t b : w.BandMs)
            ms += b;
        hours = std::max(hours, double(ms) / 3600000.0);
    }
    double low = 0, high = 0;
    for (const TSeasonChartDay& d : model.Days) {
        high = std::max({high, d.Load, d.Fitness, d.Fatigue});
        low = std::min(low, d.Fitness - d.Fatigue);
        high = std::max(high, d.Fitness - d.Fatigue);
    }
    const double axisWidth = fm.horizontalAdvance(QStringLiteral("8888")) + pad;
    const double top = g.Legend.bottom() + pad + line;      // room for the warning marks
    const double bottom = size.height() - pad - line - pad; // week labels
    const double left = pad + axisWidth,
                 right = size.width() - pad - fm.horizontalAdvance(SeasonFatigueLabel) - pad;
    const double span = std::max(10.0, bottom - top - line);
    const double weekHeight = span * 0.52;
    g.WeekPlot = QRectF(left, top, std::max(10.0, right - left), weekHeight);
    g.LoadPlot = QRectF(left, g.WeekPlot.bottom() + line, g.WeekPlot.width(),
                        std::max(10.0, bottom - g.WeekPlot.bottom() - line));

    g.HoursStep = NiceStep(std::max(hours, 1.0), g.WeekPlot.height(), line * 1.6);
    g.HoursMax = std::max(1.0, std::ceil(hours / g.HoursStep) * g.HoursStep);
    if (g.HoursMax < hours)
        g.HoursMax += g.HoursStep;
    const double loadSpan = std::max(high - low, 1.0);
    g.LoadStep = NiceStep(loadSpan, g.LoadPlot.height(), line * 1.6);
    g.LoadLow = std::floor(low / g.LoadStep) * g.LoadStep;
    g.LoadHigh = std::max(g.LoadLow + g.LoadStep, std::ceil(high / g.LoadStep) * g.LoadStep);
    for (double v = 0; v <= g.HoursMax + 1e-9; v += g.HoursStep) {
        const QString t = Number(v);
        const double w = fm.horizontalAdvance(t);
        g.HourLabels.push_back({t, QRectF(left - pad / 2 - w, g.HoursY(v) - line / 2, w, line)});
    }
    for (double v = g.LoadLow; v <= g.LoadHigh + 1e-9; v += g.LoadStep) {
        const QString t = Number(v);
        const double w = fm.horizontalAdvance(t);
        g.LoadLabels.push_back({t, QRectF(left - pad / 2 - w, g.LoadY(v) - line / 2, w, line)});
    }

    // The weeks: a slot each, the bar in its middle two thirds.
    const std::size_t n = model.Weeks.size();
    if (n == 0)
        return g;
    const double slot = g.WeekPlot.width() / double(n);
    double lastLabelRight = -1e9;
    for (std::size_t i = 0; i < n; ++i) {
        const double sx = left + slot * double(i);
        g.Slots.push_back(QRectF(sx, g.WeekPlot.top() - line, slot,
                                 g.LoadPlot.bottom() - g.WeekPlot.top() + line + pad + line));
        std::vector<TSeasonSegment> bar;
        const double barW = std::max(1.0, slot * 0.7);
        const double bx = sx + (slot - barW) / 2;
        double at = 0;
        for (TBand band : SeasonStackOrder()) {
            const double h = double(model.Weeks[i].BandMs[band]) / 3600000.0;
            if (h <= 0)
                continue;
            const double y0 = g.HoursY(at), y1 = g.HoursY(at + h);
            bar.push_back({band, QRectF(bx, y1, barW, y0 - y1)});
            at += h;
        }
        g.Bars.push_back(std::move(bar));
        const QString& text = model.Weeks[i].Label;
        const double w = fm.horizontalAdvance(text);
        const double lx = sx + (slot - w) / 2;
        if (lx > lastLabelRight + pad && lx + w <= size.width()) {
            g.WeekLabels.push_back({text, QRectF(lx, g.LoadPlot.bottom() + pad, w, line)});
            lastLabelRight = lx + w;
        }
    }
    return g;
}

void PaintSeasonChart(QPainter& painter, const QSizeF& size, const TSeasonChartModel& model,
                      const QFont& font) {
    PaintSeasonChart(painter, LayoutSeasonChart(model, size, font), model, font);
}

namespace {

// On paper each coordinate is written with nine digits, and a season's bars, their tops,
// the daily loads and the three lines over two years run to thousands of them: most of the
// bytes the PDF then has to compress. They are drawn in tenths of a pixel, rounded, which
// are whole numbers of three or four digits; nothing moves by more than a twentieth of a
// pixel.
constexpr double Fine = 10;

double InTenths(double v) {
    return std::round(v * Fine);
}

QPointF InTenths(const QPointF& p) {
    return {InTenths(p.x()), InTenths(p.y())};
}

// Edges rounded, not sizes, so that neighbours still meet.
QRectF InTenths(const QRectF& r) {
    return {InTenths(r.topLeft()), InTenths(r.bottomRight())};
}

// Fills every rectangle of one band at once: its colour, then its hatching. On paper each
// fill is a graphics state of its own and each hatching a pattern of its own, so a season's
// hundreds of segments cost one state and one pattern per band instead.
void FillBand(QPainter& painter, const QList<QRectF>& rects, TBand band) {
    if (rects.isEmpty())
        return;
    const QColor base = BandColour(band);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(base);
    painter.drawRects(rects);
    // Light lines on dark bands, dark ones on light bands: visible in grey either way. The
    // lines are the band's colour mixed with white or black beforehand, so they are drawn
    // opaque: no blending on screen, no transparency for a printer to flatten.
    const Qt::BrushStyle hatch = SeasonBandHatch(band);
    if (hatch != Qt::NoBrush) {
        const bool dark = qGray(base.rgb()) < 110;
        const double share = dark ? 190 / 255.0 : 140 / 255.0;
        const int toward = dark ? 255 : 0;
        const auto mix = [&](int c) { return qRound(c + (toward - c) * share); };
        painter.setBrush(
            QBrush(QColor(mix(base.red()), mix(base.green()), mix(base.blue())), hatch));
        painter.drawRects(rects);
    }
    painter.restore();
}

const QColor Ink(0x20, 0x20, 0x20);

void PaintLegendAndAxes(QPainter& painter, const TSeasonChartGeometry& g, const QFontMetricsF& fm) {
    for (const auto& [band, r] : g.LegendSwatches) {
        FillBand(painter, {r}, band);
        painter.setPen(QPen(Ink, 0));
        painter.drawRect(r);
    }
    painter.setPen(Ink);
    for (const TSeasonLabel& l : g.LegendTexts)
        painter.drawText(l.Rect, Qt::AlignLeft | Qt::AlignVCenter, l.Text);

    painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 0));
    for (double v = g.HoursStep; v <= g.HoursMax + 1e-9; v += g.HoursStep)
        painter.drawLine(QPointF(g.WeekPlot.left(), g.HoursY(v)),
                         QPointF(g.WeekPlot.right(), g.HoursY(v)));
    for (double v = g.LoadLow; v <= g.LoadHigh + 1e-9; v += g.LoadStep)
        painter.drawLine(QPointF(g.LoadPlot.left(), g.LoadY(v)),
                         QPointF(g.LoadPlot.right(), g.LoadY(v)));
    painter.setPen(Ink);
    for (const TSeasonLabel& l : g.HourLabels)
        painter.drawText(l.Rect, Qt::AlignRight | Qt::AlignVCenter, l.Text);
    for (const TSeasonLabel& l : g.LoadLabels)
        painter.drawText(l.Rect, Qt::AlignRight | Qt::AlignVCenter, l.Text);
    for (const TSeasonLabel& l : g.WeekLabels)
        painter.drawText(l.Rect, Qt::AlignCenter, l.Text);
    painter.drawText(
        QRectF(g.WeekPlot.left() + 2, g.WeekPlot.top() - fm.height(), 200, fm.height()),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Stunden je Woche"));
    painter.drawText(
        QRectF(g.LoadPlot.left() + 2, g.LoadPlot.top() - fm.height(), 300, fm.height()),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Belastung je Tag"));
}

// The weekly bars, band by band in the order they stack, so that each segment's white top
// line (neighbours stay apart in grey) lies under the segment above it as when bars were
// drawn one by one; a warning triangle over a bar whose week rose too fast.
void PaintWeekBars(QPainter& painter, const TSeasonChartGeometry& g, const TSeasonChartModel& model,
                   const QFontMetricsF& fm) {
    // Stacked segments apart by a pixel of the white ground between them rather than by a
    // white line drawn over each: on paper every line is a path of its own, and hundreds of
    // them were a third of the page to compress.
    std::array<QList<QRectF>, BandCount> segments;
    QPainterPath warnings;
    for (std::size_t i = 0; i < g.Bars.size(); ++i) {
        const std::vector<TSeasonSegment>& bar = g.Bars[i];
        for (std::size_t k = 0; k < bar.size(); ++k) {
            QRectF r = InTenths(bar[k].Rect);
            if (k + 1 < bar.size())
                r.setTop(r.top() + Fine); // the one above ends a pixel higher
            if (r.height() > 0)
                segments[std::size_t(bar[k].Band)].append(r);
        }
        if (i < model.Weeks.size() && model.Weeks[i].Warning) {
            const QRectF slot = g.Slots[i];
            const double s = std::min(fm.height() * 0.8, slot.width() * 0.8);
            const double cx = slot.center().x(), by = g.WeekPlot.top() - 2;
            warnings.moveTo(cx, by - s);
            warnings.lineTo(cx - s / 2, by);
            warnings.lineTo(cx + s / 2, by);
            warnings.closeSubpath();
        }
    }
    painter.save();
    painter.scale(1 / Fine, 1 / Fine);
    for (const TBand band : SeasonStackOrder())
        FillBand(painter, segments[std::size_t(band)], band);
    painter.restore();
    painter.fillPath(warnings, Ink);
}

// Daily load as thin bars over the load axis' zero line.
void PaintDailyLoads(QPainter& painter, const TSeasonChartGeometry& g,
                     const TSeasonChartModel& model) {
    const double dayW = std::max(1.0, g.Slots.front().width() / 7 * 0.5);
    QList<QRectF> loads;
    loads.reserve(qsizetype(model.Days.size()));
    for (std::size_t d = 0; d < model.Days.size(); ++d) {
        const double load = model.Days[d].Load;
        if (load <= 0)
            continue;
        const double x = g.DayX(d);
        loads.append(
            InTenths(QRectF(x - dayW / 2, g.LoadY(load), dayW, g.LoadY(0) - g.LoadY(load))));
    }
    painter.save();
    painter.scale(1 / Fine, 1 / Fine);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x9A, 0xA4, 0xB0));
    painter.drawRects(loads);
    painter.restore();
    painter.setPen(QPen(Ink, 0));
    painter.drawLine(QPointF(g.LoadPlot.left(), g.LoadY(0)),
                     QPointF(g.LoadPlot.right(), g.LoadY(0)));
}

// The corners of a line that matter at this tolerance (Douglas and Peucker): two years of
// days are drawn with a fraction of their corners, and a pen's dashes and joins, on screen
// and on paper, cost by the corner. The line runs left to right, so the distance from the
// chord is the one to measure.
QPolygonF Simplified(const QPolygonF& line, double tolerance) {
    const qsizetype n = line.size();
    if (n < 3)
        return line;
    std::vector<char> keep(std::size_t(n), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<qsizetype, qsizetype>> spans{{0, n - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        const QPointF chord = line[b] - line[a];
        const double length2 = QPointF::dotProduct(chord, chord);
        double worst = 0;
        qsizetype at = -1;
        for (qsizetype i = a + 1; i < b; ++i) {
            const QPointF v = line[i] - line[a];
            const double cross = chord.x() * v.y() - chord.y() * v.x();
            const double d2 = length2 > 0 ? cross * cross / length2 : QPointF::dotProduct(v, v);
            if (d2 > worst) {
                worst = d2;
                at = i;
            }
        }
        if (at >= 0 && worst > tolerance * tolerance) {
            keep[std::size_t(at)] = 1;
            spans.push_back({a, at});
            spans.push_back({at, b});
        }
    }
    QPolygonF out;
    for (qsizetype i = 0; i < n; ++i)
        if (keep[std::size_t(i)])
            out.append(line[i]);
    return out;
}

// Fitness, fatigue and form, each with its own colour and dash, and a label at its end;
// the labels pushed apart so that none covers another.
void PaintLoadLines(QPainter& painter, const TSeasonChartGeometry& g,
                    const TSeasonChartModel& model, const QFontMetricsF& fm) {
    const std::size_t days = model.Days.size();
    const double width = std::max(1.5, fm.height() / 7);
    const auto value = [&](std::size_t d, int which) {
        const TSeasonChartDay& day = model.Days[d];
        return which == 0 ? day.Fitness : which == 1 ? day.Fatigue : day.Fitness - day.Fatigue;
    };
    const QColor colors[] = {QColor(0x1F, 0x4E, 0x9A), QColor(0xC0, 0x39, 0x2B),
                             QColor(0x2E, 0x7D, 0x32)};
    const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
    const QString* labels[] = {&SeasonFitnessLabel, &SeasonFatigueLabel, &SeasonFormLabel};
    double lastLabelY[3] = {0, 0, 0};
    painter.save();
    painter.scale(1 / Fine, 1 / Fine);
    for (int which = 0; which < 3; ++which) {
        QPolygonF line;
        line.reserve(qsizetype(days));
        for (std::size_t d = 0; d < days; ++d)
            line.append(InTenths(QPointF(g.DayX(d), g.LoadY(value(d, which)))));
        QPen pen(colors[which], (which == 1 ? width * 0.9 : width) * Fine);
        pen.setStyle(styles[which]);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A fifth of a pixel off at most: nothing to see, on screen or on paper.
        painter.drawPolyline(Simplified(line, Fine / 5));
        lastLabelY[which] = g.LoadY(value(days - 1, which));
    }
    painter.restore();
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return lastLabelY[a] < lastLabelY[b]; });
    double y[3] = {0, 0, 0};
    double next = -1e9;
    for (int i = 0; i < 3; ++i) {
        y[i] = std::max(lastLabelY[order[i]], next);
        next = y[i] + fm.height();
    }
    // Lines that end together at the bottom (a season without load) push their labels below
    // the chart: the three move up together until the last one is whole.
    const double over = y[2] + fm.height() / 2 - g.Size.height();
    for (int i = 0; i < 3; ++i) {
        const double at = over > 0 ? y[i] - over : y[i];
        painter.setPen(colors[order[i]]);
        painter.drawText(QRectF(g.LoadPlot.right() + 3, at - fm.height() / 2,
                                g.Size.width() - g.LoadPlot.right() - 3, fm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, *labels[order[i]]);
    }
}

} // namespace

void PaintSeasonChart(QPainter& painter, const TSeasonChartGeometry& g,
                      const TSeasonChartModel& model, const QFont& font) {
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), g.Size), Qt::white);
    painter.setFont(font);
    const QFontMetricsF fm(font);
    PaintLegendAndAxes(painter, g, fm);
    PaintWeekBars(painter, g, model, fm);
    if (!g.Slots.empty() && !model.Days.empty()) {
        PaintDailyLoads(painter, g, model);
        PaintLoadLines(painter, g, model, fm);
    }

    painter.setPen(QPen(Ink, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(g.WeekPlot.bottomLeft(), g.WeekPlot.bottomRight());
    painter.drawLine(g.WeekPlot.bottomLeft(), g.WeekPlot.topLeft());
    painter.drawLine(g.LoadPlot.bottomLeft(), g.LoadPlot.topLeft());
    if (model.Selected >= 0 && std::size_t(model.Selected) < g.Slots.size()) {
        QPen pen(QColor(0x1F, 0x4E, 0x9A), std::max(2.0, fm.height() / 6));
        painter.setPen(pen);
        painter.drawRect(g.Slots[std::size_t(model.Selected)].adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

} // namespace chart
