// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recorded session's heart-rate curve over the three zones: where the bands, the curve and
// the axis labels go (worked out without drawing), and one painter for screen and paper.

#include "sessions/PlanCheck.h"
#include "sessions/ZoneTime.h"
#include "zones/Zones.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

class QPainter;

namespace chart {

// A band's colour as the chart and the bars show it.
QColor BandColour(sessions::TBand band);
// A zone's band as the chart paints it behind the curve: an opaque tint of its colour, the
// three zones clearly apart from white and from each other in grey as well.
QColor BandTint(sessions::TBand band);

// The step between axis labels: the smallest of 1, 2, 5, 10, 20, 50, ... (for minutes also
// 15, 30, 60, 120, 180, ...) that leaves at least minPx between neighbouring labels on an
// axis of lengthPx for span units. Never below 1: labels are whole numbers.
double AxisStep(double span, double lengthPx, double minPx, bool minutes);

// How the time axis counts: seconds for a very short session, minutes for an hour or so,
// hours and minutes ("1:30") beyond that.
enum class TTimeUnit { Seconds, Minutes, HoursMinutes };

// The unit a time axis of this many minutes reads best in.
TTimeUnit TimeUnitFor(double minutes);
// The step between time labels, in minutes: the smallest of the steps a reader expects in
// the unit (seconds 1, 2, 5, 10, 15, 20, 30; minutes 1, 2, 5, 10, 15, 20, 30, 60; hours a
// quarter, half, 1, 2, 3, 4, 6, 8, 12) that leaves minPx between neighbouring labels.
double TimeAxisStep(double minutes, double lengthPx, double minPx, TTimeUnit unit);
// A time axis label: "45" (seconds or minutes) or "1:30" (hours and minutes).
QString TimeAxisText(double minutes, TTimeUnit unit);
// The axis title naming the unit: "Zeit (s)", "Zeit (min)", "Zeit (h:mm)".
QString TimeAxisTitle(TTimeUnit unit);

struct TAxisLabel {
    double Value = 0;
    QString Text;
    QRectF Rect; // where the text is drawn, in the chart's pixels
};

// A stretch of the session without heart rate, in minutes from the first sample, with
// "ohne HF" at its foot where that fits (LabelRect empty where not).
struct TNoRateSpan {
    double FromMinutes = 0, ToMinutes = 0;
    QRectF LabelRect;
};
inline const QString NoRateLabel = QStringLiteral("ohne HF");

// Where the curve breaks for time without heart rate rather than a pause: each break whose
// time without heart rate is at least half the gap it leaves.
std::vector<std::pair<std::int64_t, std::int64_t>> NoRateStretches(const sessions::TZoneTime& t,
                                                                   std::int64_t endMs);

struct TSessionBandRect {
    sessions::TBand Band;
    QRectF Rect;
};

// Everything's place in a chart of a given size, in its pixels.
struct TSessionChartGeometry {
    QSizeF Size;
    QRectF Plot;
    double Minutes = 1;               // the time axis runs from 0 to this
    double RateLow = 0, RateHigh = 1; // the heart-rate axis, bottom to top
    TTimeUnit TimeUnit = TTimeUnit::Minutes;
    double TimeStep = 1, RateStep = 1;   // the time step in minutes whatever the unit
    std::vector<TSessionBandRect> Bands; // the three zones; the gaps between them stay clear
    std::vector<TAxisLabel> TimeLabels, RateLabels;
    // Where each leg of a race after the first begins, with the leg's sport at the plot's top.
    std::vector<TAxisLabel> LegMarks;
    // Stretches without heart rate, shaded across the plot; a pause stays blank.
    std::vector<TNoRateSpan> NoRateSpans;
    QString TimeTitle;                   // the time axis title in its unit
    QRectF TimeTitleRect, RateTitleRect; // the time axis title and "s/min"

    double X(double minutes) const;
    double Y(double rate) const;
};

// A step of the plan the session followed: its time (minutes from the first sample) and its
// heart-rate range, drawn as a shaded span over the zones with its number at the top.
struct TPlanSpan {
    double FromMinutes = 0, ToMinutes = 0;
    int Low = 0, High = 0;
    QString Label; // "2.1"
};
// The spans of the checked steps that were recorded and have a range, labelled as the
// table numbers them ("2.1" for a step run more than once).
std::vector<TPlanSpan> PlanSpans(const sessions::TZoneTime& time,
                                 const sessions::TPlanCheck& check);

inline const QString RateAxisTitle = QStringLiteral("s/min");

// The font the chart's texts are drawn in (pixel size 12 on screen).
QFont SessionChartFont(int pixels = 12);

// Lays the chart out for the session's curve and the zones in (0, 0) ... size. Labels are
// whole numbers (times whole in their unit), none overlaps another or the titles, and all
// lie inside the size.
TSessionChartGeometry LayoutSessionChart(const sessions::TZoneTime& time,
                                         const zones::TZoneBounds& zones, const QSizeF& size,
                                         const QFont& font);

// Paints the chart into (0, 0) ... size: white ground, zone bands, the plan's steps, grid,
// the curve with its breaks, axes and labels.
void PaintSessionChart(QPainter& painter, const QSizeF& size, const sessions::TZoneTime& time,
                       const zones::TZoneBounds& zones, const QFont& font,
                       const std::vector<TPlanSpan>& plan = {});

// One line per shown band, as the bars and the printed table list them.
struct TBandRow {
    sessions::TBand Band;
    QString Label;    // "Zone 1 (132-142 s/min)"
    QString Duration; // "0:12:03"
    QString Share;    // "12,3 %"
    int ShareTenths = 0;
    QColor Color;
};
// The bands shown for a session: the gaps only where the zones leave one or they hold
// time, "ohne Herzfrequenz" only where there is such time.
std::vector<TBandRow> BandRows(const sessions::TZoneTime& time, const zones::TZoneBounds& zones);
// The bands as one text for screen readers: "<label>: <h:mm:ss>, <share>." each.
QString BandSummary(const std::vector<TBandRow>& rows);

} // namespace chart
