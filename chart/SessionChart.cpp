// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/SessionChart.h"

#include "chart/ChartSeries.h"
#include "chart/SessionCurve.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace chart {

using namespace sessions;

QColor BandColour(TBand band) {
    return ColorFromBGR(BandColourBgr(band));
}

QColor BandTint(TBand band) {
    // How much of the zone's colour over white: yellow is light of itself and takes the most,
    // red the least, so that on a grey printer white, zone 2, zone 1 and zone 3 come out at
    // about 255, 217, 185 and 138 (Qt's grey) or 255, 228, 197 and 130 (a PDF reader's), and
    // the dark curve stays the strongest ink on all of them.
    double share = 0.35;
    switch (band) {
    case BandZone1:
        share = 0.55;
        break;
    case BandZone2:
        share = 0.95;
        break;
    case BandZone3:
        share = 0.7;
        break;
    default:
        break;
    }
    const QColor c = BandColour(band);
    const auto over = [share](int v) { return qRound(255 - (255 - v) * share); };
    return QColor(over(c.red()), over(c.green()), over(c.blue()));
}

double AxisStep(double span, double lengthPx, double minPx, bool minutes) {
    if (!(span > 0) || !(lengthPx > 0))
        return 1;
    const double perUnit = lengthPx / span;
    // Minutes read best in quarter hours and hours once tens no longer fit.
    static const double minuteSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 180, 240, 360, 480, 720};
    if (minutes)
        for (const double step : minuteSteps)
            if (step * perUnit >= minPx)
                return step;
    for (double decade = 1;; decade *= 10) {
        for (const double m : {1.0, 2.0, 5.0})
            if (m * decade * perUnit >= minPx || m * decade >= span * 1e6)
                return m * decade;
    }
}

TTimeUnit TimeUnitFor(double minutes) {
    // Under three minutes minute labels would be two or three; beyond an hour and a half
    // "120" and "390" ask the reader to divide by sixty.
    if (minutes < 3)
        return TTimeUnit::Seconds;
    return minutes > 90 ? TTimeUnit::HoursMinutes : TTimeUnit::Minutes;
}

double TimeAxisStep(double minutes, double lengthPx, double minPx, TTimeUnit unit) {
    static const std::vector<double> seconds = {1, 2, 5, 10, 15, 20, 30, 60, 120, 300};
    static const std::vector<double> wholeMinutes = {1, 2, 5, 10, 15, 20, 30, 60, 120, 240};
    static const std::vector<double> hours = {15, 30, 60, 120, 180, 240, 360, 480, 720, 1440};
    const std::vector<double>& steps = unit == TTimeUnit::Seconds   ? seconds
                                       : unit == TTimeUnit::Minutes ? wholeMinutes
                                                                    : hours;
    const double scale = unit == TTimeUnit::Seconds ? 1.0 / 60 : 1.0;
    if (!(minutes > 0) || !(lengthPx > 0))
        return steps.front() * scale;
    const double perMinute = lengthPx / minutes;
    for (const double step : steps)
        if (step * scale * perMinute >= minPx)
            return step * scale;
    return steps.back() * scale;
}

QString TimeAxisText(double minutes, TTimeUnit unit) {
    switch (unit) {
    case TTimeUnit::Seconds:
        return QString::number(std::llround(minutes * 60));
    case TTimeUnit::Minutes:
        return QString::number(std::llround(minutes));
    case TTimeUnit::HoursMinutes:
        break;
    }
    const long long whole = std::llround(minutes);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString TimeAxisTitle(TTimeUnit unit) {
    switch (unit) {
    case TTimeUnit::Seconds:
        return QStringLiteral("Zeit (s)");
    case TTimeUnit::Minutes:
        return QStringLiteral("Zeit (min)");
    case TTimeUnit::HoursMinutes:
        break;
    }
    return QStringLiteral("Zeit (h:mm)");
}

double TSessionChartGeometry::X(double minutes) const {
    return Plot.left() + minutes / Minutes * Plot.width();
}

double TSessionChartGeometry::Y(double rate) const {
    return Plot.bottom() - (rate - RateLow) / (RateHigh - RateLow) * Plot.height();
}

QFont SessionChartFont(int pixels) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    return font;
}

namespace {

QString Whole(double v) {
    return QString::number(std::llround(v));
}

// The rates the axis must show: the curve's, and the zones' as far as a heart rate can be.
std::pair<double, double> RateRange(const TZoneTime& t, const zones::TZoneBounds& z) {
    double low = 1e9, high = -1e9;
    for (const TCurvePoint& p : t.Curve)
        if (p.HeartRate != NoHeartRate) {
            low = std::min<double>(low, std::min(p.Low, p.HeartRate));
            high = std::max<double>(high, std::max(p.High, p.HeartRate));
        }
    for (int zone = 0; zone < zones::ZoneCount; ++zone)
        for (const std::int32_t bound : {z.Low(zone), z.High(zone)}) {
            const double b = std::clamp<double>(bound, MinValidHeartRate, MaxValidHeartRate);
            low = std::min(low, b);
            high = std::max(high, b);
        }
    low = std::max<double>(0, low - 5);
    high = high + 5;
    if (high - low < 20)
        high = low + 20;
    return {low, high};
}

} // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> NoRateStretches(const TZoneTime& t,
                                                                   std::int64_t endMs) {
    // A break stands where the curve goes on; the gap runs from the end of the point before
    // it (its start and the time its mean is over) to the next point, or to the end.
    std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
    std::int64_t rateEnd = 0;
    const std::vector<TCurvePoint>& c = t.Curve;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i].HeartRate != NoHeartRate) {
            rateEnd = c[i].TimeMs + c[i].WeightMs;
            continue;
        }
        std::size_t next = i + 1;
        while (next < c.size() && c[next].HeartRate == NoHeartRate)
            ++next;
        const std::int64_t to = next < c.size() ? c[next].TimeMs : std::max(endMs, c[i].TimeMs);
        const std::int64_t from = std::min(rateEnd, to);
        if (c[i].WeightMs > 0 && 2 * c[i].WeightMs >= to - from && to > from)
            stretches.emplace_back(from, to);
    }
    return stretches;
}

TSessionChartGeometry LayoutSessionChart(const TZoneTime& t, const zones::TZoneBounds& z,
                                         const QSizeF& size, const QFont& font) {
    TSessionChartGeometry g;
    g.Size = size;
    const QFontMetricsF metrics(font);
    const double line = metrics.height();
    const double pad = std::max(4.0, line / 3);

    std::int64_t endMs = t.MovingMs + t.PausedMs;
    if (!t.Curve.empty())
        endMs = std::max(endMs, t.Curve.back().TimeMs);
    g.TimeUnit = TimeUnitFor(double(endMs) / 60000.0);
    // A very short session is shown to its last second, at least ten of them.
    g.Minutes = g.TimeUnit == TTimeUnit::Seconds
                    ? std::max(10.0, std::ceil(double(endMs) / 1000.0)) / 60.0
                    : std::max(1.0, double(endMs) / 60000.0);
    g.TimeTitle = TimeAxisTitle(g.TimeUnit);
    const auto [rateLow, rateHigh] = RateRange(t, z);

    // Room for the labels: the widest rate label on the left, two lines below (labels and
    // the axis title), one above for the unit, half a time label on the right.
    const double rateLabelWidth = metrics.horizontalAdvance(Whole(rateHigh + 100));
    // The widest time label there can be, with a digit to spare.
    const double timeLabelWidth =
        metrics.horizontalAdvance(TimeAxisText(g.Minutes, g.TimeUnit) + QLatin1Char('0'));
    const double left =
        pad + std::max(rateLabelWidth, metrics.horizontalAdvance(RateAxisTitle) / 2) + pad;
    const double right = timeLabelWidth / 2 + pad;
    const double top = 1.5 * line + 2 * pad;
    const double bottom = 2 * line + 2 * pad;
    g.Plot = QRectF(left, top, std::max(1.0, size.width() - left - right),
                    std::max(1.0, size.height() - top - bottom));

    // The rate axis in whole steps, rounded outwards to them.
    g.RateStep = AxisStep(rateHigh - rateLow, g.Plot.height(), line * 1.5, false);
    g.RateLow = std::floor(rateLow / g.RateStep) * g.RateStep;
    g.RateHigh = std::ceil(rateHigh / g.RateStep) * g.RateStep;
    g.TimeStep = TimeAxisStep(g.Minutes, g.Plot.width(), timeLabelWidth + 2 * pad, g.TimeUnit);

    for (int zone = 0; zone < zones::ZoneCount; ++zone) {
        const double a = std::clamp<double>(z.Low(zone), g.RateLow, g.RateHigh);
        const double b = std::clamp<double>(z.High(zone), g.RateLow, g.RateHigh);
        const TBand band = zone == 0 ? BandZone1 : zone == 1 ? BandZone2 : BandZone3;
        g.Bands.push_back({band, QRectF(QPointF(g.Plot.left(), g.Y(std::max(a, b))),
                                        QPointF(g.Plot.right(), g.Y(std::min(a, b))))});
    }

    g.RateTitleRect =
        QRectF(QPointF(pad, pad), QSizeF(metrics.horizontalAdvance(RateAxisTitle), line));
    const double titleWidth = metrics.horizontalAdvance(g.TimeTitle);
    g.TimeTitleRect = QRectF(g.Plot.center().x() - titleWidth / 2, g.Plot.bottom() + pad + line,
                             titleWidth, line);

    for (double v = g.RateLow; v <= g.RateHigh + 1e-9; v += g.RateStep) {
        const QString text = Whole(v);
        const double w = metrics.horizontalAdvance(text);
        const QRectF r(g.Plot.left() - pad - w, g.Y(v) - line / 2, w, line);
        if (r.top() < g.RateTitleRect.bottom() || r.bottom() > size.height())
            continue; // it would run into the unit or off the chart
        g.RateLabels.push_back({v, text, r});
    }
    for (int i = 0; i * g.TimeStep <= g.Minutes + 1e-9; ++i) {
        const double v = i * g.TimeStep; // counted, so that sixtieths add up to whole seconds
        const QString text = TimeAxisText(v, g.TimeUnit);
        const double w = metrics.horizontalAdvance(text);
        const QRectF r(g.X(v) - w / 2, g.Plot.bottom() + pad / 2, w, line);
        if (r.left() < 0 || r.right() > size.width())
            continue;
        g.TimeLabels.push_back({v, text, r});
    }
    for (std::size_t i = 1; i < t.Legs.size(); ++i) {
        const double at = double(t.Legs[i].StartMs - t.StartMs) / 60000.0;
        if (at <= 0 || at >= g.Minutes)
            continue;
        const QString text = QString::fromStdString(SportName(t.Legs[i].Sport));
        const double w = metrics.horizontalAdvance(text);
        g.LegMarks.push_back(
            {at, text, QRectF(g.X(at) + pad / 2, g.Plot.top() + pad / 2, w, line)});
    }
    const double labelWidth = metrics.horizontalAdvance(NoRateLabel);
    for (const auto& [fromMs, toMs] : NoRateStretches(t, endMs)) {
        TNoRateSpan span{double(fromMs) / 60000.0, double(toMs) / 60000.0, {}};
        const double from = g.X(span.FromMinutes), to = g.X(span.ToMinutes);
        // Its label at the plot's foot, clear of a leg's sport at the top.
        if (to - from >= labelWidth + pad)
            span.LabelRect = QRectF((from + to - labelWidth) / 2, g.Plot.bottom() - pad / 2 - line,
                                    labelWidth, line);
        g.NoRateSpans.push_back(span);
    }
    return g;
}

std::vector<TPlanSpan> PlanSpans(const TZoneTime& t, const sessions::TPlanCheck& check) {
    std::vector<TPlanSpan> spans;
    for (const sessions::TStepCheck& s : check.Steps) {
        if (s.Missing || !s.HasRange() || s.EndMs <= s.StartMs)
            continue;
        const bool repeated =
            std::any_of(check.Steps.begin(), check.Steps.end(), [&](const sessions::TStepCheck& o) {
                return o.Index == s.Index && o.Repetition > 1;
            });
        TPlanSpan span;
        span.FromMinutes = double(s.StartMs - t.StartMs) / 60000.0;
        span.ToMinutes = double(s.EndMs - t.StartMs) / 60000.0;
        span.Low = s.Low;
        span.High = s.High;
        span.Label = QString::number(s.Index + 1) +
                     (repeated ? QStringLiteral(".") + QString::number(s.Repetition) : QString());
        spans.push_back(span);
    }
    return spans;
}

namespace {

void PaintPlanSteps(QPainter& painter, const TSessionChartGeometry& g, const QFont& font,
                    const std::vector<TPlanSpan>& plan) {
    // Each step of the plan as a grey span over its time and range, its number at the top:
    // where the curve leaves the span, the step was not held.
    painter.save();
    painter.setClipRect(g.Plot);
    for (const TPlanSpan& span : plan) {
        const double left = g.X(span.FromMinutes), right = g.X(span.ToMinutes);
        const double top = g.Y(span.High + 0.5), bottom = g.Y(span.Low - 0.5);
        if (right <= left)
            continue;
        const QRectF r(QPointF(left, std::min(top, bottom)), QPointF(right, std::max(top, bottom)));
        painter.fillRect(r, QColor(0x40, 0x40, 0x40, 55));
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40, 160), 0));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.setFont(font);
        const QRectF labelRect(left, g.Plot.top() + 1, right - left, QFontMetricsF(font).height());
        if (QFontMetricsF(font).horizontalAdvance(span.Label) + 2 <= labelRect.width()) {
            painter.setPen(QColor(0x30, 0x30, 0x30));
            painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, span.Label);
        }
    }
    painter.restore();
}

void PaintNoRateSpans(QPainter& painter, const TSessionChartGeometry& g) {
    // Time without heart rate: the band's own grey across the plot, hatched, so that it
    // reads apart from a pause (which leaves the zones blank) in colour and in grey.
    for (const TNoRateSpan& span : g.NoRateSpans) {
        const double left = std::round(g.X(span.FromMinutes));
        const double right = std::max(left + 1, std::round(g.X(span.ToMinutes)));
        const QRectF r(QPointF(left, g.Plot.top()), QPointF(right, g.Plot.bottom()));
        painter.fillRect(r, BandColour(BandNoHeartRate));
        painter.fillRect(r, QBrush(QColor(0x90, 0x90, 0x90), Qt::BDiagPattern));
    }
}

void PaintGridAndAxes(QPainter& painter, const TSessionChartGeometry& g) {
    // Grid lines on whole pixels, so that they stay one sharp pixel at every scale.
    const QColor grid(0xC8, 0xC8, 0xC8);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(grid, 0));
    for (const TAxisLabel& l : g.RateLabels) {
        const double y = std::round(g.Y(l.Value));
        painter.drawLine(QPointF(g.Plot.left(), y), QPointF(g.Plot.right(), y));
    }
    for (const TAxisLabel& l : g.TimeLabels) {
        const double x = std::round(g.X(l.Value));
        painter.drawLine(QPointF(x, g.Plot.top()), QPointF(x, g.Plot.bottom()));
    }
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(QPointF(g.Plot.left(), std::round(g.Plot.bottom())),
                     QPointF(g.Plot.right(), std::round(g.Plot.bottom())));
    painter.drawLine(QPointF(std::round(g.Plot.left()), g.Plot.top()),
                     QPointF(std::round(g.Plot.left()), g.Plot.bottom()));
}

void PaintLegMarks(QPainter& painter, const TSessionChartGeometry& g) {
    // The legs of a race: a dashed line where each begins, its sport beside it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 0, Qt::DashLine));
    for (const TAxisLabel& l : g.LegMarks) {
        const double x = std::round(g.X(l.Value));
        painter.drawLine(QPointF(x, g.Plot.top()), QPointF(x, g.Plot.bottom()));
    }
}

void PaintLabels(QPainter& painter, const TSessionChartGeometry& g, const QFont& font) {
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Every text's box is as wide as the text and one line high: each goes on its box's
    // baseline as it is, without laying it out into the box again.
    const QFontMetricsF metrics(font);
    const auto text = [&](const QRectF& box, const QString& t) {
        painter.drawText(QPointF(box.left(), box.top() + (box.height() - metrics.height()) / 2 +
                                                 metrics.ascent()),
                         t);
    };
    for (const TAxisLabel& l : g.RateLabels)
        text(l.Rect, l.Text);
    for (const TAxisLabel& l : g.TimeLabels)
        text(l.Rect, l.Text);
    for (const TAxisLabel& l : g.LegMarks)
        text(l.Rect, l.Text);
    for (const TNoRateSpan& span : g.NoRateSpans)
        if (!span.LabelRect.isEmpty()) {
            painter.fillRect(span.LabelRect, BandColour(BandNoHeartRate));
            text(span.LabelRect, NoRateLabel);
        }
    text(g.RateTitleRect, RateAxisTitle);
    text(g.TimeTitleRect, g.TimeTitle);
}

} // namespace

void PaintSessionChart(QPainter& painter, const QSizeF& size, const TZoneTime& t,
                       const zones::TZoneBounds& z, const QFont& font,
                       const std::vector<TPlanSpan>& plan) {
    const TSessionChartGeometry g = LayoutSessionChart(t, z, size, font);
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    // The zones as tints of their colours, each a step darker in grey than the one above it.
    for (const TSessionBandRect& b : g.Bands)
        painter.fillRect(b.Rect, BandTint(b.Band));
    PaintNoRateSpans(painter, g);
    PaintPlanSteps(painter, g, font, plan);
    PaintGridAndAxes(painter, g);
    PaintSessionCurve(painter, g, t); // clips to the plot, and leaves it so
    PaintLegMarks(painter, g);
    painter.setClipping(false);
    PaintLabels(painter, g, font);
    painter.restore();
}

std::vector<TBandRow> BandRows(const TZoneTime& t, const zones::TZoneBounds& z) {
    std::vector<TBandRow> rows;
    for (int b = 0; b < BandCount; ++b) {
        const TBand band = TBand(b);
        const auto i = static_cast<std::size_t>(b);
        if (!BandShown(band, z, t) || (band == BandNoHeartRate && t.BandMs[i] == 0))
            continue;
        rows.push_back({band, QString::fromStdString(BandLine(band, z)),
                        QString::fromStdString(DurationText(t.BandMs[i])),
                        QString::fromStdString(ShareText(t.ShareTenths[i])) + QStringLiteral(" %"),
                        t.ShareTenths[i], BandColour(band)});
    }
    return rows;
}

QString BandSummary(const std::vector<TBandRow>& rows) {
    QStringList parts;
    for (const TBandRow& r : rows)
        parts << QStringLiteral("%1: %2, %3.").arg(r.Label, r.Duration, r.Share);
    return parts.join(u' ');
}

} // namespace chart
